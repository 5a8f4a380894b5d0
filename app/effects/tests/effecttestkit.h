// Test support for the effect host's tests: the test libraries' paths, a handle that keeps
// a test library's record readable, recording stand-ins for the windows the tool and the
// progress protocol talk to, and a probe that can fake descriptors.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "effects/effecthost.h"
#include "effects/zdlmodule.h"
#include "plugins/testfx.h"
#include "support/qt_app.h"
#include "window/imagewindow.h"

inline std::string TestEffect(const std::string& name) {
  return BinDir() + "/../tests/zdl/" + name + ".zdl";
}

// Keeps a test library loaded beside the host, so that what it recorded stays readable.
class Observed {
 public:
  explicit Observed(const std::string& name) : handle_(dlopen(TestEffect(name).c_str(), RTLD_NOW)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
    if (handle_) seen_ = static_cast<TestFxSeen*>(dlsym(handle_, TESTFX_SEEN_EXPORT));
    if (seen_) *seen_ = {};
  }
  ~Observed() {
    if (handle_) dlclose(handle_);
  }
  TestFxSeen& operator*() { return *seen_; }
  TestFxSeen* operator->() { return seen_; }

 private:
  void* handle_;
  TestFxSeen* seen_ = nullptr;
};

// The tools' host as far as the effect tool asks it: the workspace's current document.
class WorkspaceToolHost : public ToolHost {
 public:
  explicit WorkspaceToolHost(const ImageWorkspace& workspace) : workspace_(workspace) {}
  UDBuffer* Document() override { return workspace_.ActiveBuffer; }

 private:
  const ImageWorkspace& workspace_;
};

class TestUi : public EffectUi {
 public:
  void ShowError(const QString& text) override { errors << text; }
  void ShowImage(UDBuffer&) override { ++shown; }
  void RepaintImage(UDBuffer&) override { ++repaints; }
  void RebuildSelection(UDBuffer&) override { ++selectionRebuilds; }
  void SetBusyCursor(bool) override {}
  void SetActivityTimer(bool) override {}
  void UseProgramHelp() override { help = "program"; }
  void UseEffectHelp(const QString& file) override { help = file; }
  std::vector<int32_t> PaletteColors() override { return {0x000000, 0x808080, 0xFFFFFF}; }
  uint32_t ForeColor() override { return 0x123456; }
  uint32_t BackColor() override { return 0xABCDEF; }

  QStringList errors;
  int shown = 0, repaints = 0, selectionRebuilds = 0;
  QString help;
};

class TestView : public ProgressView {
 public:
  void ShowBar(int32_t) override {}
  void SetBarPosition(int32_t) override {}
  void SetBarMaximum(int32_t max) override { barMax = max; }
  void HideBar() override {}
  void RepaintImage() override {}
  void ShowStatus(const QString& text) override { status = text; }
  void SetBusy(bool) override {}
  bool CancelButtonVisible() override { return false; }
  void PumpEvents() override {
    ++pumps;
    if (onPump) {
      auto once = std::move(onPump);
      onPump = nullptr;
      once();
    }
  }
  QString Translate(const QString& key) override { return key; }

  int32_t barMax = -1;
  int pumps = 0;
  QString status;
  std::function<void()> onPump;  // runs at the next pass of the event queue, once
};

// Real libraries, and descriptors for paths that have no file behind them.
class TestProbe : public EffectLibraryProbe {
 public:
  std::optional<std::string> ReadDescriptor(const std::string& path) override {
    const auto fake = fakes.find(path);
    return fake != fakes.end() ? std::optional<std::string>(fake->second)
                               : real.ReadDescriptor(path);
  }
  std::map<std::string, std::string> fakes;
  ZdlFileProbe real;
};

inline std::vector<uint32_t> Pixels(const rasterkit::Buffer& image) {
  std::vector<uint32_t> pixels;
  for (int y = image.top; y <= image.bottom; ++y)
    for (int x = image.left; x <= image.right; ++x) pixels.push_back(image.At(x, y));
  return pixels;
}
