// Test support: the one QApplication a widget test executable needs. It lives from
// before the first test to after the last one and is destroyed inside main(), as Qt
// requires, rather than among the static destructors.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

class WidgetAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[11] = "comps_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kWidgetAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetAppEnvironment);

inline QApplication& WidgetApp() { return *qApp; }
