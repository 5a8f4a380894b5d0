// File-type associations: making the program the desktop's default opener of an image file
// extension's MIME type (in the user's mimeapps.list), and giving the type back to the
// program that opened it before, which our settings remember.
#pragma once

#include <QString>

#include "desktop/programrunner.h"

// Takes the first pattern off a format's extension list ("*.bmp;*.rle" gives ".bmp" and
// leaves "*.rle"); the last pattern gives at most 259 characters and empties the list.
QString PopExtension(QString& list);

// Whether ext's type (ext with its dot, any letter case) opens with this program.
bool IsAssociated(const QString& ext);
// Makes this program (its executable programFile) the opener of ext's type. The opener it
// had in the user's list is kept in our settings first; nothing changes when that cannot be
// kept or our desktop entry cannot be installed.
void AssociateExtension(const QString& ext, const QString& programFile,
                        const ProgramRunner& run = RunProgram);
// Gives ext's type back to the opener kept for it, but only while this program still is its
// opener: one the user chose since then stays. The kept opener is forgotten either way.
void RestoreAssociation(const QString& ext);
