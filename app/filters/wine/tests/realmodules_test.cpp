// Real filter modules built by others against the published interface, run through the
// bridges under Wine as the program runs them: the 64-bit and the 32-bit standalone
// filters give their formulas' pixels, and a module whose dialog has no display to show
// on fails with a reason instead of cancelling silently.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "filters/wine/bridgeclient.h"
#include "filters/wine/wineprefix.h"
#include "support/fixtures.h"
#include "support/testimage.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;

// The 32-bit loader runs here: a kernel without its 32-bit support refuses it as surely
// as a missing package would.
bool Runs(const QString& wine) {
  QProcess probe;
  probe.start(wine, {QStringLiteral("--version")});
  return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
         probe.exitCode() == 0;
}

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "realmodules_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

struct Arch {
  const char* module;  // the fixture
  bool win32;
};

class RealModules : public ::testing::TestWithParam<Arch> {
 protected:
  void SetUp() override {
    App();
    const bool win32 = GetParam().win32;
    setup_.win32 = win32;
    setup_.wine = win32 ? FindWine32() : FindWine64();
    setup_.bridge = QString::fromStdString(win32 ? TestBridge32Path() : TestBridgePath());
    setup_.prefix = QString::fromStdString(win32 ? TestWine32Prefix() : TestWinePrefix());
    if (setup_.wine.isEmpty())
      GTEST_SKIP() << (win32 ? "wine32 is not installed (Debian package wine32:i386)"
                             : "wine64 is not installed (Debian package wine64)");
    if (win32 && !Runs(setup_.wine))
      GTEST_SKIP() << setup_.wine.toStdString()
                   << " cannot run: this kernel runs no 32-bit programs (ia32_emulation off)";
    ASSERT_FALSE(setup_.bridge.isEmpty())
        << "Wine is here but the build made no bridge: install "
        << (win32 ? "g++-mingw-w64-i686" : "g++-mingw-w64-x86-64");
    module_ = RealFilterModule(GetParam().module);
    ASSERT_TRUE(std::filesystem::exists(module_)) << module_;
    ASSERT_TRUE(EnsureWinePrefix(setup_.wine, setup_.prefix, win32, [] { return true; }));
  }

  BridgeSetup setup_;
  std::string module_;
};

// A photo-like image: every channel varies, so that no formula matches by chance.
TestImage Photo() {
  TestImage image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      image.image.At(x, y) = uint32_t((x * 37 + y * 11) & 0xFF) << 16 |
                             uint32_t((x * 5 + y * 29) & 0xFF) << 8 | uint32_t((x * y + 7) & 0xFF);
  return image;
}

TEST_P(RealModules, TheStandaloneFilterGivesItsFormulas) {
  unsetenv("DISPLAY");  // its stored setting runs it without a dialog
  TestImage source = Photo(), copy = source;
  const FilterRunRequest q{source.image,
                           copy.image,
                           module_ + "#PluginMain",
                           0,
                           0xFFFFFF,
                           0,
                           {0, 0, kWidth - 1, kHeight - 1},
                           0};
  BridgeFailure failure = BridgeFailure::None;
  FilterUnrunnable why = FilterUnrunnable::None;
  QString remarks;
  const int result = RunBridgedFilter(q, {}, setup_, &why, &failure, &remarks);
  ASSERT_EQ(result, kFilterDone) << int(failure) << " " << int(why) << "\n" << remarks.toStdString();
  // red = d (the angle around the centre, a full turn being 1024, clamped to 0..255),
  // green = m (the distance from the centre), blue = b (the pixel's own blue).
  int redMismatches = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t in = source.image.At(x, y), out = copy.image.At(x, y);
      const double dx = x - kWidth / 2, dy = y - kHeight / 2;
      const double m = std::sqrt(dx * dx + dy * dy);
      const double d = std::atan2(dy, dx) * 512 / M_PI;
      const int red = int(out >> 16 & 0xFF), green = int(out >> 8 & 0xFF), blue = int(out & 0xFF);
      EXPECT_EQ(blue, int(in & 0xFF)) << x << "," << y;
      EXPECT_NEAR(green, m, 1.0) << x << "," << y;
      redMismatches += std::abs(red - std::clamp(d, 0.0, 255.0)) > 1.0;
    }
  EXPECT_EQ(redMismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Bridges, RealModules,
                         ::testing::Values(Arch{"standalone-64.8bf", false},
                                           Arch{"standalone-32.8bf", true}),
                         [](const auto& info) { return info.param.win32 ? "Win32" : "Win64"; });

}  // namespace

// With its dialog switched on and no display for Wine, the module cannot ask: that is a
// failure with its reason, not a cancel by a user who was never asked.
TEST(RealModuleDialog, WithoutADisplayTheDialogFailsWithItsReason) {
  App();
  BridgeSetup setup{FindWine64(), QString::fromStdString(TestBridgePath()),
                    QString::fromStdString(TestWinePrefix())};
  if (setup.wine.isEmpty()) GTEST_SKIP() << "wine64 is not installed (Debian package wine64)";
  ASSERT_FALSE(setup.bridge.isEmpty()) << "Wine is here but the build made no bridge";
  ASSERT_TRUE(EnsureWinePrefix(setup.wine, setup.prefix, false, [] { return true; }));
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  TempDir dir;
  TestImage source = Photo(), copy = source;
  const FilterRunRequest q{source.image, copy.image, RealFilterWithDialog(dir) + "#PluginMain", 0,
                           0xFFFFFF,     0,          {0, 0, kWidth - 1, kHeight - 1},          0};
  BridgeFailure failure = BridgeFailure::None;
  EXPECT_NE(RunBridgedFilter(q, {}, setup, nullptr, &failure), kFilterDone);
  EXPECT_EQ(failure, BridgeFailure::NoDisplay);
  EXPECT_EQ(copy.pixels, source.pixels);
}
