// The image windows join the program: new windows made on the shell's request, the zoom,
// visible-area and docking operations, and the image windows' key map.
#include <QApplication>
#include <QSpinBox>
#include <new>
#include <optional>

#include "comps/tbuffer.h"
#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/imagefrmkeys.h"
#include "shell/imagewindow.h"
#include "shell/lang.h"
#include "shell/mainfrm.h"
#include "shell/messages.h"
#include "shell/selection.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/windowgeometry.h"
#include "shell/zoom.h"

using rasterkit::ImageSizeAllowed;
using rasterkit::Pair;

namespace {

// Makes the form current only after its document has memory, so a failure leaves the earlier
// window and buffer current. Returns null, after telling the user, when the size is refused or
// memory runs out.
ImageWindow* CreateImageForm(QWidget* workspace, int width, int height, const QString& name) {
  TImageForm* const current = CurrentImageForm();
  std::optional<QPoint> cascadeFrom;
  // An untouched blank start image is no place to cascade from; the position is then chosen as if
  // there were no current window.
  if (current && !(current->Document().blankStart && current->Document().changeCount == 0))
    cascadeFrom = current->pos();
  const QPoint at = NewWindowPosition(workspace->rect(), cascadeFrom, CascadeStep);
  if (current) current->ClearStatusPanel();

  auto* form = new TImageForm(workspace);
  form->move(at);
  UDBuffer& doc = form->Document();
  try {
    // A refused size takes the same path as a failed allocation. Deleting the form also takes it
    // off Workspace().ImgForms, where its base constructor put it.
    if (!ImageSizeAllowed(width, height)) throw std::bad_alloc();
    doc.Alloc(Pair<int>(width, height));
  } catch (const std::bad_alloc&) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    delete form;
    return nullptr;
  }
  Workspace().ActiveBuffer = &doc;
  doc.Box(doc.Bounds(), SwapColorBytes(Prefs().BgndCol));
  doc.neverSaved = true;
  // Set after the fill, so the new image starts as unchanged.
  doc.changeCount = 0;
  if (name.isEmpty()) doc.untitledNo = Workspace().UntitledCounter++;

  form->ShowBuf->SetBuffer(&doc);
  Workspace().ImageForm = form;
  // The constructor has already appended the form to the list, so its index is found.
  form->WindowIndex = static_cast<int>(Workspace().ImgForms.indexOf(form));
  form->show();
  form->raise();
  if ((current && current->IsMaximized()) || Prefs().MaxWQ) form->Maximize();

  // Workspace().ImageForm must be this form by now: the zoom control's handler compares a new
  // position with that form's ZoomPos and ignores the move when they match.
  SetZoomPosition(form->ZoomPos);
  form->FitWindowToImage();
  form->ClearStatusPanel();
  UpdateVisibleArea();
  form->LayoutStatusBarForLevel();
  if (Prefs().AlwaysDock) form->DockToolbars(true);
  PostMainMessage(WM_DISCARDBLANKIMAGES);
  UpdateCaptionColors();
  form->UpdateCaption();
  return form;
}

}  // namespace

// MainForm and the window host must exist before this call; without them the key map or the zoom
// control's connection is skipped without a message.
void InstallImageWindows() {
  if (MainForm) InstallImageKeys(*MainForm);
  Units().Provide<op::CreateImageWindow>(CreateImageForm);
  Units().Provide<op::ApplyZoom>(ApplyZoom);
  Units().Provide<op::UpdateVisibleArea>([] { UpdateVisibleArea(); });
  Units().Provide<op::DockToolbars>([](ImageWindow& window) {
    if (auto* form = qobject_cast<TImageForm*>(&window)) form->DockToolbars(true);
  });
  Units().Provide<op::ForgetMousePosition>(
      [] { Workspace().ZoomAnchorX = Workspace().ZoomAnchorY = -1; });
  Units().Provide<op::ZoomSelectionOutline>([] {
    if (Workspace().ActiveBuffer) ZoomSelectionOutline(*Workspace().ActiveBuffer);
  });
  Units().Provide<op::ZoomRatio>(CurrentZoomRatio);
  Units().Provide<op::InvalidateView>([] {
    if (TImageForm* form = CurrentImageForm()) form->ShowBuf->update();
  });
  if (QSpinBox* const control = WindowHost() ? WindowHost()->ZoomControl() : nullptr) {
    QObject::connect(control, &QSpinBox::valueChanged, control, [](int position) {
      // Moves that restore a window's own zoom are not clicks.
      if (!Workspace().ImageForm || position == Workspace().ImageForm->ZoomPos) return;
      // ZoomPos still holds the position before the click, because ApplyZoom writes it only near
      // its end.
      ZoomClick(Workspace().ImageForm->ZoomPos,
                QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
  }
}
