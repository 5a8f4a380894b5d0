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
#include "shell/program.h"
#include "shell/settings.h"
#include "support/qt_app.h"
#include "support/program_setup.h"

namespace {

// Copies the compared settings into one tuple by value, so a snapshot stays as it was when the
// settings change later. The order must match the expected tuple in EmptyStoreGivesFirstRunValues
// entry by entry. InstBrush and Language are left out and are checked on their own.
auto Snapshot(const Settings& s) {
  return std::make_tuple(
      s.Level, s.Clipping, s.OptimBrush, s.AntiAlias, s.FixRefresh, s.ResizeNeigh, s.AlwaysDock,
      s.FlatIcons, s.MaxWQ, s.MinToTaskbar, s.MinToTaskbarNext, s.PaletteCount, s.BackupFiles,
      s.ColorInHex, s.AutoLoadPalette, s.DefPal, s.DrawCol, s.BgndCol, s.AutoReload, s.CacheThumbs,
      s.FixZoom, s.FixZoomVal, s.MRUFiles, s.UndoDir, s.UndoMem, s.UndoDisk, s.UseZDL, s.UseAdobe,
      s.AdobeLoc, s.DefFileExt, s.ImageDir, s.BrushDir, s.UseGamma, s.UseDefGamma, s.GreyGamma,
      s.RedGamma, s.GreenGamma, s.BlueGamma);
}

// Reads /proc/meminfo as pairs of a name and a number until the name is "MemTotal:". After each
// other pair the rest of the line, with its unit, is skipped so that the next read starts at a
// name.
int64_t MemTotalKB() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  // Stays 0 when the file cannot be opened, as the loop then ends at its first read.
  int64_t kb = 0;
  while (meminfo >> name >> kb && name != "MemTotal:") meminfo.ignore(256, '\n');
  return kb;
}

// Each test gets its own folder, environment and Program, because the framework builds a new
// fixture object for every test. No test sees settings left by another.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(folder_.isValid());
    program_.programDir = BuiltProgramDir();
    // A user of our own, with a pictures folder and no folder settings of the desktop's.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) saved_.emplace_back(name, qgetenv(name));
    ASSERT_TRUE(QDir(folder_.path()).mkpath("home/Pictures"));
    // Set only after the old values are in saved_. The picture folder defaults are expected below
    // this folder.
    qputenv("HOME", Path("home").toLocal8Bit());
    // This folder is named but not created here, so there is no configuration in it to find.
    qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
  }
  // Runs even when an assertion in SetUp fails. saved_ then holds only what was recorded so far,
  // so a variable that was not touched is not changed.
  void TearDown() override {
    // A null value means the variable did not exist before, so it is removed again instead of
    // being left behind as an empty one. Otherwise later tests in this process would look for
    // their home in a deleted folder.
    for (const auto& [name, value] : saved_) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  // Only joins names and does not touch the disk. A trailing slash is kept, so Path("home/") can
  // be compared directly with a folder setting.
  QString Path(const char* name) const { return folder_.filePath(QLatin1String(name)); }
  // Declared first and so destroyed last of the members, which deletes the folder with all ini
  // files in it.
  QTemporaryDir folder_;
  std::vector<std::pair<const char*, QByteArray>> saved_;
  Program program_;
  // Refers into program_, so it must be declared after it.
  Settings& settings_ = program_.settings;
};

TEST_F(SettingsTest, EmptyStoreGivesFirstRunValues) {
  // The file does not exist, which QSettings treats as a store without keys, so each setting has
  // to come from its default.
  QSettings store(Path("empty.ini"), QSettings::IniFormat);
  const SettingsLoadResult result =
      LoadSettings(store, settings_, program_.language, program_.programDir);
  EXPECT_FALSE(result.placementStored);
  EXPECT_FALSE(result.levelStored);
  // UndoDisk is compared with itself here because free disk space changes while the test runs; it
  // is checked with a tolerance further down. UndoMem is a third of the memory in KB: 12,000,000
  // KB give 4,000,000.
  EXPECT_EQ(Snapshot(settings_),
            std::make_tuple(0, false, false, false, true, true, true, true, false, false, false, 8,
                            true, false, false, QString(), 0xFFFFFFu, 0u, false, false, false, 1, 6,
                            QDir::tempPath() + "/", MemTotalKB() / 3, settings_.UndoDisk, true,
                            true, QString(), 0, Path("home/Pictures/"), Path("home/Pictures/"),
                            false, false, 180, 0, 0, 0));
  struct statvfs fs {};
  ASSERT_EQ(statvfs(QDir::tempPath().toLocal8Bit().constData(), &fs), 0);
  // Bytes divided by 1024 and then by 3, which is a third of the free space in KB: 3,072,000,000
  // free bytes give 1,000,000. The factors are widened before the product so that it cannot
  // overflow 32 bits.
  const int64_t freeKB = int64_t(fs.f_bavail) * int64_t(fs.f_frsize) / 3072;
  // The tolerance of 65,536 KB applies to the third, so the free space itself may change by about
  // 192 MB between the two measurements.
  EXPECT_NEAR(double(settings_.UndoDisk), double(freeKB), 64 * 1024);  // other writers may be busy
  EXPECT_TRUE(settings_.InstBrush);
  EXPECT_EQ(settings_.Language, QString("English"));
  EXPECT_EQ(Translate("Err"), QString("Error"));  // the language was loaded
}

