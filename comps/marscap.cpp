/*
 * Draws a title bar inside a widget and makes it behave like a window's own, by filtering the
 * widget's events. Painting, presses and double clicks first recompute the layout from the form's
 * size and state and hand each button its place, so hit tests match what is drawn. A press on a
 * button makes it the tracked one, which then receives moves and the release until the left button
 * goes up. Buttons, the system menu and double clicks all end in SystemCommand, the one place that
 * acts on the form.
 */
#include "comps/marscap.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWhatsThis>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <qdrawutil.h>
#include <stdexcept>
#include <utility>

namespace {

// Both painting and hit testing walk the buttons in this order, so where two overlap the earlier
// one takes the click.
constexpr TMarsCaptionSystemButtonKind kHitOrder[] = {sbClose, sbMaximize, sbMinimize, sbHelp};

}  // namespace

TMarsCaptionSystemButton::TMarsCaptionSystemButton(TMarsCaption& owner,
                                                   TMarsCaptionSystemButtonKind kind)
    : owner_(owner), kind_(kind) {}

void TMarsCaptionSystemButton::SetKind(TMarsCaptionSystemButtonKind kind) {
  if (kind_ == kind) return;
  kind_ = kind;
  Paint();
}

void TMarsCaptionSystemButton::Draw(QPainter& painter) const {
  const QRect face(place_.DLeft, place_.DTop, place_.DWidth, place_.DHeight);
  const QPalette& palette = owner_.Form()->palette();
  qDrawWinButton(&painter, face, palette, pressed_, &palette.brush(QPalette::Button));
  QStyle::StandardPixmap glyph = QStyle::SP_TitleBarCloseButton;
  switch (kind_) {
    case sbClose:
      break;
    case sbMinimize:
      glyph = owner_.IsIconic() ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMinButton;
      break;
    case sbMaximize:
      glyph = owner_.IsZoomed() ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton;
      break;
    case sbHelp:
      glyph = QStyle::SP_TitleBarContextHelpButton;
      break;
  }
  // Leaves 2 pixels around the glyph on the shorter side, and at least 1 pixel of glyph on a tiny
  // button: a 16 x 14 face gives a side of 10.
  const int side = std::max(1, std::min(face.width(), face.height()) - 4);
  QRect target(0, 0, side, side);
  target.moveCenter(face.center() + (pressed_ ? QPoint(1, 1) : QPoint()));
  owner_.Form()->style()->standardIcon(glyph).paint(
      &painter, target, Qt::AlignCenter, place_.enabled ? QIcon::Normal : QIcon::Disabled);
}

// Only schedules a repaint of the button's rectangle; the drawing itself comes later through the
// form's paint event and Draw.
void TMarsCaptionSystemButton::Paint() {
  owner_.Form()->update(place_.DLeft, place_.DTop, place_.DWidth, place_.DHeight);
}

void TMarsCaptionSystemButton::MouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton || !place_.enabled) return;
  // tracking_ lasts from the press to the release, while pressed_ follows whether the pointer is
  // over the button. A disabled button starts neither.
  pressed_ = tracking_ = true;
  Paint();
}

void TMarsCaptionSystemButton::MouseMove(QPoint at) {
  if (!tracking_) return;
  const bool inside = HitRect().contains(at);
  // Repaints only when the pointer crosses the button's edge, not on every move.
  if (inside == pressed_) return;
  pressed_ = inside;
  Paint();
}

// The click counts only if the release is over the button, so dragging off it cancels. The state
// is reset before the command runs, so whatever the command sets off finds the button already up.
void TMarsCaptionSystemButton::MouseUp(Qt::MouseButton button, QPoint at) {
  if (button != Qt::LeftButton || !tracking_) return;
  pressed_ = tracking_ = false;
  Paint();
  if (HitRect().contains(at)) SystemButtonClick();
}

// Minimize and maximize turn into Restore when the form is already in that state, matching the
// glyph that Draw picks.
void TMarsCaptionSystemButton::SystemButtonClick() {
  switch (kind_) {
    case sbClose:
      owner_.SystemCommand(SysCommand::Close);
      break;
    case sbMinimize:
      owner_.SystemCommand(owner_.IsIconic() ? SysCommand::Restore : SysCommand::Minimize);
      break;
    case sbMaximize:
      owner_.SystemCommand(owner_.IsZoomed() ? SysCommand::Restore : SysCommand::Maximize);
      break;
    case sbHelp:
      owner_.SystemCommand(SysCommand::ContextHelp);
      break;
  }
}

