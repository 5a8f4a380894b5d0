#include "files/opencmds.h"

#include <QFileDialog>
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

void DiscardPreload() {
  PreloadImage = UDBuffer();
  PreloadValid = false;
}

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
  const QStringList filters = DialogFilters(filterText);
  QFileDialog dialog(MainForm, Translate(QStringLiteral("Open Image")), Prefs().ImageDir);
  // Qt's own dialog matches the patterns without regard to case.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(OpenFilterIndex - 1));
  PreloadValid = false;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    PreloadImage = UDBuffer();
    PreviewImage.Free();
    PreloadValid = false;
    return;
  }
  const QString file = dialog.selectedFiles().first();
  Prefs().ImageDir = QFileInfo(file).absolutePath() + QLatin1Char('/');
  OpenFilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  LoadImageFile(nullptr, file, 0, false);
}

int OpenCommandLineFile(const QString& argument) {
  const RecentFileTarget entry = ParseRecentFileEntry(argument);
  if (entry.fileName != argument && !QFileInfo::exists(argument) && QFileInfo::exists(entry.fileName))
    return LoadImageFile(nullptr, entry.fileName, entry.imageNumber, false);
  return LoadImageFile(nullptr, argument, 0, false);
}

void OpenPrevBtnClick() { OpenNeighbour(false); }
void OpenNextBtnClick() { OpenNeighbour(true); }

void InstallOpenCommands() {
  Units().Provide<op::ImageLoadView>([]() -> LoadImageView* { return &ImageWindowLoadView(); });
  Units().Provide<op::OpenImageFile>(OpenCommandLineFile);
  Units().Command(QStringLiteral("OpenImage1"), OpenImageClick);
  Units().Command(QStringLiteral("OpenPrevBtn"), OpenPrevBtnClick);
  Units().Command(QStringLiteral("OpenNextBtn"), OpenNextBtnClick);
}
