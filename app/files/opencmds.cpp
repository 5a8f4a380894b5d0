#include "files/opencmds.h"

#include <QFileInfo>

#include "document/p_udbuf.h"
#include "document/zoom.h"
#include "files/filedialogs.h"
#include "files/formatfilter.h"
#include "files/loadimage.h"
#include "files/loadview.h"
#include "files/neighbour.h"
#include "files/statustext.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/mainfrm.h"
#include "window/zoomcontrol.h"

namespace {

// The open dialog's filter index, kept between openings; 0 until the first opening,
// which starts with the entry for all formats.
int OpenFilterIndex = 0;

// A file can pass the format test and still give no image (a variant the reader does not
// handle, damaged data). Reading it quietly into the preload first lets the scan go on
// past it, and the load that follows takes the pixels without reading the file again.
bool PreloadNeighbour(Program& program, const QString& file) {
  WorkingDocuments& working = Working(program);
  working.DiscardPreload();
  working.PreloadResult = LoadImageFile(program, &working.PreloadImage, file, 0, true);
  // A quiet load names the preload only when it kept an image, a partly read one too.
  working.PreloadValid = !working.PreloadImage.fileName.isEmpty();
  if (!working.PreloadValid) working.DiscardPreload();
  return working.PreloadValid;
}

void OpenNeighbour(Program& program, bool next) {
  if (!program.workspace.ActiveBuffer || program.workspace.ActiveBuffer->fileName.isEmpty()) return;
  const NeighbourFile neighbour = FindNeighbourFile(
      program.workspace.ActiveBuffer->fileName, next,
      [&program](const QString& file) { return PreloadNeighbour(program, file); });
  if (neighbour.file.isEmpty()) {
    if (next)
      ShowStatusText(program.workspace, Translate(QStringLiteral("NoNextImg")), 5);
    else if (neighbour.currentFound)
      ShowStatusText(program.workspace, Translate(QStringLiteral("NoPrevImg")), 5);
    return;
  }
  TImageForm* form = CurrentImageForm(program.workspace);
  if (form && form->ConfirmSaveChanges() != 0) {
    Working(program).DiscardPreload();
    return;
  }
  UDBuffer& doc = *program.workspace.ActiveBuffer;
  const QString kept = doc.fileName;
  const int keptPosition = ZoomPosition(program.workspace);
  SetZoomPosition(program.workspace, kMaxZoomPos);
  LoadImageFile(program, &doc, neighbour.file, 0, false);
  // A load that failed or was refused leaves the image, and its zoom with it.
  if (doc.fileName == kept) SetZoomPosition(program.workspace, keptPosition);
}

}  // namespace

void OpenImageClick(Program& program) {
  program.units.Call<op::SelectPreviousTool>(1);
  QString filterText;
  const int allIndex = BuildFormatFilter(filterText, false);
  if (OpenFilterIndex == 0) OpenFilterIndex = allIndex;
  op::OpenDialogChoice choice;
  choice.folder = program.settings.ImageDir;
  choice.filters = DialogFilters(filterText);
  choice.filterIndex = OpenFilterIndex;
  Working(program).PreloadValid = false;
  if (!program.units.Call<op::RunOpenDialog>(choice)) {
    Working(program).DiscardPreload();
    return;
  }
  program.settings.ImageDir = QFileInfo(choice.fileName).absolutePath() + QLatin1Char('/');
  OpenFilterIndex = choice.filterIndex;
  LoadImageFile(program, nullptr, choice.fileName, choice.imageNumber, false);
}

int OpenCommandLineFile(Program& program, const QString& argument) {
  const RecentFileTarget entry = ExistingRecentFileTarget(argument);
  return LoadImageFile(program, nullptr, entry.fileName, entry.imageNumber, false);
}

void OpenPrevBtnClick(Program& program) { OpenNeighbour(program, false); }
void OpenNextBtnClick(Program& program) { OpenNeighbour(program, true); }

void InstallOpenCommands(Program& program) {
  UnitHub& units = program.units;
  units.Provide<op::ImageLoadView>(
      [view = MakeImageWindowLoadView(program)]() -> LoadImageView* { return view.get(); });
  units.Provide<op::OpenImageFile>(
      [&program](const QString& argument) { return OpenCommandLineFile(program, argument); });
  units.Command(Cmd::OpenImage1, [&program] { OpenImageClick(program); });
  units.Command(Cmd::OpenPrevBtn, [&program] { OpenPrevBtnClick(program); });
  units.Command(Cmd::OpenNextBtn, [&program] { OpenNextBtnClick(program); });
}