TMarsCaption::TMarsCaption(QObject* owner) : QObject(owner), form_(qobject_cast<QWidget*>(owner)) {
  // The cast gives null for an owner that is no widget; everything below relies on form_ being
  // set.
  if (!form_) throw std::invalid_argument("The MarsCaption's owner must be a Form!");
  for (TMarsCaptionSystemButtonKind kind : {sbClose, sbMinimize, sbMaximize, sbHelp})
    buttons_[kind] = std::make_unique<TMarsCaptionSystemButton>(*this, kind);
  captionText_ = form_->windowTitle();
  applicationNameFont_ = form_->font();
  applicationNameFont_.setBold(true);
  applicationNameFont_.setItalic(false);
  applicationNameFont_.setUnderline(false);
  applicationNameFont_.setStrikeOut(false);
  // The filter goes in after all the buttons exist, since the event handlers and CalculateCaption
  // use every entry of buttons_ without a null check.
  form_->installEventFilter(this);
  CalculateCaption();
  Repaint();
}

TMarsCaption::~TMarsCaption() { form_->removeEventFilter(this); }

void TMarsCaption::SetApplicationNameFont(const QFont& font) {
  applicationNameFont_ = font;
  Repaint();
}

void TMarsCaption::SetMetrics(const CaptionMetrics& metrics) {
  metrics_ = metrics;
  // No new layout is needed here, because Paint computes it with the new metrics before drawing.
  Repaint();
}

// Refreshes layout_ and copies each button's place out of it. Code that tests points against
// layout_ or calls ButtonAt depends on this having run for the current size.
void TMarsCaption::CalculateCaption() {
  layout_ = ::CalculateCaption(form_->size(), borderStyle_, borderIcons_, IsIconic(), metrics_);
  for (auto& button : buttons_) button->Place(layout_.button[button->Kind()]);
}

void TMarsCaption::Repaint() { form_->update(); }

void TMarsCaption::BringToFront() {
  form_->raise();
  form_->activateWindow();
}

bool TMarsCaption::WindowIsActive() const { return form_->isActiveWindow(); }
bool TMarsCaption::IsIconic() const { return form_->isMinimized(); }
bool TMarsCaption::IsZoomed() const { return form_->isMaximized(); }

void TMarsCaption::SystemCommand(SysCommand command) {
  // Move and Size need a native window handle. For a form embedded in another widget, or one
  // without a handle yet, window is null and both commands do nothing.
  QWindow* window = form_->isWindow() ? form_->windowHandle() : nullptr;
  switch (command) {
    case SysCommand::Close:
      form_->close();
      break;
    case SysCommand::Minimize:
      form_->showMinimized();
      break;
    case SysCommand::Maximize:
      form_->showMaximized();
      break;
    case SysCommand::Restore:
      form_->showNormal();
      break;
    case SysCommand::ContextHelp:
      QWhatsThis::enterWhatsThisMode();
      break;
    case SysCommand::Move:
      if (window) window->startSystemMove();
      break;
    case SysCommand::Size:
      if (window) window->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
      break;
  }
}

// Paints back to front, the background first, since each later step draws over it. The clip keeps
// long text and icons inside the caption, and save and restore give the painter back unchanged.
void TMarsCaption::Paint(QPainter& painter, bool active) {
  CalculateCaption();
  if (layout_.caption.isEmpty()) return;
  painter.save();
  painter.setClipRect(layout_.caption);
  PaintBackGround(painter, active);
  PaintMenuIcon(painter);
  PaintTitle(painter, active);
  for (TMarsCaptionSystemButtonKind kind : kHitOrder)
    if (buttons_[kind]->Visible()) buttons_[kind]->Draw(painter);
  painter.restore();
}

void TMarsCaption::PaintBackGround(QPainter& painter, bool active) const {
  const QRect& bar = layout_.caption;
  for (const GradientBand& band :
       GradientBands(bar.width(), numColors_, active ? activeBegin_ : inactiveBegin_,
                     active ? activeEnd_ : inactiveEnd_))
    painter.fillRect(bar.left() + band.x0, bar.top(), band.x1 - band.x0, bar.height(),
                     QColor::fromRgb(band.color));
}

