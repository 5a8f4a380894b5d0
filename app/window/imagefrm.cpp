/*
 * Runs the frame of an image window inside the workspace: its border, caption, tool bar docks,
 * scrolling view and status bar. Mouse events on the frame become moves and sizings, and state
 * changes store the normal geometry, lay the parts out again and pass the tool bars around. The
 * windows share the program's workspace, which holds their list, the current window and the active
 * buffer; a window that goes away must take itself out of all three. Fitting a window to its image
 * works from the measured frame, picks a zoom, and then sizes the window to match.
 */
#include "window/imagefrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <new>
#include <optional>

#include "comps/dsprogrs.h"
#include "comps/tbuffer.h"
#include "shell/lang.h"
#include "window/imagefrmcaption.h"
#include "window/imagefrmscroll.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

#include "document/marchingants.h"
#include "document/selection.h"
#include "document/zoom.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/windowgeometry.h"
#include "window/zoomcontrol.h"

using rasterkit::ImageSizeAllowed;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

// The layout, the smallest sizes and the fitting all use these measures. With both docks empty
// they leave a frame of 3 + 9 + 9 + 3 = 24 pixels across and 3 + 20 + 18 + 3 = 44 down.
constexpr int kBorder = 3;
constexpr int kCaptionHeight = 20;
constexpr int kStatusHeight = 18;
constexpr int kEmptyDockWidth = 9;
constexpr int kMinimizedWidth = 160;
constexpr int kProgressLeft = 228;
constexpr int kLevelShift = 14;  // the anti-aliasing switch: the room a level change moves by
constexpr int kCornerGrip = 16;  // how far along the border a corner sizes both ways

QToolButton* StatusButton(QWidget* bar, const char* name, int left, int width, int height) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(left, 1, width, height);
  button->setAutoRaise(true);
  return button;
}

// Where the main window's tool bars rest when no image window holds them.
void ReturnToMainWindow(ImageWindowHost* host, QToolBar* bar, Qt::ToolBarArea area) {
  if (host) host->TakeBackToolbar(bar, area);
}

}  // namespace

std::vector<SnapWindow*> SnapWindows(const ImageWorkspace& workspace) {
  std::vector<SnapWindow*> windows;
  // Windows of other kinds in the workspace are passed over, so positions in this result need not
  // match WindowIndex.
  for (ImageWindow* window : workspace.ImgForms)
    if (auto* form = qobject_cast<TImageForm*>(window)) windows.push_back(form);
  return windows;
}

TImageForm* CurrentImageForm(const ImageWorkspace& workspace) {
  return qobject_cast<TImageForm*>(workspace.ImageForm);
}

