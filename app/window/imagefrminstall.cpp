// The image windows join the program: new windows made on the shell's request, the zoom,
// visible-area and docking operations, and the image windows' key map.
#include <QApplication>
#include <QSpinBox>
#include <new>
#include <optional>

#include "comps/tbuffer.h"
#include "document/selection.h"
#include "document/zoom.h"
#include "shell/lang.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagefrmkeys.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/windowgeometry.h"
#include "window/zoomcontrol.h"

using rasterkit::ImageSizeAllowed;
using rasterkit::Pair;

namespace {

// Returns the new window, shown and current, or null when the size is refused or memory runs out,
// after telling the user. The previous window is looked up first: it decides the cascade point and
// whether the new one starts maximized.
ImageWindow* CreateImageForm(Program& program, QWidget* workspace, int width, int height,
                             const QString& name) {
  TImageForm* const current = CurrentImageForm(program.workspace);
  std::optional<QPoint> cascadeFrom;
  // An unchanged blank start image gives no cascade point, so the new window is placed as if there
  // were no current one.
  if (current && !(current->Document().blankStart && current->Document().changeCount == 0))
    cascadeFrom = current->pos();
  const QPoint at =
      NewWindowPosition(workspace->rect(), cascadeFrom, program.workspace.CascadeStep);
  if (current) current->ClearStatusPanel();

  auto* form = new TImageForm(program, workspace);
  form->move(at);
  UDBuffer& doc = form->Document();
  try {
    // A size that is not allowed is thrown as bad_alloc, so that it ends in the same handler as a
    // failed allocation.
    if (!ImageSizeAllowed(width, height)) throw std::bad_alloc();
    doc.Alloc(Pair<int>(width, height));
  } catch (const std::bad_alloc&) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    delete form;
    return nullptr;
  }
  program.workspace.ActiveBuffer = &doc;
  doc.Box(doc.Bounds(), SwapColorBytes(program.settings.BgndCol));
  doc.neverSaved = true;
  // Set after the background fill, so that a new image starts out as unchanged.
  doc.changeCount = 0;
  if (name.isEmpty()) doc.untitledNo = program.workspace.UntitledCounter++;

  form->ShowBuf->SetBuffer(&doc);
  program.workspace.ImageForm = form;
  // The ImageWindow constructor has already appended form to ImgForms, so indexOf finds it.
  form->WindowIndex = static_cast<int>(program.workspace.ImgForms.indexOf(form));
  form->show();
  form->raise();
  if ((current && current->IsMaximized()) || program.settings.MaxWQ) form->Maximize();

  // ImageForm already names form here, so if the zoom control moves to form->ZoomPos, its handler
  // below takes that for a restore and ignores it.
  SetZoomPosition(program.workspace, form->ZoomPos);
  form->FitWindowToImage();
  form->ClearStatusPanel();
  UpdateVisibleArea(program);
  form->LayoutStatusBarForLevel();
  if (program.settings.AlwaysDock) form->DockToolbars(true);
  // Posted rather than done here, so that no window is discarded while this one is still being set
  // up.
  if (program.workspace.host)
    program.workspace.host->PostProgramMessage(WM_DISCARDBLANKIMAGES, 0, 0);
  form->UpdateCaptionColors();
  form->UpdateCaption();
  return form;
}

}  // namespace

// The operations keep references to program, its workspace and its hub, so these must outlive
// them.
void InstallImageWindows(Program& program, TMainForm& mainForm) {
  ImageWorkspace& workspace = program.workspace;
  UnitHub& units = program.units;
  InstallImageKeys(program, mainForm);
  units.Provide<op::CreateImageWindow>(
      [&program](QWidget* workspace, int width, int height, const QString& name) {
        return CreateImageForm(program, workspace, width, height, name);
      });
  units.Provide<op::ApplyZoom>([&program] { ApplyZoom(program); });
  units.Provide<op::UpdateVisibleArea>([&program] { UpdateVisibleArea(program); });
  units.Provide<op::DockToolbars>([](ImageWindow& window) {
    if (auto* form = qobject_cast<TImageForm*>(&window)) form->DockToolbars(true);
  });
  // An X of -1 means no anchor; ApplyZoom then keeps the middle of the scroll box in place.
  units.Provide<op::ForgetMousePosition>(
      [&workspace] { workspace.ZoomAnchorX = workspace.ZoomAnchorY = -1; });
  units.Provide<op::ZoomSelectionOutline>([&workspace, &units] {
    if (workspace.ActiveBuffer) ZoomSelectionOutline(units, *workspace.ActiveBuffer);
  });
  units.Provide<op::ZoomRatio>([&workspace] { return CurrentZoomRatio(workspace); });
  units.Provide<op::InvalidateView>([&workspace] {
    if (TImageForm* form = CurrentImageForm(workspace)) form->ShowBuf->update();
  });
  if (QSpinBox* const control = mainForm.ZoomControl()) {
    QObject::connect(control, &QSpinBox::valueChanged, control, [&program](int position) {
      // Moves that restore a window's own zoom are not clicks.
      ImageWindow* const current = program.workspace.ImageForm;
      if (!current || position == current->ZoomPos) return;
      // The control already holds the new position, so the window's ZoomPos serves as the old one,
      // from which ZoomClick tells the direction.
      ZoomClick(program, current->ZoomPos, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
  }
}
