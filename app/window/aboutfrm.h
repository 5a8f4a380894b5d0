// TAboutPanel: the borderless picture window that is both the splash screen during the
// start and the Help > About window; a small area of the picture links to the home page.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <future>

class QLabel;
class TMainForm;

class TAboutPanel : public QWidget {
  Q_OBJECT

 public:
  // The link area of Image1, x 314..437 and y 4..17.
  static inline const QRect kLinkArea{QPoint(314, 4), QPoint(437, 17)};

  // The panel centred on the screen; it deletes itself when it closes. As splash the
  // link is painted over and not offered, and losing the focus does not close it.
  TAboutPanel(TMainForm* owner, bool splash);

  // Drawn on a helper thread from the panel's creation on: the splash is first painted in
  // the same turn of the event loop as the starting main window.
  const QImage& Picture() const;
  bool IsSplash() const { return splash_; }

  void Image1MouseMove(QPoint at);
  void Image1MouseDown(QPoint at);
  void FormDeactivate();  // also Image1's click
  void FormKeyPress();

  QLabel* Image1 = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool LinkOffered(QPoint at) const { return !splash_ && kLinkArea.contains(at); }

  TMainForm* owner_;  // opens the home page; none in tests of the panel alone
  mutable std::future<QImage> drawing_;
  mutable QImage picture_;
  bool splash_;
};