TImageForm::TImageForm(Program& program, QWidget* workspace)
    : ImageWindow(program.workspace, workspace), program_(program) {
  setObjectName(QStringLiteral("ImageForm"));
  setAutoFillBackground(true);
  setMouseTracking(true);

  LeftDock = new QWidget(this);
  LeftDock->setObjectName(QStringLiteral("LeftDock"));
  RightDock = new QWidget(this);
  RightDock->setObjectName(QStringLiteral("RightDock"));
  for (QWidget* dock : {LeftDock, RightDock}) {
    auto* layout = new QVBoxLayout(dock);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
  }

  StatusBar = new QWidget(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(StatusBar);
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i == 1 || i == 2) panels_[i]->setAlignment(Qt::AlignCenter);
  }
  CancelProgressBtn = StatusButton(StatusBar, "CancelProgressBtn", kProgressLeft, 56, 16);
  CancelProgressBtn->setText(QStringLiteral("Cancel"));
  CancelProgressBtn->setCursor(Qt::ArrowCursor);
  CancelProgressBtn->hide();
  // The button only asks for the cancellation; the running operation is reached through the unit
  // call and not through this window.
  connect(CancelProgressBtn, &QToolButton::clicked, this,
          [this] { program_.units.Call<op::CancelOperation>(); });
  AntiAliasBtn = StatusButton(StatusBar, "AntiAliasBtn", 15, 14, 14);
  AntiAliasBtn->setCheckable(true);
  AntiAliasBtn->setChecked(program_.settings.AntiAlias);
  AntiAliasBtn->setText(QStringLiteral("A"));
  // Qt has already toggled the clicked button, and the handler then sets every window's button
  // from the setting, so they cannot drift apart.
  connect(AntiAliasBtn, &QToolButton::clicked, this, [this] { AntiAliasBtnClick(program_); });
  InstBrushBtn = StatusButton(StatusBar, "InstBrushBtn", 29, 14, 14);
  InstBrushBtn->setCheckable(true);
  InstBrushBtn->setChecked(program_.settings.InstBrush);
  ProgressBar = new TDSProgress(StatusBar);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setGeometry(kProgressLeft, 1, 256, 16);
  ProgressBar->SetMax(100);
  ProgressBar->SetPColor(Qt::gray);
  ProgressBar->SetCaption(QStringLiteral("Processing..."));
  ProgressBar->hide();
  // The progress display puts the bar back here.
  ProgressBar->setProperty("Tag", kProgressLeft);

  MaxSize = new TEventScrollBox(this);
  MaxSize->setObjectName(QStringLiteral("MaxSize"));
  ShowBuf = new TBuffer;
  ShowBuf->setObjectName(QStringLiteral("ShowBuf"));
  MaxSize->SetContent(ShowBuf);
  MaxSize->OnResize = [this] { MaxSizeResize(); };
  MaxSize->OnScroll = [this] { MaxSizeScroll(); };
  // Ants are drawn for every window, but limited to the part of the view that shows.
  ShowBuf->OnPaint = [this](TBuffer& view, QPainter& canvas) {
    DrawMarchingAnts(document_, program_.workspace.AntsPhase, canvas,
                     view.visibleRegion().boundingRect());
    // The current tool draws its overlay on the current view.
    if (this == program_.workspace.ImageForm) program_.units.Call<op::PaintToolOverlay>();
  };
  ShowBuf->setMouseTracking(true);
  ShowBuf->installEventFilter(this);
  MaxSize->viewport()->installEventFilter(this);
  if (workspace) workspace->installEventFilter(this);

  // The frame shows sizing cursors over its border; what lies inside keeps the arrow.
  for (QWidget* part : {LeftDock, RightDock, StatusBar, static_cast<QWidget*>(MaxSize)})
    part->setCursor(Qt::ArrowCursor);
  Cap = new ImageFrameCaption(this, *this, program_.workspace);
  resize(kFitMinWidth, kFitMinHeight);
}

TImageForm::~TImageForm() { FormDestroy(); }

void AntiAliasBtnClick(Program& program) {
  // The setting is the one truth and the buttons follow it. The unit call comes last, when the
  // setting and all buttons agree.
  program.settings.AntiAlias = !program.settings.AntiAlias;
  for (ImageWindow* window : program.workspace.ImgForms)
    if (auto* form = qobject_cast<TImageForm*>(window))
      form->AntiAliasBtn->setChecked(program.settings.AntiAlias);
  program.units.Call<op::AntiAliasChanged>();
}

