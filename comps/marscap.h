// TMarsCaption: the gradient title bar a form paints for itself (bands between two
// colours, the icon, the application name, its own system buttons and system menu), and
// TMarsCaptionSystemButton, one of those buttons.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>

#include "comps/marscaplayout.h"

class QMenu;
class QMouseEvent;
class QPainter;
class QWidget;
class TMarsCaption;

// Not a widget: it draws itself into the form's caption and receives the presses, moves
// and releases the caption forwards to it, in the form's coordinates.
class TMarsCaptionSystemButton {
 public:
  TMarsCaptionSystemButton(TMarsCaption& owner, TMarsCaptionSystemButtonKind kind);

  TMarsCaptionSystemButtonKind Kind() const { return kind_; }
  void SetKind(TMarsCaptionSystemButtonKind kind);
  void Place(const CaptionButtonPlace& place) { place_ = place; }
  const CaptionButtonPlace& Placement() const { return place_; }
  bool Visible() const { return place_.visible; }
  bool Enabled() const { return place_.enabled; }
  bool Pressed() const { return pressed_; }
  bool Tracking() const { return tracking_; }
  QRect HitRect() const { return ButtonHitRect(kind_, place_); }

  void Draw(QPainter& painter) const;
  void Paint();
  void MouseDown(Qt::MouseButton button);
  void MouseMove(QPoint at);
  void MouseUp(Qt::MouseButton button, QPoint at);
  void SystemButtonClick();

 private:
  TMarsCaption& owner_;
  TMarsCaptionSystemButtonKind kind_;
  CaptionButtonPlace place_;
  bool pressed_ = false, tracking_ = false;
};

// Held by a form (its owner and parent); watches the form's events to paint the bar and
// handle the mouse in it. Presses in the title that would drag the window go on to the
// form when it is a frame inside another widget; a top-level form is moved by the
// window system. What the window state means and how a system command is carried out is
// up to the form: the defaults act on a top-level window.
class TMarsCaption : public QObject {
  Q_OBJECT

 public:
  // Throws std::invalid_argument when owner is not a widget.
  explicit TMarsCaption(QObject* owner);
  ~TMarsCaption() override;

  QColor ActiveBeginColor() const { return activeBegin_; }
  QColor ActiveEndColor() const { return activeEnd_; }
  QColor InactiveBeginColor() const { return inactiveBegin_; }
  QColor InactiveEndColor() const { return inactiveEnd_; }
  QColor ActiveFontColor() const { return activeFont_; }
  QColor InactiveFontColor() const { return inactiveFont_; }
  void SetActiveBeginColor(const QColor& c) { Store(activeBegin_, c); }
  void SetActiveEndColor(const QColor& c) { Store(activeEnd_, c); }
  void SetInactiveBeginColor(const QColor& c) { Store(inactiveBegin_, c); }
  void SetInactiveEndColor(const QColor& c) { Store(inactiveEnd_, c); }
  void SetActiveFontColor(const QColor& c) { Store(activeFont_, c); }
  void SetInactiveFontColor(const QColor& c) { Store(inactiveFont_, c); }
  QString ApplicationName() const { return applicationName_; }
  void SetApplicationName(const QString& name) { Store(applicationName_, name); }
  QFont ApplicationNameFont() const { return applicationNameFont_; }
  void SetApplicationNameFont(const QFont& font);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize) { Store(autoSize_, autoSize); }
  int NumColors() const { return numColors_; }
  void SetNumColors(int n) { Store(numColors_, n); }
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style) { Store(borderStyle_, style); }
  uint8_t BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(uint8_t icons) { Store(borderIcons_, icons); }
  const CaptionMetrics& Metrics() const { return metrics_; }
  void SetMetrics(const CaptionMetrics& metrics);

  // The form's own title: kept, never drawn.
  QString CaptionText() const { return captionText_; }
  QWidget* Form() const { return form_; }
  const CaptionLayout& Layout() const { return layout_; }
  TMarsCaptionSystemButton& Button(TMarsCaptionSystemButtonKind kind) { return *buttons_[kind]; }

  void CalculateCaption();
  void Paint(QPainter& painter, bool active);
  void Repaint();
  // The system menu with its items enabled for the window's state; the caller owns it.
  std::unique_ptr<QMenu> MarsGetMenu();

  virtual void BringToFront();  // a press in the bar
  virtual bool WindowIsActive() const;
  virtual bool IsIconic() const;
  virtual bool IsZoomed() const;
  virtual void SystemCommand(SysCommand command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <typename T>
  void Store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Repaint();
  }
  void PaintBackGround(QPainter& painter, bool active) const;
  void PaintMenuIcon(QPainter& painter) const;
  void PaintTitle(QPainter& painter, bool active) const;
  TMarsCaptionSystemButton* ButtonAt(QPoint at) const;
  bool MousePress(QMouseEvent& event);
  bool MouseRelease(QMouseEvent& event);
  bool MouseDoubleClick(QMouseEvent& event);
  void TrackSystemMenu(QPoint screenPos);

  QWidget* form_;
  QColor activeBegin_{0, 0, 0x80}, activeEnd_{0, 0, 0xFF}, activeFont_{0xFF, 0xFF, 0xFF};
  QColor inactiveBegin_{0x80, 0x80, 0x80}, inactiveEnd_{0xC0, 0xC0, 0xC0},
      inactiveFont_{0xC0, 0xC0, 0xC0};
  QString applicationName_, captionText_;
  QFont applicationNameFont_;
  bool autoSize_ = false;
  int numColors_ = 64;
  TFormBorderStyle borderStyle_ = bsSizeable;
  uint8_t borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  CaptionMetrics metrics_;
  CaptionLayout layout_;
  std::array<std::unique_ptr<TMarsCaptionSystemButton>, 4> buttons_;
  TMarsCaptionSystemButton* tracked_ = nullptr;  // the button a left press went to
  bool menuArmed_ = false;                       // a right press in the bar awaits its release
  bool menuOpen_ = false;
  QElapsedTimer menuTime_;  // since the system menu opened from the icon; invalid = none
};
