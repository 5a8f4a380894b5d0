/*
 * Connects the file commands to the program. InstallFileCommands creates one FileCommandsUnit
 * owned by the form, which holds the recent-files list and the palette dialogs' state, and then
 * registers menu commands and operations with the unit hub. The registered handlers that need this
 * state go through a guarded pointer; the others need only the program, its workspace or the form.
 */
#include "filecmds/filecmdsinstall.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include "filecmds/fastpalette.h"
#include "filecmds/newimage.h"
#include "filecmds/recentfiles.h"
#include "files/loadimage.h"
#include "files/loadview.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

// What the commands keep for as long as the main window lives.
class FileCommandsUnit : public QObject {
 public:
  // The form is the parent and deletes the unit with itself.
  explicit FileCommandsUnit(TMainForm& form) : QObject(&form), recent(this) {}

  RecentFiles recent;
  FastPaletteFiles palettes;
};

// Reopens a recent-files entry; an entry whose file is gone leaves the list.
void MRUFileList1MRUItemClick(Program& program, RecentFiles& recent, const QString& entry) {
  const RecentFileTarget target = ExistingRecentFileTarget(entry);
  program.units.Call<op::SuspendTool>();
  const LoadImageResult result =
      LoadImageFile(program, nullptr, target.fileName, target.imageNumber, false);
  program.units.Call<op::ResumeTool>();
  // The entry leaves only when loading failed and the file is gone; a file that exists but does
  // not load stays listed.
  if (result != kImageLoaded && !QFileInfo::exists(target.fileName)) recent.Remove(entry);
}

void Close1Click(const ImageWorkspace& workspace) {
  if (workspace.ImageForm) workspace.ImageForm->RequestClose();
}

}  // namespace

void InstallFileCommands(Program& program, TMainForm& form) {
  UnitHub& units = program.units;
  auto* unit = new FileCommandsUnit(form);
  // Becomes null when the form deletes the unit, so commands called later do nothing instead of
  // reaching freed state.
  const QPointer<FileCommandsUnit> alive(unit);
  unit->recent.AttachMenu(form.findChild<QMenu*>(QStringLiteral("Reopen1")));
  // Queued: the load rebuilds the submenu, which must not delete the item still reporting
  // its click.
  QObject::connect(
      &unit->recent, &RecentFiles::ItemClicked, unit,
      [unit, &program](const QString& entry) {
        // The bare unit pointer is enough here, as the unit is also the connection's context and
        // Qt delivers nothing to it once destroyed.
        MRUFileList1MRUItemClick(program, unit->recent, entry);
      },
      Qt::QueuedConnection);

  units.Command(Cmd::New1, [&program, &form] { New1Click(program, form); });
  units.Command(Cmd::Close1, [&program] { Close1Click(program.workspace); });
  units.Command(Cmd::CloseAll1, [&program] { CloseAllImages(program.workspace); });
  units.Command(Cmd::LoadPalette1, [alive, &program] {
    if (alive) LoadPaletteClick(program, alive->palettes);
  });
  units.Command(Cmd::SavePalette1, [alive, &program] {
    if (alive) SavePaletteClick(program, alive->palettes);
  });
  units.Provide<op::LoadFastPalette>(
      [&program](const QString& fileName) { return LoadFastPalette(program, fileName); });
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
