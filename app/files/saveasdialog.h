// Save As's file names: where the dialog starts (folder, proposed name, file type), the
// name a type change gives, and whether a typed extension disagrees with the chosen type.
#pragma once

#include <QString>

struct Settings;

struct SaveAsChoice {
  QString folder;       // where the dialog opens
  QString fileName;     // proposed, then chosen; a full path once chosen
  int filterIndex = 1;  // 1-based among the writable formats
};

// The start of Save As for a document named documentName (empty: untitled): the
// document's folder and type when its extension has a writable format; otherwise the
// type of the setting DefFileExt (the first writable format when that one cannot be
// written), and for an untitled document the folder ImageDir. The proposed name is the
// document's base name with the type's extension.
SaveAsChoice StartSaveAs(const Settings& settings, const QString& documentName);

// The name with its extension replaced by the lower-cased default extension of the
// writable format at filterIndex ("/p/photo.png" with JPEG gives "/p/photo.jpg").
QString WithTypeExtension(const QString& fileName, int filterIndex);

// True when the name's extension disagrees with the chosen type: it belongs to another
// writable format, or to none. A name without extension agrees with every type.
bool TypeMismatch(const QString& fileName, int filterIndex);
