// Save As's file dialog: where it starts (folder, proposed name, file type) and the plain
// file dialog with the writable formats as file types, shown again while the typed
// extension and the chosen type disagree.
#pragma once

#include <QString>

class QWidget;

struct SaveAsChoice {
  QString folder;    // where the dialog opens
  QString fileName;  // proposed, then chosen; a full path once chosen
  int filterIndex = 1;  // 1-based among the writable formats
};

// The start of Save As for a document named documentName (empty: untitled): the
// document's folder and type when its extension has a writable format; otherwise the
// type of the setting DefFileExt (the first writable format when that one cannot be
// written), and for an untitled document the folder ImageDir. The proposed name is the
// document's base name with the type's extension.
SaveAsChoice StartSaveAs(const QString& documentName);

// The name with its extension replaced by the lower-cased default extension of the
// writable format at filterIndex ("/p/photo.png" with JPEG gives "/p/photo.jpg").
QString WithTypeExtension(const QString& fileName, int filterIndex);

// True when the name's extension disagrees with the chosen type: it belongs to another
// writable format, or to none. A name without extension agrees with every type.
bool TypeMismatch(const QString& fileName, int filterIndex);

// Runs the dialog until it is cancelled or confirmed with a name whose extension agrees
// with the chosen type; after a disagreement it opens again with the type of the typed
// extension when there is one. False when cancelled.
bool RunSaveAsDialog(QWidget* parent, SaveAsChoice& choice);