void TImageForm::FormDestroy() {
  // Read before anything is taken apart, because the rest decides by it whether another window
  // must become current.
  const bool wasCurrent = program_.workspace.ImageForm == this;
  if (wasCurrent) program_.units.Call<op::SuspendTool>();
  // Docked bars are children of this window and would be deleted with it, so they go back to the
  // host while the docks still exist.
  FloatDockedToolbars();
  UnlinkWindow(SnapWindows(program_.workspace), *this);
  // The view must not paint a document that is going away.
  ShowBuf->SetBuffer(nullptr);
  const int index = static_cast<int>(program_.workspace.ImgForms.indexOf(this));
  if (index >= 0) {
    program_.workspace.ImgForms.removeAt(index);
    // WindowIndex must equal the place in ImgForms, since FormActivate hands it to the host. When
    // window 1 of 0 to 3 goes, the former 2 and 3 become 1 and 2.
    for (qsizetype i = index; i < program_.workspace.ImgForms.size(); ++i)
      if (auto* form = qobject_cast<TImageForm*>(program_.workspace.ImgForms[i]))
        form->WindowIndex = static_cast<int>(i);
  }
  program_.workspace.LayoutChanged = true;
  if (!wasCurrent) return;
  // The window is already out of the list, so the size counts the remaining ones. A negative
  // result means that none can follow.
  const int next = NextCurrentWindow(index, static_cast<int>(program_.workspace.ImgForms.size()));
  if (next >= 0 && program_.workspace.host) {
    program_.workspace.host->ActivateImageWindow(next);
  } else {
    // The timers read these; nothing may point into this window any more.
    program_.workspace.ImageForm = nullptr;
    program_.workspace.ActiveBuffer = nullptr;
    Working(program_).VisibleArea.Free();
  }
}

void TImageForm::MarchOutline() {
  // A window without an outline leaves the phase alone. The phase belongs to the workspace, so all
  // windows draw their ants in the same step.
  if (!document_.zoomOutline) return;
  AdvanceAntsPhase(program_.workspace.AntsPhase);
  ShowBuf->update(MarchingAntsArea(document_, ZoomFactor));
}

QRect TImageForm::CaptionRect() const {
  return {kBorder, kBorder, width() - 2 * kBorder, kCaptionHeight};
}

