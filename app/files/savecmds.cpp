#include "files/savecmds.h"

#include <QFile>
#include <QFileInfo>

#include "document/p_udbuf.h"
#include "document/selection.h"
#include "files/filedialogs.h"
#include "files/formatfilter.h"
#include "files/loadimage.h"
#include "files/saveasdialog.h"
#include "files/saveimage.h"
#include "files/saveparams.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/toolsuspension.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "undo/undofrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::GFXSaveParams;

namespace {

// The file holds more images than the document shows, so that saving the document under
// its name would drop the others.
bool OneOfSeveralImages(const UDBuffer& doc) {
  if (doc.imageIndex != 0) return true;
  GFXFileDesc desc;
  try {
    return GFXFile::Test(QFile::encodeName(doc.fileName).toStdString(), &desc) &&
           desc.imageCount > 1;
  } catch (const std::exception&) {
    return false;  // a file that cannot be read holds nothing to lose
  }
}

// Saves doc, recording its pixels as the undo step "AutoReload" first when the file will
// hold less than the image, and then reading the file back so that the window shows what
// it holds. The parameters stay the document's: the file's description would lose what
// it does not record, such as the quality.
int SaveWithAutoReload(Program& program, UDBuffer& doc, const QString& fileName,
                       const GFXFile* format, const GFXSaveParams params) {
  const bool reload = AutoReloadWanted(program.settings, format, params);
  const bool recorded =
      reload && PushUndo(*program.undo, doc, QStringLiteral("AutoReload"), nullptr, -1, 0, 0, 0);
  const int result = SaveImageFile(program, fileName, doc, &params, false);
  // A step that restores what the unchanged image shows would only mislead.
  if (result != kImageSaved && recorded) PopUndoHead(doc);
  if (result == kImageSaved && reload) {
    Deselect(program.units, doc, false);
    LoadImageFile(program, &doc, doc.fileName, 0, true);
  }
  doc.saveParams = params;
  return result;
}

}  // namespace

void SavePicture(Program& program) {
  UDBuffer* doc = program.workspace.ActiveBuffer;
  if (!doc) return;
  if (doc->neverSaved) {
    SavePictureAs(program);
    return;
  }
  if (OneOfSeveralImages(*doc)) {
    ShowMessageByKey(QStringLiteral("SaveOneOfMany"), QStringLiteral("Warn"), MessageKind::Warning);
    SavePictureAs(program);
    return;
  }
  int result;
  {
    ToolSuspension suspended(program.units);
    const FormatMatch match = FindFormatForFile(doc->fileName);
    result = SaveWithAutoReload(program, *doc, doc->fileName, match.format, doc->saveParams);
    if (program.workspace.ImageForm) program.workspace.ImageForm->UpdateCaption();
  }
  if (result == kImageFormatError) SavePictureAs(program);
}

bool SavePictureAs(Program& program) {
  UDBuffer* doc = program.workspace.ActiveBuffer;
  if (!doc) return true;
  ToolSuspension suspended(program.units);
  const SaveAsChoice start = StartSaveAs(program.settings, doc->fileName);
  GFXSaveParams params;
  op::SaveDialogChoice choice{start.folder, start.fileName, start.filterIndex, doc, &params};
  if (!program.units.Call<op::RunSaveDialog>(choice)) return false;
  program.settings.ImageDir = QFileInfo(choice.fileName).absolutePath() + QLatin1Char('/');
  const GFXFile* format = WritableFormat(choice.filterIndex);
  if (program.workspace.ImageForm) program.workspace.ImageForm->update();
  doc->neverSaved = true;
  if (SaveWithAutoReload(program, *doc, choice.fileName, format, params) == kImageSaved)
    program.units.Call<op::AddRecentSaveFolder>(choice.fileName);
  if (program.workspace.ImageForm) program.workspace.ImageForm->UpdateCaption();
  return true;
}
