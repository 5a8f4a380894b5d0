// The settings store: first-run values, a save/load round trip, clamping of stored
// values and the stored forms of colours and gamma.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <string>
#include <sys/statvfs.h>
#include <tuple>
#include <utility>
#include <vector>

#include "shell/lang.h"
#include "shell/programdir.h"
#include "shell/settings.h"
#include "support/qt_app.h"

namespace {

auto Snapshot() {
  return std::make_tuple(
      Prefs().Level, Prefs().Clipping, Prefs().OptimBrush, Prefs().AntiAlias, Prefs().FixRefresh,
      Prefs().ResizeNeigh, Prefs().AlwaysDock, Prefs().FlatIcons, Prefs().MaxWQ,
      Prefs().MinToTaskbar, Prefs().MinToTaskbarNext, Prefs().PaletteCount, Prefs().BackupFiles,
      Prefs().ColorInHex, Prefs().AutoLoadPalette, Prefs().DefPal, Prefs().DrawCol, Prefs().BgndCol,
      Prefs().AutoReload, Prefs().CacheThumbs, Prefs().FixZoom, Prefs().FixZoomVal,
      Prefs().MRUFiles, Prefs().UndoDir, Prefs().UndoMem, Prefs().UndoDisk, Prefs().UseZDL,
      Prefs().UseAdobe, Prefs().AdobeLoc, Prefs().DefFileExt, Prefs().ImageDir, Prefs().BrushDir,
      Prefs().UseGamma, Prefs().UseDefGamma, Prefs().GreyGamma, Prefs().RedGamma,
      Prefs().GreenGamma, Prefs().BlueGamma);
}

int64_t MemTotalKB() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  int64_t kb = 0;
  while (meminfo >> name >> kb && name != "MemTotal:") meminfo.ignore(256, '\n');
  return kb;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(folder_.isValid());
    ProgramDir = QString::fromStdString(BinDir()) + QLatin1Char('/');
    // A user of our own, with a pictures folder and no folder settings of the desktop's.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) saved_.emplace_back(name, qgetenv(name));
    ASSERT_TRUE(QDir(folder_.path()).mkpath("home/Pictures"));
    qputenv("HOME", Path("home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
    DestroyLanguage();
  }
  QString Path(const char* name) const { return folder_.filePath(QLatin1String(name)); }
  QTemporaryDir folder_;
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(SettingsTest, EmptyStoreGivesFirstRunValues) {
  QSettings store(Path("empty.ini"), QSettings::IniFormat);
  const SettingsLoadResult result = LoadSettings(store);
  EXPECT_FALSE(result.placementStored);
  EXPECT_FALSE(result.levelStored);
  EXPECT_EQ(Snapshot(),
            std::make_tuple(0, false, false, false, true, true, true, true, false, false, false, 8,
                            true, false, false, QString(), 0xFFFFFFu, 0u, false, false, false, 1, 6,
                            QDir::tempPath() + "/", MemTotalKB() / 3, Prefs().UndoDisk, true, true,
                            QString(), 0, Path("home/Pictures/"), Path("home/Pictures/"), false,
                            false, 180, 0, 0, 0));
  struct statvfs fs {};
  ASSERT_EQ(statvfs(QDir::tempPath().toLocal8Bit().constData(), &fs), 0);
  const int64_t freeKB = int64_t(fs.f_bavail) * int64_t(fs.f_frsize) / 3072;
  EXPECT_NEAR(double(Prefs().UndoDisk), double(freeKB), 64 * 1024);  // other writers may be busy
  EXPECT_TRUE(Prefs().InstBrush);
  EXPECT_EQ(Prefs().Language, QString("English"));
  EXPECT_EQ(Translate("Err"), QString("Error"));  // the language was loaded
}

TEST_F(SettingsTest, FileDialogsStartInTheHomeFolderOfAUserWithoutPicturesFolder) {
  ASSERT_TRUE(QDir(Path("home")).rmdir("Pictures"));
  QSettings store(Path("empty.ini"), QSettings::IniFormat);
  LoadSettings(store);
  EXPECT_EQ(Prefs().ImageDir, Path("home/"));
  EXPECT_EQ(Prefs().BrushDir, Path("home/"));
}

TEST_F(SettingsTest, SaveLoadRoundTrip) {
  {
    QSettings store(Path("empty.ini"), QSettings::IniFormat);
    LoadSettings(store);
  }
  Prefs().Level = 1;
  Prefs().Clipping = Prefs().OptimBrush = Prefs().AntiAlias = Prefs().MaxWQ = Prefs().ColorInHex =
      Prefs().AutoLoadPalette = Prefs().AutoReload = true;
  Prefs().CacheThumbs = Prefs().FixZoom = Prefs().UseGamma = Prefs().UseDefGamma = true;
  Prefs().FixRefresh = Prefs().ResizeNeigh = Prefs().AlwaysDock = Prefs().FlatIcons =
      Prefs().BackupFiles = Prefs().UseZDL = Prefs().UseAdobe = false;
  Prefs().MinToTaskbarNext = true;
  Prefs().PaletteCount = 64;
  Prefs().DefPal = "/home/user/p.pal";
  Prefs().DrawCol = 0x123456;
  Prefs().BgndCol = 0xABCDEF;
  Prefs().FixZoomVal = -5;
  Prefs().MRUFiles = 3;
  Prefs().UndoDir = "/var/undo files/";
  Prefs().UndoMem = 5'000'000'000;  // beyond 32 bits
  Prefs().UndoDisk = 9'000'000'000;
  Prefs().AdobeLoc = "/opt/filters/";
  Prefs().DefFileExt = 4;
  Prefs().ImageDir = "/images/";
  Prefs().BrushDir = "/brushes/";
  Prefs().GreyGamma = 250;
  Prefs().RedGamma = -20;
  Prefs().GreenGamma = 7;
  Prefs().BlueGamma = 20;
  Prefs().MinToTaskbar = true;  // both copies load from the edited one
  const auto saved = Snapshot();
  const MainFormPlacement placement{-20, 35, true};
  {
    QSettings store(Path("first.ini"), QSettings::IniFormat);
    SaveSettings(store, placement);
    EXPECT_EQ(store.value("Preferences/DrawCol").toInt(), 0x563412);  // 0x00RRGGBB when stored
    EXPECT_FALSE(store.contains("Preferences/Language"));
  }
  {
    QSettings empty(Path("empty.ini"), QSettings::IniFormat);
    LoadSettings(empty);  // back to the defaults
  }
  QSettings store(Path("first.ini"), QSettings::IniFormat);
  const SettingsLoadResult result = LoadSettings(store);
  EXPECT_EQ(Snapshot(), saved);
  ASSERT_TRUE(result.placementStored);
  EXPECT_TRUE(result.levelStored);
  EXPECT_EQ(std::tie(result.placement.left, result.placement.top, result.placement.maximized),
            std::tie(placement.left, placement.top, placement.maximized));
  {
    QSettings second(Path("second.ini"), QSettings::IniFormat);
    SaveSettings(second, placement);
  }
  QFile first(Path("first.ini")), second(Path("second.ini"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), second.readAll());
}

TEST_F(SettingsTest, StoredValuesAreClamped) {
  const struct {
    const char* key;
    QVariant stored;
    std::function<int64_t()> read;
    int64_t expected;
  } cases[] = {
      {"Palette", 1000, [] { return Prefs().PaletteCount; }, 256},
      {"Palette", 7, [] { return Prefs().PaletteCount; }, 8},
      {"Palette", 14, [] { return Prefs().PaletteCount; }, 12},
      {"FixZoomVal", 99, [] { return Prefs().FixZoomVal; }, 32},
      {"FixZoomVal", -100, [] { return Prefs().FixZoomVal; }, -8},
      {"GreyGamma", 0, [] { return Prefs().GreyGamma; }, 90},
      {"GreyGamma", 9999, [] { return Prefs().GreyGamma; }, 400},
      {"RedGamma", 50, [] { return Prefs().RedGamma; }, 20},
      {"BlueGamma", -50, [] { return Prefs().BlueGamma; }, -20},
      {"MRUFiles", 100, [] { return Prefs().MRUFiles; }, 16},
      {"MRUFiles", -1, [] { return Prefs().MRUFiles; }, 0},
      {"Level", 5, [] { return Prefs().Level; }, 1},
      {"DefFileExt", -3, [] { return Prefs().DefFileExt; }, 0},
      {"UndoMem", -5, [] { return Prefs().UndoMem; }, 0},
      {"DrawCol", "not a number", [] { return Prefs().DrawCol; }, 0xFFFFFF},
      {"BgndCol", -1, [] { return Prefs().BgndCol; }, 0},
      {"Clipping", 7, [] { return Prefs().Clipping; }, 1},
  };
  for (const auto& c : cases) {
    QSettings store(Path("clamp.ini"), QSettings::IniFormat);
    store.clear();
    store.setValue(QString("Preferences/") + c.key, c.stored);
    store.setValue("Preferences/Language", "");  // no language needed here
    LoadSettings(store);
    EXPECT_EQ(c.read(), c.expected) << c.key << " = " << c.stored.toString().toStdString();
  }
  QSettings store(Path("clamp.ini"), QSettings::IniFormat);
  store.setValue("Preferences/Language", "../../etc/secret");
  {
    MessageBoxResponder responder;  // a missing language file must not block the test
    LoadSettings(store);
  }
  EXPECT_EQ(Prefs().Language, QString("English"));
}

TEST(SettingsConversions, GammaAndColours) {
  EXPECT_EQ(GammaFixed(180, 0), 0x1CCCD);
  EXPECT_EQ(GammaFixed(180, -20), 0x1999A);
  EXPECT_EQ(GammaFixed(100, 0), 0x10000);
  EXPECT_EQ(SwapColorBytes(0x123456), 0x563412u);
  EXPECT_EQ(SwapColorBytes(SwapColorBytes(0xA0B0C0)), 0xA0B0C0u);
}

TEST(SettingsStore, UserStoreIsTheIniFileOfTheProgram) {
  TestApp();
  const auto store = OpenUserSettings();
  EXPECT_EQ(store->format(), QSettings::IniFormat);
  EXPECT_TRUE(store->fileName().endsWith("/Vintoma/QOB.ini")) << store->fileName().toStdString();
}

}  // namespace
