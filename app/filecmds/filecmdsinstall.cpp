#include "filecmds/filecmdsinstall.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include "filecmds/fastpalette.h"
#include "filecmds/newimage.h"
#include "filecmds/recentfiles.h"
#include "files/loadimage.h"
#include "files/loadview.h"
#include "shell/imagewindow.h"
#include "shell/mainfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

// What the commands keep for as long as the main window lives.
class FileCommandsUnit : public QObject {
 public:
  explicit FileCommandsUnit(TMainForm& form) : QObject(&form), recent(this) {}

  RecentFiles recent;
  FastPaletteFiles palettes;
};

// Reopens a recent-files entry; an entry whose file is gone leaves the list.
void MRUFileList1MRUItemClick(RecentFiles& recent, const QString& entry) {
  const RecentFileTarget target = ExistingRecentFileTarget(entry);
  Units().Call<op::SuspendTool>();
  const LoadImageResult result = LoadImageFile(nullptr, target.fileName, target.imageNumber, false);
  Units().Call<op::ResumeTool>();
  if (result != kImageLoaded && !QFileInfo::exists(target.fileName)) recent.Remove(entry);
}

void Close1Click() {
  if (Workspace().ImageForm) Workspace().ImageForm->RequestClose();
}

}  // namespace

void InstallFileCommands(UnitHub& units, TMainForm& form) {
  auto* unit = new FileCommandsUnit(form);
  const QPointer<FileCommandsUnit> alive(unit);
  unit->recent.AttachMenu(form.findChild<QMenu*>(QStringLiteral("Reopen1")));
  // Queued: the load rebuilds the submenu, which must not delete the item still reporting
  // its click.
  QObject::connect(
      &unit->recent, &RecentFiles::ItemClicked, unit,
      [unit](const QString& entry) { MRUFileList1MRUItemClick(unit->recent, entry); },
      Qt::QueuedConnection);

  units.Command(Cmd::New1, New1Click);
  units.Command(Cmd::Close1, Close1Click);
  units.Command(Cmd::CloseAll1, [] { CloseAllImages(Workspace()); });
  units.Command(Cmd::LoadPalette1, [alive] {
    if (alive) LoadPaletteClick(alive->palettes);
  });
  units.Command(Cmd::SavePalette1, [alive] {
    if (alive) SavePaletteClick(alive->palettes);
  });
  units.Provide<op::LoadFastPalette>(LoadFastPalette);
  units.Provide<op::AddRecentFile>([alive](const QString& entry) {
    if (alive) alive->recent.Add(entry);
  });
  units.Provide<op::SetRecentFilesMaximum>([alive](int maximum) {
    if (alive) alive->recent.SetMaximum(maximum);
  });
  units.Provide<op::ClearRecentFiles>([alive] {
    if (alive) alive->recent.Clear();
  });
  units.Provide<op::RemoveDeadRecentFiles>([alive] {
    if (alive) alive->recent.RemoveDeadEntries();
  });
}