void TMarsCaption::PaintMenuIcon(QPainter& painter) const {
  const QRect& cell = layout_.icon;
  if (cell.isEmpty()) return;
  QIcon icon = form_->windowIcon();  // falls back to the application's icon
  if (icon.isNull()) icon = form_->style()->standardIcon(QStyle::SP_TitleBarMenuButton);
  icon.paint(&painter, QRect(cell.left() + 2, cell.top() + 1, cell.width() - 2, cell.height() - 2));
}

void TMarsCaption::PaintTitle(QPainter& painter, bool active) const {
  if (applicationName_.isEmpty()) return;
  const QRect& title = layout_.title;
  QFont font = applicationNameFont_;
  // With autoSize_ the font's height follows the title's: 18 pixels high gives a 13-pixel font.
  // The floor of 1 is there because Qt rejects a pixel size of zero or less.
  if (autoSize_) font.setPixelSize(std::max(1, title.height() - 5));
  painter.setFont(font);
  painter.setPen(active ? activeFont_ : inactiveFont_);
  painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(applicationName_, Qt::ElideRight,
                                                    std::max(0, title.width())));
}

std::unique_ptr<QMenu> TMarsCaption::MarsGetMenu() {
  CalculateCaption();
  // A command is offered only if its button is both visible and enabled, so the menu cannot do
  // what the buttons refuse.
  const auto usable = [this](TMarsCaptionSystemButtonKind kind) {
    return buttons_[kind]->Visible() && buttons_[kind]->Enabled();
  };
  const SystemMenuState state =
      SystemMenuItems(IsZoomed(), IsIconic(), usable(sbMinimize), usable(sbMaximize));
  auto menu = std::make_unique<QMenu>(form_);
  const auto add = [&](const char* text, SysCommand command, bool enabled) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    // The command travels as the action's data, and TrackSystemMenu casts it back to run the
    // chosen item.
    action->setData(static_cast<int>(command));
    action->setEnabled(enabled);
    if (command == state.defaultItem) menu->setDefaultAction(action);
  };
  add("&Restore", SysCommand::Restore, state.restore);
  add("&Move", SysCommand::Move, state.move);
  add("&Size", SysCommand::Size, state.size);
  add("Mi&nimize", SysCommand::Minimize, state.minimize);
  add("Ma&ximize", SysCommand::Maximize, state.maximize);
  menu->addSeparator();
  add("&Close", SysCommand::Close, true);
  return menu;
}

void TMarsCaption::TrackSystemMenu(QPoint screenPos) {
  std::unique_ptr<QMenu> menu = MarsGetMenu();
  QPointer<TMarsCaption> alive(this);
  // exec() runs its own event loop, so the filter can receive mouse events before it returns; the
  // flag lets MousePress recognise them.
  menuOpen_ = true;
  QAction* chosen = menu->exec(screenPos);
  if (!alive) return;
  menuOpen_ = false;
  // A menu dismissed without a choice gives null, and nothing happens.
  if (chosen) SystemCommand(static_cast<SysCommand>(chosen->data().toInt()));
}

// Hidden buttons are passed over, but disabled ones are still returned, so a press on one is
// swallowed instead of dragging the window.
TMarsCaptionSystemButton* TMarsCaption::ButtonAt(QPoint at) const {
  for (TMarsCaptionSystemButtonKind kind : kHitOrder)
    if (buttons_[kind]->Visible() && buttons_[kind]->HitRect().contains(at))
      return buttons_[kind].get();
  return nullptr;
}