int TImageForm::DockWidth(const QWidget* dock) const {
  int width = 0;
  // The bars stand one below another, so the widest sets the width. isHidden() asks for the bar's
  // own state and not that of its parents, so a bar still counts while the window around it is not
  // showing.
  for (const QToolBar* bar : dock->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    if (!bar->isHidden()) width = std::max(width, bar->sizeHint().width());
  return width > 0 ? width : kEmptyDockWidth;
}

QSize TImageForm::FrameExtent() const {
  // All of the window that is not view. The result changes with the docked bars, so it must be
  // asked for again after docking.
  return {2 * kBorder + DockWidth(LeftDock) + DockWidth(RightDock),
          2 * kBorder + kCaptionHeight + kStatusHeight};
}

void TImageForm::LayoutFrame() {
  const QRect caption = CaptionRect();
  const bool open = !IsMinimized();
  // A minimized window shows its caption alone, and its parts keep their former geometry until it
  // opens.
  for (QWidget* part : {LeftDock, RightDock, StatusBar, static_cast<QWidget*>(MaxSize)})
    part->setVisible(open);
  if (!open) return;
  // In a window 150 high, top is 23 and bottom 147. The status bar then starts at 129 and the view
  // gets 106, which is 150 less the 44 of the frame.
  const int top = caption.bottom() + 1, bottom = height() - kBorder;
  const int inner = width() - 2 * kBorder;
  StatusBar->setGeometry(kBorder, bottom - kStatusHeight, inner, kStatusHeight);
  const int leftWidth = DockWidth(LeftDock), rightWidth = DockWidth(RightDock);
  const int viewHeight = std::max(bottom - kStatusHeight - top, 0);
  LeftDock->setGeometry(kBorder, top, leftWidth, viewHeight);
  RightDock->setGeometry(width() - kBorder - rightWidth, top, rightWidth, viewHeight);
  MaxSize->setGeometry(kBorder + leftWidth, top, std::max(inner - leftWidth - rightWidth, 0),
                       viewHeight);
  int left = 0;
  for (int i = 0; i < 4; ++i) {
    // The last panel takes whatever the first three leave, and nothing when they already fill the
    // bar.
    const int panelWidth = i < 3 ? panelWidths_[i] : std::max(inner - left, 0);
    panels_[i]->setGeometry(left, 0, panelWidth, kStatusHeight);
    left += panelWidth;
  }
}

void TImageForm::LayoutStatusBarForLevel() {
  const bool expert = program_.settings.Level == 1;
  AntiAliasBtn->setVisible(expert);
  AntiAliasBtn->move(0, AntiAliasBtn->y());
  InstBrushBtn->hide();
  // The shifts are relative to the present places, so this must run once for a window. The bar
  // starts at 228 and moves to 199 for an expert or 185 otherwise; the difference of 14 is the
  // room of the anti-aliasing button, the same that ApplyLevel moves by.
  const int room = expert ? 29 : 43;
  const int progressLeft = ProgressBar->property("Tag").toInt() - room;
  ProgressBar->setProperty("Tag", progressLeft);
  ProgressBar->move(progressLeft, ProgressBar->y());
  CancelProgressBtn->move(CancelProgressBtn->x() - room, CancelProgressBtn->y());
  panelWidths_[0] -= room;
  AntiAliasBtn->setToolTip(Translate(QStringLiteral("AABtn")));
  LayoutFrame();
}

void TImageForm::ApplyLevel(bool expert) {
  // True when the button already shows what is asked for. Without this return a repeated call
  // would add the shift again and push the progress bar away from its place.
  if (AntiAliasBtn->isHidden() != expert) return;
  AntiAliasBtn->setVisible(expert);
  const int shift = expert ? kLevelShift : -kLevelShift;
  const int progressLeft = ProgressBar->property("Tag").toInt() + shift;
  // The tag must follow the move, or the progress display would put the bar back at the place of
  // the former level.
  ProgressBar->setProperty("Tag", progressLeft);
  ProgressBar->move(progressLeft, ProgressBar->y());
  CancelProgressBtn->move(CancelProgressBtn->x() + shift, CancelProgressBtn->y());
  panelWidths_[0] += shift;
  LayoutFrame();
}

void TImageForm::SetPanelText(int panel, const QString& text) {
  if (panel >= 0 && panel < 4) panels_[panel]->setText(text);
}

QString TImageForm::PanelText(int panel) const {
  return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

void TImageForm::UpdateCaption(int mode) {
  // The text is also kept in caption_, apart from the component that shows it.
  caption_ =
      ImageCaption(mode, IsMinimized(), DocumentTitle(document_), document_.fileName, ZoomFactor);
  Cap->SetApplicationName(caption_);
}

void TImageForm::UpdateCaptionColors() { ::UpdateCaptionColors(program_.workspace); }

void UpdateCaptionColors(const ImageWorkspace& workspace) {
  for (ImageWindow* window : workspace.ImgForms)
    // While another program has the focus the current window looks inactive too.
    if (auto* form = qobject_cast<TImageForm*>(window))
      form->SetCaptionActive(window == workspace.ImageForm && !workspace.AppInactive);
}

void TImageForm::SetCaptionActive(bool active) {
  captionActive_ = active;
  Cap->UpdateColors();
  // Only the caption's strip depends on the active state, so the rest of the frame is not
  // repainted.
  update(CaptionRect());
}

void TImageForm::paintEvent(QPaintEvent*) {
  // The caption component paints the bar.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TImageForm::resizeEvent(QResizeEvent*) {
  LayoutFrame();
  // A change of size or place is only flagged here for whoever reads the workspace; nothing is
  // rearranged at once.
  program_.workspace.LayoutChanged = true;
}

void TImageForm::moveEvent(QMoveEvent*) { program_.workspace.LayoutChanged = true; }

int TImageForm::SizingEdgesAt(QPoint at) const {
  if (IsMinimized() || IsMaximized()) return 0;
  const bool left = at.x() < kBorder, right = at.x() >= width() - kBorder;
  const bool top = at.y() < kBorder, bottom = at.y() >= height() - kBorder;
  // The corner zones below count only for a point on the border itself, so a press inside the
  // window never sizes it.
  if (!left && !right && !top && !bottom) return 0;
  // Near a corner the border sizes both ways.
  const bool nearLeft = at.x() < kCornerGrip, nearRight = at.x() >= width() - kCornerGrip;
  const bool nearTop = at.y() < kCornerGrip, nearBottom = at.y() >= height() - kCornerGrip;
  int edges = 0;
  // In a large window the point (10, 1) lies on the top border and within 16 pixels of the left
  // side, so it gives left and top together; (100, 1) gives top alone.
  if (left || ((top || bottom) && nearLeft)) edges |= kSizeLeft;
  if (right || ((top || bottom) && nearRight)) edges |= kSizeRight;
  if (top || ((left || right) && nearTop)) edges |= kSizeTop;
  if (bottom || ((left || right) && nearBottom)) edges |= kSizeBottom;
  return edges;
}

void TImageForm::ShowSizingCursor(int edges) {
  // Left with top and right with bottom lie on the same diagonal and share a cursor; the other two
  // corners use its mirror image.
  const bool diagonal = edges == (kSizeLeft | kSizeTop) || edges == (kSizeRight | kSizeBottom);
  const bool antiDiagonal = edges == (kSizeRight | kSizeTop) || edges == (kSizeLeft | kSizeBottom);
  if (diagonal)
    setCursor(Qt::SizeFDiagCursor);
  else if (antiDiagonal)
    setCursor(Qt::SizeBDiagCursor);
  else if (edges & (kSizeLeft | kSizeRight))
    setCursor(Qt::SizeHorCursor);
  else if (edges & (kSizeTop | kSizeBottom))
    setCursor(Qt::SizeVerCursor);
  else
    unsetCursor();
}

void TImageForm::mousePressEvent(QMouseEvent* event) {
  // A press with any button makes the window current and raises it; only the left button goes on
  // to drag, and not while maximized.
  FormActivate();
  raise();
  if (event->button() != Qt::LeftButton || IsMaximized()) return;
  const QPoint at = event->position().toPoint();
  dragFrom_ = geometry();
  // Kept in the parent's coordinates, which stand still while the window moves under the mouse.
  // Its own coordinates would shift with every step of the drag.
  dragPress_ = mapToParent(at);
  sizingEdges_ = SizingEdgesAt(at);
  if (sizingEdges_ != 0)
    drag_ = Drag::Resize;
  else if (CaptionRect().contains(at))
    drag_ = Drag::Move;
}

void TImageForm::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) {
    ShowSizingCursor(SizingEdgesAt(event->position().toPoint()));
    return;
  }
  const QPoint shift = mapToParent(event->position().toPoint()) - dragPress_;
  // Each step starts from the geometry at the press and not from the present one, so rounding or
  // snapping in one step does not add up in the next.
  QRect proposed = dragFrom_;
  if (drag_ == Drag::Move) {
    proposed.translate(shift);
    program_.units.Call<op::FrameMoving>(*this, proposed);
  } else {
    const int leastWidth = kFitMinWidth / 2, leastHeight = kCaptionHeight + kStatusHeight;
    // The limit holds the opposite edge still. QRect edges are inclusive, hence the + 1 and - 1:
    // with top 50 and bottom 149 the top stops at 150 - 38 = 112 and the bottom at 50 + 38 - 1 =
    // 87, both leaving a height of 38.
    if (sizingEdges_ & kSizeLeft)
      proposed.setLeft(std::min(dragFrom_.left() + shift.x(), dragFrom_.right() + 1 - leastWidth));
    if (sizingEdges_ & kSizeRight)
      proposed.setRight(std::max(dragFrom_.right() + shift.x(), dragFrom_.left() + leastWidth - 1));
    if (sizingEdges_ & kSizeTop)
      proposed.setTop(std::min(dragFrom_.top() + shift.y(), dragFrom_.bottom() + 1 - leastHeight));
    if (sizingEdges_ & kSizeBottom)
      proposed.setBottom(
          std::max(dragFrom_.bottom() + shift.y(), dragFrom_.top() + leastHeight - 1));
    program_.units.Call<op::FrameSizing>(*this, proposed);
  }
  // The geometry is set after the unit call has been given the proposed rectangle.
  setGeometry(proposed);
}

