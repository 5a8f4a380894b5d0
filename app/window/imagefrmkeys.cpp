// The image windows' key map and the main window's keys and wheel.
#include "window/imagefrmkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "document/zoom.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagefrminput.h"
#include "window/imagefrmscroll.h"
#include "window/mainfrm.h"
#include "window/zoomcontrol.h"

namespace {

constexpr int kScrollStep = 16;

// Drops the keypad flag and other bits, so that the callers can compare the held keys with ==.
Qt::KeyboardModifiers Held(Qt::KeyboardModifiers modifiers) {
  return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

bool IsDigit(int key) { return key >= Qt::Key_0 && key <= Qt::Key_9; }

HotKey Action(KeyAction action, int a = 0, int b = 0) { return {action, a, b, Cmd{}}; }
// The b field carries textTakesIt to Act, which then leaves the key to a focused control or a tool
// that takes text.
HotKey Run(Cmd command, bool textTakesIt) {
  return {KeyAction::Command, 0, textTakesIt ? 1 : 0, command};
}

}  // namespace

// Works from its arguments alone and changes nothing; the first matching rule wins. A key without
// a rule gives KeyAction::None, which HotKeys still offers to the tool and the colours.
HotKey ClassifyKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held = Held(modifiers);
  const bool keypad = modifiers & Qt::KeypadModifier;
  constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
  constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier, kCtrl = Qt::ControlModifier,
                                  kAlt = Qt::AltModifier;
  // Windows count from 1 and the 0 key stands for the tenth: Alt+3 gives 3, Alt+0 gives 10. Keypad
  // digits with Alt are left out.
  if (held == kAlt && !keypad && IsDigit(key))
    return Action(KeyAction::ChooseWindow, key == Qt::Key_0 ? 10 : key - Qt::Key_0);
  if (held == kAlt && key == Qt::Key_F4) return Action(KeyAction::CloseProgram);
  if (key == Qt::Key_Alt) return Action(KeyAction::Swallow);
  if (held == kNone && (key == Qt::Key_F1 || key == Qt::Key_Escape))
    return Action(KeyAction::ToolKey);
  if (held == kNone && (key == Qt::Key_Return || key == Qt::Key_Enter))
    return Action(KeyAction::ClearFocus);
  // Shift doubles the step: keypad plus gives 1, Shift with keypad minus gives -2. Plus and minus
  // of the main keyboard do not zoom.
  if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus) &&
      (held == kNone || held == kShift)) {
    const int steps = held == kShift ? 2 : 1;
    return Action(KeyAction::Zoom, key == Qt::Key_Plus ? steps : -steps);
  }
  // The keypad flag is not part of held, so the keypad's arrows, Home and End scroll like the
  // separate ones.
  if (held == kNone) {
    switch (key) {
      case Qt::Key_Z:
        return Action(KeyAction::ToggleFit);
      case Qt::Key_Left:
        return Action(KeyAction::Scroll, 0, -kScrollStep);
      case Qt::Key_Right:
        return Action(KeyAction::Scroll, 0, kScrollStep);
      case Qt::Key_Up:
        return Action(KeyAction::Scroll, 1, -kScrollStep);
      case Qt::Key_Down:
        return Action(KeyAction::Scroll, 1, kScrollStep);
      case Qt::Key_Home:
        return Action(KeyAction::ScrollTo, 0, 0);
      case Qt::Key_End:
        return Action(KeyAction::ScrollTo, 0, 1);
      case Qt::Key_PageUp:
        return Action(KeyAction::ScrollTo, 1, 0);
      case Qt::Key_PageDown:
        return Action(KeyAction::ScrollTo, 1, 1);
      case Qt::Key_Clear:
      case Qt::Key_Period:
        return Action(KeyAction::NoEffect);
      // The code is the same for both 5 keys; the keypad one counts as a navigation key without
      // effect, the other has no entry.
      case Qt::Key_5:
        return keypad ? Action(KeyAction::NoEffect) : HotKey{};
      default:
        break;
    }
  }
  if (held == kShift) {
    switch (key) {
      case Qt::Key_Delete:
        return Run(Cmd::Cut1, true);
      case Qt::Key_Insert:
        return Run(Cmd::Paste1, true);
      default:
        break;
    }
  }
  if (held == kCtrl) {
    switch (key) {
      case Qt::Key_Z:
        return Run(Cmd::Undo1, false);
      case Qt::Key_C:
      case Qt::Key_Insert:
        return Run(Cmd::Copy1, true);
      case Qt::Key_X:
        return Run(Cmd::Cut1, true);
      case Qt::Key_V:
        return Run(Cmd::Paste1, true);
      case Qt::Key_Delete:
        return Run(Cmd::Delete1, true);
      case Qt::Key_L:
        return Action(KeyAction::ToggleClipping);
      case Qt::Key_T:
        return Action(KeyAction::ToggleAntiAlias);
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_PageDown:
        return Action(KeyAction::NoEffect);
      default:
        break;
    }
  }
  return {};
}

