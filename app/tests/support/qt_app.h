// Test support: one QApplication per test executable, and a responder that answers the
// modal message boxes a test provokes and records what they showed.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline QApplication& TestApp() {
  // A test that owns its application (see AppEnvironment) keeps it.
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "qob_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// For tests that show widgets: the application lives from before the first test to after
// the last one and ends inside main(), before the static destructors, as Qt requires.
// Register it with ::testing::AddGlobalTestEnvironment(new AppEnvironment).
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[9] = "qob_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// The folders the test runner passes in.
inline std::string SourceDir() { return std::getenv("TESSALINE_SOURCE_DIR"); }
inline std::string BinDir() { return std::getenv("TESSALINE_BIN_DIR"); }

struct ShownMessage {
  QString caption, text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QWidget* owner = nullptr;  // the window the box opened over
};

class MessageBoxResponder {
 public:
  explicit MessageBoxResponder(QMessageBox::StandardButton answer = QMessageBox::Ok)
      : answer_(answer) {
    TestApp();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(5);
  }
  const std::vector<ShownMessage>& shown() const { return shown_; }

 private:
  void Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shown_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                      box->parentWidget()});
    QAbstractButton* button = box->button(answer_);
    if (!button) button = box->buttons().first();
    button->click();
  }
  QMessageBox::StandardButton answer_;
  QTimer timer_;
  std::vector<ShownMessage> shown_;
};