void TImageForm::mouseReleaseEvent(QMouseEvent*) { drag_ = Drag::None; }

void TImageForm::BringFrameToFront() {
  FormActivate();
  raise();
}

void TImageForm::FormActivate() {
  // Nothing to do for the window that is current already. Otherwise the host makes the change,
  // found by WindowIndex, so that index has to be up to date.
  if (program_.workspace.ImageForm == this || !program_.workspace.host) return;
  program_.workspace.host->ImageWindowChosen(WindowIndex);
}

void TImageForm::closeEvent(QCloseEvent* event) {
  // An operation may still be working on the document, so the close is refused without asking
  // about changes.
  if (program_.units.Call<op::OperationRunning>()) {
    event->ignore();
    return;
  }
  if (ConfirmSaveChanges() == 0) {
    event->accept();
  } else {
    // Called for a refusal by the user only, not for one caused by a running operation.
    CancelClose();
    event->ignore();
  }
}

int TImageForm::ConfirmSaveChanges() {
  // Returns 0 when the window may close and 1 when it must stay; an unchanged document asks
  // nothing.
  if (document_.changeCount == 0) return 0;
  bool cancelled = false;
  const QString text = QStringLiteral("%1 [%2] %3")
                           .arg(DocumentTitle(document_))
                           .arg(WindowIndex + 1)
                           .arg(Translate(QStringLiteral("Changed")));
  QMessageBox box(
      QMessageBox::Question, Translate(QStringLiteral("Warn")), text,
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
      program_.workspace.host ? program_.workspace.host->WorkspaceWidget()->window() : nullptr);
  switch (box.exec()) {
    case QMessageBox::Yes: {
      // Saving works on the current window and the active buffer, so this window stands in for
      // them during the call. Both are put back whatever the outcome, since the user may be
      // closing a window that is not current.
      ImageWindow* const formerForm = program_.workspace.ImageForm;
      UDBuffer* const formerBuffer = program_.workspace.ActiveBuffer;
      program_.workspace.ImageForm = this;
      program_.workspace.ActiveBuffer = &document_;
      program_.units.Call<op::SavePicture>();
      program_.workspace.ImageForm = formerForm;
      program_.workspace.ActiveBuffer = formerBuffer;
      // A save that failed or was abandoned leaves the changes, and the window with them.
      if (document_.changeCount != 0) cancelled = true;
      break;
    }
    case QMessageBox::No:
      // The changes are given up, so asking again before the window is gone finds nothing to save.
      document_.changeCount = 0;
      break;
    default:
      cancelled = true;
      break;
  }
  return cancelled ? 1 : 0;
}

