// Test support: one QApplication per test executable, and a responder that answers the
// modal message boxes a test provokes and records what they showed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "qob_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The folders the test runner passes in.
inline std::string SourceDir() { return std::getenv("TESSALINE_SOURCE_DIR"); }
inline std::string BinDir() { return std::getenv("TESSALINE_BIN_DIR"); }

struct ShownMessage {
  QString caption, text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

class MessageBoxResponder {
 public:
  explicit MessageBoxResponder(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
    TestApp();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(5);
  }
  const std::vector<ShownMessage>& shown() const { return shown_; }

 private:
  void Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shown_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
    QAbstractButton* button = box->button(answer_);
    if (!button) button = box->buttons().first();
    button->click();
  }
  QMessageBox::StandardButton answer_;
  QTimer timer_;
  std::vector<ShownMessage> shown_;
};