TEST_F(SettingsTest, FileDialogsStartInTheHomeFolderOfAUserWithoutPicturesFolder) {
  // rmdir removes only an empty folder, which this one is, since SetUp has just made it.
  ASSERT_TRUE(QDir(Path("home")).rmdir("Pictures"));
  QSettings store(Path("empty.ini"), QSettings::IniFormat);
  LoadSettings(store, settings_, program_.language, program_.programDir);
  EXPECT_EQ(settings_.ImageDir, Path("home/"));
  EXPECT_EQ(settings_.BrushDir, Path("home/"));
}

TEST_F(SettingsTest, SaveLoadRoundTrip) {
  {
    QSettings store(Path("empty.ini"), QSettings::IniFormat);
    LoadSettings(store, settings_, program_.language, program_.programDir);
  }
  // Each value from here on differs from its first-run default, so a setting that is not saved or
  // not loaded shows up in the comparison. Each also lies within its permitted range, as clamping
  // would otherwise change it on loading.
  settings_.Level = 1;
  settings_.Clipping = settings_.OptimBrush = settings_.AntiAlias = settings_.MaxWQ =
      settings_.ColorInHex = settings_.AutoLoadPalette = settings_.AutoReload = true;
  settings_.CacheThumbs = settings_.FixZoom = settings_.UseGamma = settings_.UseDefGamma = true;
  settings_.FixRefresh = settings_.ResizeNeigh = settings_.AlwaysDock = settings_.FlatIcons =
      settings_.BackupFiles = settings_.UseZDL = settings_.UseAdobe = false;
  settings_.MinToTaskbarNext = true;
  settings_.PaletteCount = 64;
  settings_.DefPal = "/home/user/p.pal";
  settings_.DrawCol = 0x123456;
  settings_.BgndCol = 0xABCDEF;
  settings_.FixZoomVal = -5;
  settings_.MRUFiles = 3;
  settings_.UndoDir = "/var/undo files/";
  settings_.UndoMem = 5'000'000'000;  // beyond 32 bits
  settings_.UndoDisk = 9'000'000'000;
  settings_.AdobeLoc = "/opt/filters/";
  settings_.DefFileExt = 4;
  settings_.ImageDir = "/images/";
  settings_.BrushDir = "/brushes/";
  settings_.GreyGamma = 250;
  // The lowest offset that loading accepts, as 20 for blue is the highest; both limits must
  // survive unchanged.
  settings_.RedGamma = -20;
  settings_.GreenGamma = 7;
  settings_.BlueGamma = 20;
  settings_.MinToTaskbar = true;  // both copies load from the edited one
  // Taken after the last edit and before the settings are overwritten by the loads below.
  const auto saved = Snapshot(settings_);
  const MainFormPlacement placement{-20, 35, true};
  {
    QSettings store(Path("first.ini"), QSettings::IniFormat);
    SaveSettings(store, settings_, placement);
    // The bytes are stored in reverse order: 12 34 56 becomes 56 34 12.
    EXPECT_EQ(store.value("Preferences/DrawCol").toInt(), 0x563412);  // 0x00RRGGBB when stored
    EXPECT_FALSE(store.contains("Preferences/Language"));
  }
  {
    // Without this step the comparison below would pass even if loading did nothing, because the
    // edited values would still be in memory.
    QSettings empty(Path("empty.ini"), QSettings::IniFormat);
    LoadSettings(empty, settings_, program_.language, program_.programDir);  // back to the defaults
  }
  QSettings store(Path("first.ini"), QSettings::IniFormat);
  const SettingsLoadResult result =
      LoadSettings(store, settings_, program_.language, program_.programDir);
  EXPECT_EQ(Snapshot(settings_), saved);
  ASSERT_TRUE(result.placementStored);
  EXPECT_TRUE(result.levelStored);
  EXPECT_EQ(std::tie(result.placement.left, result.placement.top, result.placement.maximized),
            std::tie(placement.left, placement.top, placement.maximized));
  {
    // The block ends the life of this QSettings, whose destructor writes pending changes, before
    // the file is read below.
    QSettings second(Path("second.ini"), QSettings::IniFormat);
    SaveSettings(second, settings_, placement);
  }
  QFile first(Path("first.ini")), second(Path("second.ini"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
  // Saving what was just loaded must give the same bytes, so a load followed by a save changes
  // nothing in the store.
  EXPECT_EQ(first.readAll(), second.readAll());
}

TEST_F(SettingsTest, StoredValuesAreClamped) {
  // The rows go beyond both ends of a range or store something unusable. A value within the range
  // can change too: Palette 14 becomes 12, while 7 is raised to the minimum of 8. Text that is not
  // a number gives the default, as DrawCol shows.
  const struct {
    const char* key;
    QVariant stored;
    // Called after each load, so it sees the current settings. The common 64-bit result lets
    // flags, colours and sizes share one column.
    std::function<int64_t()> read;
    int64_t expected;
  } cases[] = {
      {"Palette", 1000, [this] { return settings_.PaletteCount; }, 256},
      {"Palette", 7, [this] { return settings_.PaletteCount; }, 8},
      {"Palette", 14, [this] { return settings_.PaletteCount; }, 12},
      {"FixZoomVal", 99, [this] { return settings_.FixZoomVal; }, 32},
      {"FixZoomVal", -100, [this] { return settings_.FixZoomVal; }, -8},
      {"GreyGamma", 0, [this] { return settings_.GreyGamma; }, 90},
      {"GreyGamma", 9999, [this] { return settings_.GreyGamma; }, 400},
      {"RedGamma", 50, [this] { return settings_.RedGamma; }, 20},
      {"BlueGamma", -50, [this] { return settings_.BlueGamma; }, -20},
      {"MRUFiles", 100, [this] { return settings_.MRUFiles; }, 16},
      {"MRUFiles", -1, [this] { return settings_.MRUFiles; }, 0},
      {"Level", 5, [this] { return settings_.Level; }, 1},
      {"DefFileExt", -3, [this] { return settings_.DefFileExt; }, 0},
      {"UndoMem", -5, [this] { return settings_.UndoMem; }, 0},
      {"DrawCol", "not a number", [this] { return settings_.DrawCol; }, 0xFFFFFF},
      {"BgndCol", -1, [this] { return settings_.BgndCol; }, 0},
      {"Clipping", 7, [this] { return settings_.Clipping; }, 1},
  };
  for (const auto& c : cases) {
    QSettings store(Path("clamp.ini"), QSettings::IniFormat);
    // All rows use the same file, so the key of the row before has to go first.
    store.clear();
    store.setValue(QString("Preferences/") + c.key, c.stored);
    store.setValue("Preferences/Language", "");  // no language needed here
    LoadSettings(store, settings_, program_.language, program_.programDir);
    EXPECT_EQ(c.read(), c.expected) << c.key << " = " << c.stored.toString().toStdString();
  }
  QSettings store(Path("clamp.ini"), QSettings::IniFormat);
  // A language name that is really a path out of the folder must end in the English default, not
  // in that name.
  store.setValue("Preferences/Language", "../../etc/secret");
  {
    MessageBoxResponder responder;  // a missing language file must not block the test
    LoadSettings(store, settings_, program_.language, program_.programDir);
  }
  EXPECT_EQ(settings_.Language, QString("English"));
}

TEST(SettingsConversions, GammaAndColours) {
  // The channel's offset is added to the grey value, and the sum in hundredths becomes 16.16 fixed
  // point, rounded to nearest: 180 gives 1.8 * 65536 = 117964.8, so 117965 or 0x1CCCD. With -20 it
  // is 1.6 * 65536 = 104857.6, so 0x1999A.
  EXPECT_EQ(GammaFixed(180, 0), 0x1CCCD);
  EXPECT_EQ(GammaFixed(180, -20), 0x1999A);
  EXPECT_EQ(GammaFixed(100, 0), 0x10000);
  EXPECT_EQ(SwapColorBytes(0x123456), 0x563412u);
  // Swapping is its own inverse, so one function serves both directions.
  EXPECT_EQ(SwapColorBytes(SwapColorBytes(0xA0B0C0)), 0xA0B0C0u);
}

TEST(SettingsStore, UserStoreIsTheIniFileOfTheProgram) {
  TestApp();
  const auto store = OpenUserSettings();
  EXPECT_EQ(store->format(), QSettings::IniFormat);
  // Only the end of the path is compared, because the folder before it depends on the user's
  // configuration.
  EXPECT_TRUE(store->fileName().endsWith("/Vintoma/QOB.ini")) << store->fileName().toStdString();
}

}  // namespace