// The bits of tag add up, and one that matches is enough. A control without a Tag property reads
// as 0 and keeps no key.
bool ControlKeepsKey(int tag, int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held = Held(modifiers);
  if ((tag & kKeepsAllKeys) && held != (Qt::ControlModifier | Qt::AltModifier)) return true;
  // Held modifiers do not matter here, so Ctrl+5 is kept too. Alt with a main-row digit never gets
  // this far, since HotKeys chooses the window first.
  if ((tag & kKeepsDigits) &&
      (IsDigit(key) || key == Qt::Key_Period ||
       ((modifiers & Qt::KeypadModifier) && (key == Qt::Key_Plus || key == Qt::Key_Minus))))
    return true;
  // With a modifier these keys go on to the map, as Shift+Delete does; Act then leaves the command
  // alone because a control has the focus.
  if ((tag & kKeepsEditKeys) && held == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Backspace:
      case Qt::Key_Clear:
      case Qt::Key_Delete:
        return true;
      default:
        break;
    }
  }
  return false;
}

// The main window owns this object as its parent. The object name is what InstallImageKeys
// searches for, so both must stay the same.
ImageKeys::ImageKeys(Program& program, QWidget& mainWindow)
    : QObject(&mainWindow), program_(program), main_(mainWindow) {
  setObjectName(QStringLiteral("ImageKeys"));
  qApp->installEventFilter(this);
}

// A second call returns the existing object; a second filter on the application would handle each
// key twice.
ImageKeys& InstallImageKeys(Program& program, QWidget& mainWindow) {
  if (auto* keys =
          mainWindow.findChild<ImageKeys*>(QStringLiteral("ImageKeys"), Qt::FindDirectChildrenOnly))
    return *keys;
  return *new ImageKeys(program, mainWindow);
}

// Null also stands for focus in another top-level window, on the main window itself or inside the
// workspace.
QWidget* ImageKeys::FocusedControl() const {
  QWidget* const focus = QApplication::focusWidget();
  if (!focus || focus == &main_ || focus->window() != &main_) return nullptr;
  // Inside the workspace the focus belongs to an image window, not to the bars.
  const QWidget* const workspace =
      program_.workspace.host ? program_.workspace.host->WorkspaceWidget() : nullptr;
  if (workspace && (focus == workspace || workspace->isAncestorOf(focus))) return nullptr;
  return focus;
}

// Returning true stops the event, false lets it go on to its widget. Without a current image
// window the map is off, and keys in other top-level windows are left alone.
bool ImageKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::Wheel) return false;
  auto* const widget = qobject_cast<QWidget*>(watched);
  TImageForm* const form = CurrentImageForm(program_.workspace);
  if (!widget || !form || widget->window() != &main_) return false;
  if (type == QEvent::Wheel) {
    // Turns that no control used end at the main window: they scroll the current image.
    if (widget != &main_) return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    WheelScroll(*form, wheel->angleDelta().y(), wheel->modifiers() & Qt::ControlModifier);
    event->accept();
    return true;
  }
  // A key is seen once, where it arrives: at the focused widget, or without one at the
  // main window; a key passed on to the parents is not seen again.
  QWidget* const focus = QApplication::focusWidget();
  if (focus ? widget != focus : widget != &main_) return false;
  // Releases are reported to the tool but never used up, so the focused widget still gets them.
  if (type == QEvent::KeyRelease) {
    FormKeyUp();
    return false;
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  return HotKeys(*form, key->key(), key->modifiers());
}

void ImageKeys::FormKeyUp() { program_.units.Call<op::ToolKeyUp>(); }