// Returning true keeps an event from the form; false lets the form handle it too.
bool TMarsCaption::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_) return false;
  switch (event->type()) {
    case QEvent::Paint: {
      // The filter runs before the form's own paint handler, so the caption lies beneath anything
      // the form then paints there. The painter ends with this block, before that handler opens
      // its own.
      QPainter painter(form_);
      Paint(painter, WindowIsActive());
      return false;
    }
    case QEvent::WindowTitleChange:
      captionText_ = form_->windowTitle();
      Repaint();
      return false;
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
      Repaint();
      return false;
    case QEvent::MouseButtonPress:
      return MousePress(static_cast<QMouseEvent&>(*event));
    case QEvent::MouseMove:
      // Moves are taken from the form only while a button is held.
      if (!tracked_) return false;
      tracked_->MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseButtonRelease:
      return MouseRelease(static_cast<QMouseEvent&>(*event));
    case QEvent::MouseButtonDblClick:
      return MouseDoubleClick(static_cast<QMouseEvent&>(*event));
    default:
      return false;
  }
}

bool TMarsCaption::MousePress(QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  CalculateCaption();
  if (!layout_.caption.contains(at)) return false;
  BringToFront();
  if (TMarsCaptionSystemButton* button = ButtonAt(at)) {
    button->MouseDown(event.button());
    // MouseDown ignores a disabled button or a mouse button other than the left, so Tracking()
    // tells whether there is a release to wait for.
    if (button->Tracking()) tracked_ = button;
    return true;
  }
  if (event.button() == Qt::RightButton) {
    // A right press only arms the menu, and MouseRelease opens it. Presses from the button area's
    // left edge onwards do not arm it.
    if (at.x() < layout_.buttons.left()) menuArmed_ = true;
    return true;
  }
  if (event.button() != Qt::LeftButton) return false;
  if (layout_.icon.contains(at)) {
    // The press that closed the menu must not open it again.
    if (menuOpen_) return true;
    // Started before the menu opens, because TrackSystemMenu returns only after it has closed, and
    // MouseRelease measures from this press.
    menuTime_.start();
    TrackSystemMenu(
        form_->mapToGlobal(QPoint(layout_.caption.left(), layout_.caption.bottom() + 1)));
    return true;
  }
  if (IsZoomed()) return true;           // a maximised window stays where it is
  if (!form_->isWindow()) return false;  // a frame drags itself
  if (QWindow* window = form_->windowHandle()) window->startSystemMove();
  return true;
}

bool TMarsCaption::MouseRelease(QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  if (tracked_) {
    // While a button is held, releases of other mouse buttons are swallowed and do not end the
    // tracking.
    if (event.button() != Qt::LeftButton) return true;
    // tracked_ is cleared before MouseUp, which may run a command, so no later event reaches the
    // old button.
    TMarsCaptionSystemButton* button = std::exchange(tracked_, nullptr);
    button->MouseUp(Qt::LeftButton, at);
    return true;
  }
  const bool inCaption = layout_.caption.contains(at);
  if (event.button() == Qt::RightButton) {
    // Disarmed even when the release falls outside the caption, so an abandoned right press cannot
    // open the menu later.
    const bool armed = std::exchange(menuArmed_, false);
    if (!inCaption) return false;
    if (armed && !ButtonAt(at)) TrackSystemMenu(event.globalPosition().toPoint());
    return true;
  }
  if (event.button() == Qt::LeftButton && inCaption && menuTime_.isValid()) {
    // A second click on the icon soon after the one that opened the menu closes the window.
    const bool quick = menuTime_.elapsed() <= QApplication::doubleClickInterval();
    // Cleared whether or not the click was quick, so one press on the icon is measured against one
    // release at most.
    menuTime_.invalidate();
    if (quick) {
      SystemCommand(SysCommand::Close);
      return true;
    }
  }
  return false;
}

bool TMarsCaption::MouseDoubleClick(QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  CalculateCaption();
  if (!layout_.caption.contains(at)) return false;
  if (ButtonAt(at)) return MousePress(event);  // a quick second press on a button presses it again
  // Double clicks on the icon or in gaps are swallowed without effect; only the title area changes
  // the window's state.
  if (event.button() != Qt::LeftButton || !layout_.title.contains(at)) return true;
  const TMarsCaptionSystemButton& maximize = *buttons_[sbMaximize];
  // A minimised form is restored whatever its buttons allow; otherwise the double click obeys the
  // maximize button and does nothing when that is hidden or disabled.
  if (IsIconic())
    SystemCommand(SysCommand::Restore);
  else if (maximize.Visible() && maximize.Enabled())
    SystemCommand(IsZoomed() ? SysCommand::Restore : SysCommand::Maximize);
  return true;
}
