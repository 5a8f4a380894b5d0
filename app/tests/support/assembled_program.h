// Test support: the assembled program. Every unit installed exactly as the program installs
// them, the start sequence run without command-line files (so one blank image is open),
// settings in a private folder that answer the first-run question, the English texts.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QInputDevice>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "installunits.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "support/program_setup.h"
#include "window/imagefrm.h"
#include "window/mainfrm.h"

// Qt's list of input devices must outlive the test's application object, which deletes
// the devices it owns when the process ends: the list is made before the application.
inline const bool kInputDeviceListFirst = !QInputDevice::devices().isEmpty();

class AssembledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid() && undo_.isValid() && sane_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    // No scanner backends to probe: an empty SANE configuration.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane_.path()));
    {
      const auto store = OpenUserSettings();
      store->setValue(QStringLiteral("Preferences/Level"), 1);
      store->setValue(QStringLiteral("Preferences/UndoDir"), undo_.path() + QLatin1Char('/'));
    }
    form_ = std::make_unique<TMainForm>(program_);
    InstallUnits(program_, *form_);
    form_->StartUp({});
    ASSERT_NE(CurrentImageForm(program_.workspace), nullptr);
  }

  void TearDown() override {
    // Nothing is asked at the end: the open images count as saved.
    for (ImageWindow* window : program_.workspace.ImgForms) window->Document().changeCount = 0;
    form_.reset();
  }

  TMainForm& Form() { return *form_; }

  QTemporaryDir config_, undo_, sane_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
};
