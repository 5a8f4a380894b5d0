// The Extensions page's side of the desktop's file-type associations: a format's
// extensions, the box state they give, and what a changed box does after OK.
#pragma once

#include <QStringList>
#include <Qt>
#include <string>

class UnitHub;

// The patterns of a format list ("*.BMP;*.RLE") as the desktop names them: ".bmp", ".rle".
QStringList FormatExtensions(const std::string& patterns);
// Whether the desktop unit that answers and changes associations is installed.
bool AssociationsAvailable(UnitHub& units);
// None of the extensions opens with this program: unticked; all: ticked; some: grayed.
Qt::CheckState AssociationState(UnitHub& units, const QStringList& extensions);
// After OK, for a box that differs from its state at opening: ticked associates every
// extension, unticked gives each back to its previous owner, grayed leaves them alone.
void ApplyAssociation(UnitHub& units, const QStringList& extensions, Qt::CheckState now,
                      Qt::CheckState start);