// The order decides who gets a key: window choice, then the focused control, the current tool, the
// colours and last the map's own action. An early return keeps the key from those after it.
bool ImageKeys::HotKeys(TImageForm& form, int key, Qt::KeyboardModifiers modifiers) {
  const HotKey hotKey = ClassifyKey(key, modifiers);
  if (hotKey.action == KeyAction::ChooseWindow) {
    // Alt+0 comes as 10 and gives index 9, which needs ten open windows. A number without a window
    // is used up all the same.
    const int index = hotKey.a - 1;
    if (index < program_.workspace.ImgForms.size() &&
        program_.workspace.ImgForms[index] != program_.workspace.ImageForm &&
        program_.workspace.host)
      program_.workspace.host->ActivateImageWindow(index);
    return true;
  }
  QWidget* const control = FocusedControl();
  if (control && ControlKeepsKey(control->property("Tag").toInt(), key, modifiers)) return false;
  // With a control focused, Esc only gives up that focus; the tool does not see it.
  if (hotKey.action == KeyAction::ToolKey && key == Qt::Key_Escape && control) {
    control->clearFocus();
    return true;
  }
  // The tool is offered the key whatever the map says. Its use of the key keeps it from the
  // colours, but the map's action below still runs.
  const bool toolUsed = program_.units.Call<op::ToolKeyDown>(key, static_cast<int>(modifiers));
  if (!toolUsed && program_.units.Call<op::ColourKeyDown>(key, static_cast<int>(modifiers)))
    return true;
  switch (hotKey.action) {
    case KeyAction::CloseProgram:
      // Queued, so that the main window closes from the event loop and not inside the filter
      // handling this key.
      QMetaObject::invokeMethod(&main_, &QWidget::close, Qt::QueuedConnection);
      return true;
    case KeyAction::Swallow:
      return true;
    case KeyAction::ToolKey:
      return toolUsed;
    case KeyAction::ClearFocus:
      if (control) control->clearFocus();
      return false;
    default:
      // The map's action does not use the key up; it goes on to the focused widget.
      Act(form, hotKey);
      return false;
  }
}

void ImageKeys::Act(TImageForm& form, const HotKey& hotKey) {
  TEventScrollBox& box = *form.MaxSize;
  const int width = form.Document().Width(), height = form.Document().Height();
  switch (hotKey.action) {
    case KeyAction::Zoom: {
      const int position = ZoomPosition(program_.workspace);
      // At either end of the zoom range the clamped position equals the present one, and nothing
      // is redrawn.
      const int wanted = std::clamp(position + hotKey.a, kMinZoomPos, kMaxZoomPos);
      if (wanted == position) return;
      // ApplyZoom reads the position back from the workspace, so it must be set first.
      SetZoomPosition(program_.workspace, wanted);
      RescaleSelectionOutline(program_.workspace, program_.units);
      ApplyZoom(program_);
      return;
    }
    case KeyAction::ToggleFit:
      ToggleFitZoom(form);
      return;
    case KeyAction::Scroll:
    case KeyAction::ScrollTo: {
      // Indexed by the key's a: 0 is horizontal, 1 vertical. The other direction keeps its
      // position.
      int at[2] = {box.HorzPosition(), box.VertPosition()};
      // The image's size in view pixels. End asks for all of it and relies on the bar to clamp:
      // with a range of 2000 over a client of 400 it stops at 1600.
      const int extent =
          static_cast<int>(std::trunc(form.ZoomFactor * (hotKey.a == 0 ? width : height)));
      at[hotKey.a] =
          hotKey.action == KeyAction::Scroll ? at[hotKey.a] + hotKey.b : hotKey.b * extent;
      box.SetPositions(at[0], at[1]);
      form.MaxSizeScroll();
      return;
    }
    case KeyAction::Command:
      // Ctrl+C in a focused control runs no image command, and HotKeys returns false so that the
      // control gets the key. Undo has b at 0 and runs regardless.
      if (hotKey.b == 1 && (FocusedControl() || program_.units.Call<op::ToolTakesText>())) return;
      program_.units.RunCommand(hotKey.command);
      return;
    case KeyAction::ToggleClipping:
      program_.settings.Clipping = !program_.settings.Clipping;
      UpdateVisibleArea(program_);
      return;
    case KeyAction::ToggleAntiAlias:
      AntiAliasBtnClick(program_);
      return;
    default:
      return;
  }
}

void ImageKeys::ToggleFitZoom(TImageForm& form) {
  const UDBuffer& doc = form.Document();
  // An empty image would divide by zero below.
  if (doc.Width() <= 0 || doc.Height() <= 0) return;
  // Measured on the whole box, not its viewport, as a fitted image needs no scroll bars. A box of
  // 800 x 600 and an image of 1600 x 900 give 0.5 and 0.67; the smaller, 0.5, fits both ways.
  const double fitX = static_cast<double>(form.MaxSize->width()) / doc.Width();
  const double fitY = static_cast<double>(form.MaxSize->height()) / doc.Height();
  const double fit = std::min(fitX, fitY);
  const double zoom = CurrentZoomFactor(program_.workspace);
  if (zoom > fit) {
    ZoomBeforeFit = zoom;
    SetZoomFactor(program_.workspace, program_.units, fit);
    // A remembered 0 means that no zoom was left for a fit yet, and the key does nothing. The
    // value belongs to the map, so all image windows share it.
    ApplyZoom(program_);
  } else if (ZoomBeforeFit != 0) {
    SetZoomFactor(program_.workspace, program_.units, ZoomBeforeFit);
    ApplyZoom(program_);
  }
}