void TImageForm::MaxSizeResize() {
  const QSize client = MaxSize->ClientSize();
  QPoint at = ShowBuf->pos();
  int rangeH = 0, rangeV = 0;
  // A negative difference means that the view is larger than the room. A view 300 wide in a client
  // of 400 is centred at x 50 with range 0; one 500 wide gets range 500 and keeps its scrolled
  // place, pulled back to 0 if it stood further right.
  const int dx = client.width() - ShowBuf->width(), dy = client.height() - ShowBuf->height();
  if (dy < 0) {
    rangeV = ShowBuf->height();
    if (at.y() > 0) at.setY(0);
  } else {
    at.setY(dy / 2);
  }
  if (dx < 0) {
    rangeH = ShowBuf->width();
    if (at.x() > 0) at.setX(0);
  } else {
    at.setX(dx / 2);
  }
  ShowBuf->move(at);
  MaxSize->SetRanges(rangeH, rangeV);
}

void TImageForm::MaxSizeScroll() {
  // Without clipping the visible area spans the whole picture, so scrolling does not change it.
  // Other windows do not own that area.
  if (!program_.settings.Clipping || program_.workspace.ImageForm != this) return;
  UpdateVisibleArea(program_);
  program_.units.Call<op::PreviewStale>();
}

void UpdateVisibleArea(Program& program) {
  UDBuffer& visible = Working(program).VisibleArea;
  // The area is shared by the program and describes the current window alone; with none, it is
  // freed so that it refers to no document.
  TImageForm* const form = CurrentImageForm(program.workspace);
  if (!form || !program.workspace.ActiveBuffer) {
    visible.Free();
    return;
  }
  if (program.settings.Clipping) {
    const QSize client = form->MaxSize->ClientSize();
    // The rectangle is worked out from the scroll position, the client size and the zoom, so this
    // has to run again after a change to any of them.
    visible.Alloc(*program.workspace.ActiveBuffer,
                  VisibleImageRect(form->MaxSize->HorzPosition(), form->MaxSize->VertPosition(),
                                   client.width(), client.height(), form->ZoomFactor),
                  true);
  } else {
    // The limits lie far beyond any picture, so nothing is cut off when clipping is off.
    visible.Alloc(*program.workspace.ActiveBuffer,
                  Rect(-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), false);
  }
}

