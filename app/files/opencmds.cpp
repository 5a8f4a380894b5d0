#include "files/opencmds.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "files/loadimage.h"
#include "files/loadview.h"
#include "files/neighbour.h"
#include "rasterkit/gfxfiles.h"
#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/lang.h"
#include "shell/mainfrm.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/zoom.h"

using rasterkit::GFXFile;

namespace {

// The filter the user chose last in the open dialog.
QString ChosenOpenFilter;

// "All" first, then one entry per registered format. Patterns are offered in both cases,
// as file names keep theirs.
QString OpenDialogFilter() {
  QStringList entries, all;
  for (GFXFile* format = GFXFile::Formats(); format; format = format->next) {
    QStringList patterns;
    for (const QString& pattern : QString::fromStdString(format->extensions).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patterns << pattern.toLower() << pattern.toUpper();
    patterns.removeDuplicates();
    entries << QStringLiteral("%1 (%2)").arg(QString::fromStdString(format->name), patterns.join(QLatin1Char(' ')));
    all << patterns;
  }
  all.removeDuplicates();
  entries.prepend(QStringLiteral("%1 (%2)").arg(Translate(QStringLiteral("All")), all.join(QLatin1Char(' '))));
  return entries.join(QStringLiteral(";;"));
}

// Shows text in the current window's status panel for five seconds.
void ShowStatusText(const QString& text) {
  TImageForm* form = CurrentImageForm();
  if (!form) return;
  form->SetPanelText(0, text);
  QTimer::singleShot(5000, form, [form, text] {
    if (form->PanelText(0) == text) form->SetPanelText(0, QString());
  });
}

void OpenNeighbour(bool next) {
  if (!ActiveBuffer || ActiveBuffer->fileName.isEmpty()) return;
  const NeighbourFile neighbour = FindNeighbourFile(ActiveBuffer->fileName, next);
  if (neighbour.file.isEmpty()) {
    if (next)
      ShowStatusText(Translate(QStringLiteral("NoNextImg")));
    else if (neighbour.currentFound)
      ShowStatusText(Translate(QStringLiteral("NoPrevImg")));
    return;
  }
  TImageForm* form = CurrentImageForm();
  if (form && form->ConfirmSaveChanges() != 0) return;
  SetZoomPosition(kMaxZoomPos);
  LoadImageFile(ActiveBuffer, neighbour.file, 0, false);
}

}  // namespace

void OpenImageClick() {
  Units().Call<op::SelectPreviousTool>(1);
  PreloadValid = false;
  const QString file = QFileDialog::getOpenFileName(MainForm, Translate(QStringLiteral("Open Image")), ImageDir,
                                                    OpenDialogFilter(), &ChosenOpenFilter);
  if (file.isEmpty()) {
    PreloadImage = UDBuffer();
    PreviewImage.Free();
    PreloadValid = false;
    return;
  }
  ImageDir = QFileInfo(file).absolutePath() + QLatin1Char('/');
  LoadImageFile(nullptr, file, 0, false);
}

void OpenPrevBtnClick() { OpenNeighbour(false); }
void OpenNextBtnClick() { OpenNeighbour(true); }

void InstallOpenCommands() {
  Units().Provide<op::ImageLoadView>([]() -> LoadImageView* { return &ImageWindowLoadView(); });
  Units().Provide<op::OpenImageFile>([](const QString& fileName) { return LoadImageFile(nullptr, fileName, 0, false); });
  Units().Command(QStringLiteral("OpenImage1"), OpenImageClick);
  Units().Command(QStringLiteral("OpenPrevBtn"), OpenPrevBtnClick);
  Units().Command(QStringLiteral("OpenNextBtn"), OpenNextBtnClick);
}
