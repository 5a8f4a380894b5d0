#include "files/opencmds.h"

#include <QFileInfo>

#include "files/formatfilter.h"
#include "files/loadimage.h"
#include "files/loadview.h"
#include "files/neighbour.h"
#include "files/statustext.h"
#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/lang.h"
#include "shell/mainfrm.h"
#include "shell/p_udbuf.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/zoom.h"

namespace {

// The open dialog's filter index, kept between openings; 0 until the first opening,
// which starts with the entry for all formats.
int OpenFilterIndex = 0;

// A file can pass the format test and still give no image (a variant the reader does not
// handle, damaged data). Reading it quietly into the preload first lets the scan go on
// past it, and the load that follows takes the pixels without reading the file again.
bool PreloadNeighbour(const QString& file) {
  DiscardPreload();
  PreloadResult = LoadImageFile(&PreloadImage, file, 0, true);
  // A quiet load names the preload only when it kept an image, a partly read one too.
  PreloadValid = !PreloadImage.fileName.isEmpty();
  if (!PreloadValid) DiscardPreload();
  return PreloadValid;
}

void OpenNeighbour(bool next) {
  if (!Workspace().ActiveBuffer || Workspace().ActiveBuffer->fileName.isEmpty()) return;
  const NeighbourFile neighbour =
      FindNeighbourFile(Workspace().ActiveBuffer->fileName, next, PreloadNeighbour);
  if (neighbour.file.isEmpty()) {
    if (next)
      ShowStatusText(Translate(QStringLiteral("NoNextImg")), 5);
    else if (neighbour.currentFound)
      ShowStatusText(Translate(QStringLiteral("NoPrevImg")), 5);
    return;
  }
  TImageForm* form = CurrentImageForm();
  if (form && form->ConfirmSaveChanges() != 0) {
    DiscardPreload();
    return;
  }
  UDBuffer& doc = *Workspace().ActiveBuffer;
  const QString kept = doc.fileName;
  const int keptPosition = ZoomPosition();
  SetZoomPosition(kMaxZoomPos);
  LoadImageFile(&doc, neighbour.file, 0, false);
  // A load that failed or was refused leaves the image, and its zoom with it.
  if (doc.fileName == kept) SetZoomPosition(keptPosition);
}

}  // namespace

void OpenImageClick() {
  Units().Call<op::SelectPreviousTool>(1);
  QString filterText;
  const int allIndex = BuildFormatFilter(filterText, false);
  if (OpenFilterIndex == 0) OpenFilterIndex = allIndex;
  op::OpenDialogChoice choice;
  choice.folder = Prefs().ImageDir;
  choice.filters = DialogFilters(filterText);
  choice.filterIndex = OpenFilterIndex;
  PreloadValid = false;
  if (!Units().Call<op::RunOpenDialog>(choice)) {
    DiscardPreload();
    return;
  }
  Prefs().ImageDir = QFileInfo(choice.fileName).absolutePath() + QLatin1Char('/');
  OpenFilterIndex = choice.filterIndex;
  LoadImageFile(nullptr, choice.fileName, choice.imageNumber, false);
}

int OpenCommandLineFile(const QString& argument) {
  const RecentFileTarget entry = ExistingRecentFileTarget(argument);
  return LoadImageFile(nullptr, entry.fileName, entry.imageNumber, false);
}

void OpenPrevBtnClick() { OpenNeighbour(false); }
void OpenNextBtnClick() { OpenNeighbour(true); }

void InstallOpenCommands() {
  Units().Provide<op::ImageLoadView>([]() -> LoadImageView* { return &ImageWindowLoadView(); });
  Units().Provide<op::OpenImageFile>(OpenCommandLineFile);
  Units().Command(Cmd::OpenImage1, OpenImageClick);
  Units().Command(Cmd::OpenPrevBtn, OpenPrevBtnClick);
  Units().Command(Cmd::OpenNextBtn, OpenNextBtnClick);
}
