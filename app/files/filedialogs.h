// What File > Open and Save As ask of the file dialogs (the dialogs unit provides these
// keys; it builds on this unit's format lists, so the keys are declared here): the open
// and save dialogs and their recent folders.
#pragma once

#include <QString>
#include <QStringList>

class UDBuffer;
namespace rasterkit {
struct GFXSaveParams;
}

namespace op {
// The open dialog of File > Open: it starts in folder with the file types filters at the
// 1-based filterIndex; true when a file was chosen, then named with its image number and
// the file type last chosen.
struct OpenDialogChoice {
  QString folder;
  QStringList filters;
  int filterIndex = 1;
  QString fileName;
  int imageNumber = 0;
};
struct RunOpenDialog {
  using Signature = bool(OpenDialogChoice& choice);
};
// Save As's dialog with the format options: it starts in folder with fileName and the
// 1-based filterIndex among the writable formats, its options preselected from
// document's save parameters; true when a name was chosen whose extension agrees with
// the type, then named in full with the type and the chosen parameters in params.
struct SaveDialogChoice {
  QString folder;
  QString fileName;
  int filterIndex = 1;
  const UDBuffer* document = nullptr;
  rasterkit::GFXSaveParams* params = nullptr;
};
struct RunSaveDialog {
  using Signature = bool(SaveDialogChoice& choice);
};
// A file was saved: its folder joins the save dialog's recent folders.
struct AddRecentSaveFolder {
  using Signature = void(const QString& path);
};
// A file was opened: its folder joins the open dialog's recent folders.
struct AddRecentOpenFolder {
  using Signature = void(const QString& path);
};
}  // namespace op