void TImageForm::DockInto(QWidget* dock, QToolBar* bar) {
  bar->setParent(dock);
  bar->setOrientation(Qt::Vertical);
  dock->layout()->addWidget(bar);
  // Changing the parent hides a widget in Qt, so the bar has to be shown again.
  bar->show();
}

void TImageForm::DockToolbars(bool dockMain) {
  // Painting is held back until the bars have moved and the layout is done, so the steps between
  // do not flicker.
  setUpdatesEnabled(false);
  for (ImageWindow* window : program_.workspace.ImgForms) {
    auto* other = qobject_cast<TImageForm*>(window);
    if (!other || other == this) continue;
    // findChildren returns a list of its own, so bars can leave the dock during the loop. Each
    // keeps its side.
    for (QToolBar* bar : other->LeftDock->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
      DockInto(LeftDock, bar);
    for (QToolBar* bar : other->RightDock->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
      DockInto(RightDock, bar);
    // The other window's docks are now empty and shrink to 9 pixels, which gives its view the room
    // back.
    other->LayoutFrame();
  }
  if (dockMain && program_.workspace.host) {
    // Tool bars that float sit outside the main window's own areas.
    for (const bool palette : {false, true}) {
      QToolBar* const bar = program_.workspace.host->MainToolbar(palette);
      // A bar that rests in the main window's own areas stays there, and a hidden one is not
      // brought back.
      if (bar && bar->isVisible() && bar->isFloating())
        DockInto(palette ? RightDock : LeftDock, bar);
    }
  }
  LayoutFrame();
  setUpdatesEnabled(true);
}

void TImageForm::FloatDockedToolbars() {
  for (QToolBar* bar : LeftDock->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    ReturnToMainWindow(program_.workspace.host, bar, Qt::LeftToolBarArea);
  for (QToolBar* bar : RightDock->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    ReturnToMainWindow(program_.workspace.host, bar, Qt::RightToolBarArea);
}

void TImageForm::Maximize() {
  if (IsMaximized()) return;
  // Stored only when leaving the normal state, so going from minimized to maximized does not
  // overwrite the place Restore returns to.
  if (state_ == State::Normal) normalGeometry_ = geometry();
  state_ = State::Maximized;
  if (parentWidget()) setGeometry(parentWidget()->rect());
  LayoutFrame();
  UpdateCaption(2);
  DockToolbars(true);
  // Comes after the docking, because docked bars narrow the view and with it the part of the
  // picture that shows.
  if (program_.workspace.ImageForm == this) UpdateVisibleArea(program_);
}

void TImageForm::Restore() {
  if (state_ == State::Normal) return;
  state_ = State::Normal;
  program_.workspace.LayoutChanged = true;
  // The layout follows with the stored size, and docking with AlwaysDock comes after it and lays
  // the frame out once more.
  setGeometry(normalGeometry_);
  LayoutFrame();
  UpdateCaption(2);
  if (program_.settings.AlwaysDock) DockToolbars(true);
  if (program_.workspace.ImageForm == this) UpdateVisibleArea(program_);
}

void TImageForm::Minimize() {
  if (IsMinimized()) return;
  if (state_ == State::Normal) normalGeometry_ = geometry();
  state_ = State::Minimized;
  program_.workspace.LayoutChanged = true;
  // Counts the other minimized windows, so this one goes to their right: with two of them the slot
  // is 2 and the left edge lies 320 pixels in.
  int slot = 0;
  for (ImageWindow* window : program_.workspace.ImgForms)
    if (window != this && window->IsMinimized()) ++slot;
  const QRect work = parentWidget() ? parentWidget()->rect() : program_.workspace.WorkArea;
  // Borders and caption alone: 2 * 3 + 20 = 26 pixels, set against the bottom of the work area.
  const int height = 2 * kBorder + kCaptionHeight;
  setGeometry(work.left() + slot * kMinimizedWidth, work.bottom() + 1 - height, kMinimizedWidth,
              height);
  UpdateCaption(1);
  // The docks are hidden while minimized, so bars left in them would be out of reach.
  FloatDockedToolbars();
  LayoutFrame();
}

namespace {

// The width the main window's bars still to come into form's docks will take (when
// AlwaysDock docks them): floating bars and those another image window holds. A bar
// that stays where it is takes nothing from the image.
int RoomForBarsToDock(const Program& program, const TImageForm& form) {
  if (!program.settings.AlwaysDock || !program.workspace.host) return 0;
  int room = 0;
  for (const bool palette : {false, true}) {
    const QToolBar* const bar = program.workspace.host->MainToolbar(palette);
    if (!bar || bar->isHidden()) continue;
    // A docked bar's parent is the dock and the dock's parent is the image window, so the holder
    // is two levels up.
    const QWidget* holder = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
    const bool inOtherWindow = qobject_cast<const TImageForm*>(holder) && holder != &form;
    if (bar->isFloating() || inOtherWindow)
      room += std::max(bar->sizeHint().width() - kEmptyDockWidth, 0);
  }
  return room;
}

}  // namespace

void FitWindowToImage(Program& program, TImageForm& form) {
  UDBuffer& doc = form.Document();
  // An empty document counts as one pixel each way, so the zoom is never worked out from a size of
  // zero.
  const QSize image(std::max(doc.Width(), 1), std::max(doc.Height(), 1));
  const QSize frame = form.FrameExtent();
  const int extra = RoomForBarsToDock(program, form);
  const QRect work = form.parentWidget() ? form.parentWidget()->rect() : program.workspace.WorkArea;
  // The bars' room counts as frame, so that a window fitted to the work area stays in it.
  const QSize available = form.IsMaximized()
                              ? form.MaxSize->maximumViewportSize()
                              : FitAvailableSize(image, CurrentZoomFactor(program.workspace),
                                                 frame + QSize(extra, 0), form.pos(), work);
  const double requested = program.settings.FixZoom ? ZoomFactorAt(program.settings.FixZoomVal)
                                                    : FitZoom(image, available);
  // The window is sized by the factor that comes back from this call and not by the one requested.
  const double zoom = SetZoomFactor(program.workspace, program.units, requested);
  program.workspace.ZoomAnchorX = -1;
  if (!form.IsMaximized()) form.resize(FitWindowSize(image, zoom, available, frame, extra));
  // Applying the zoom works on the current window, so a fitted window in the background is left
  // out.
  if (&form == program.workspace.ImageForm) ApplyZoom(program);
}

void TImageForm::FitWindowToImage() { ::FitWindowToImage(program_, *this); }
