// The settings store (see settings.h).
#include "shell/settings.h"

#include <QDir>
#include <QSettings>
#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "shell/lang.h"
#include "shell/userfolder.h"

namespace {

const QString kMainForm = QStringLiteral("MainForm");
const QString kPreferences = QStringLiteral("Preferences");

// Integers that are missing or not numbers read as their default; stored numbers are
// clamped to [low, high].
bool Has(const QSettings& store, const char* key) { return store.contains(QLatin1String(key)); }

int64_t ReadInt(const QSettings& store, const char* key, int64_t fallback, int64_t low,
                int64_t high) {
  bool ok = false;
  const int64_t value = store.value(QLatin1String(key)).toLongLong(&ok);
  return ok ? std::clamp(value, low, high) : fallback;
}

bool ReadBool(const QSettings& store, const char* key, bool fallback) {
  return ReadInt(store, key, fallback, INT32_MIN, INT32_MAX) != 0;
}

QString ReadText(const QSettings& store, const char* key, const QString& fallback) {
  const QVariant value = store.value(QLatin1String(key));
  return value.isValid() ? value.toString() : fallback;
}

QString TemporaryFolder() {
  QString folder = QDir::tempPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

int64_t PhysicalMemoryKB() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<int64_t>(pages) * pageSize / 3072;
}

int64_t FreeDiskKB(const QString& folder) {
  std::error_code error;
  const auto space = std::filesystem::space(folder.toStdString(), error);
  if (error || space.available == static_cast<std::uintmax_t>(-1)) return 0;
  return static_cast<int64_t>(space.available / 3072);
}

constexpr int64_t kMaxKB = INT64_MAX / 1024;

}  // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Vintoma"), QStringLiteral("QOB"));
}

int32_t GammaFixed(int grey, int fine) {
  const double gamma = (grey + fine) * 0.01;
  return static_cast<int32_t>(gamma * 65536 + 0.5);
}

uint32_t SwapColorBytes(uint32_t color) {
  const uint32_t swapped =
      (color >> 24) | ((color >> 8) & 0xFF00) | ((color << 8) & 0xFF0000) | (color << 24);
  return swapped >> 8;
}

SettingsLoadResult LoadSettings(QSettings& store) {
  SettingsLoadResult result{};
  store.beginGroup(kMainForm);
  result.placementStored = Has(store, "Left") && Has(store, "Top") && Has(store, "Maximized");
  if (result.placementStored) {
    result.placement.left = static_cast<int>(ReadInt(store, "Left", 0, INT32_MIN, INT32_MAX));
    result.placement.top = static_cast<int>(ReadInt(store, "Top", 0, INT32_MIN, INT32_MAX));
    result.placement.maximized = ReadBool(store, "Maximized", false);
  }
  store.endGroup();

  store.beginGroup(kPreferences);
  Prefs().Clipping = ReadBool(store, "Clipping", false);
  Prefs().OptimBrush = ReadBool(store, "OptimBrush", false);
  Prefs().InstBrush = true;
  Prefs().AntiAlias = ReadBool(store, "AntiAlias", false);
  Prefs().FixRefresh = ReadBool(store, "FixRefresh", true);
  Prefs().ResizeNeigh = ReadBool(store, "ResizeNeigh", true);
  Prefs().AlwaysDock = ReadBool(store, "AlwaysDock", true);
  Prefs().FlatIcons = ReadBool(store, "FlatIcons", true);
  Prefs().MaxWQ = ReadBool(store, "MaxWQ", false);
  Prefs().MinToTaskbar = Prefs().MinToTaskbarNext = ReadBool(store, "MinToTaskbar", false);
  Prefs().PaletteCount = static_cast<int>(ReadInt(store, "Palette", 8, 8, 256)) / 4 * 4;
  Prefs().BackupFiles = ReadBool(store, "BackupFiles", true);
  Prefs().ColorInHex = ReadBool(store, "ColorInHex", false);
  Prefs().AutoLoadPalette = ReadBool(store, "AutoLoadPalette", false);
  Prefs().DefPal = ReadText(store, "DefPal", QString());
  Prefs().DrawCol =
      SwapColorBytes(static_cast<uint32_t>(ReadInt(store, "DrawCol", 0xFFFFFF, 0, 0xFFFFFF)));
  Prefs().BgndCol =
      SwapColorBytes(static_cast<uint32_t>(ReadInt(store, "BgndCol", 0, 0, 0xFFFFFF)));
  Prefs().AutoReload = ReadBool(store, "AutoReload", false);
  Prefs().CacheThumbs = ReadBool(store, "CacheThumbs", false);
  Prefs().FixZoom = ReadBool(store, "FixZoom", false);
  Prefs().FixZoomVal = static_cast<int>(ReadInt(store, "FixZoomVal", 1, -8, 32));
  Prefs().Language = ReadText(store, "Language", QStringLiteral("English"));
  if (!IsLanguageName(Prefs().Language)) Prefs().Language = QStringLiteral("English");

  CreateLanguage();
  LoadLanguage(Prefs().Language);

  result.levelStored = Has(store, "Level");
  Prefs().Level = static_cast<int>(ReadInt(store, "Level", 0, 0, 1));
  Prefs().MRUFiles = static_cast<int>(ReadInt(store, "MRUFiles", 6, 0, 16));
  Prefs().UndoDir =
      Has(store, "UndoDir") ? ReadText(store, "UndoDir", QString()) : TemporaryFolder();
  Prefs().UndoMem =
      Has(store, "UndoMem") ? ReadInt(store, "UndoMem", 0, 0, kMaxKB) : PhysicalMemoryKB();
  Prefs().UndoDisk = Has(store, "UndoDisk") ? ReadInt(store, "UndoDisk", 0, 0, kMaxKB)
                                            : FreeDiskKB(Prefs().UndoDir);
  Prefs().UseZDL = ReadBool(store, "UseZDL", true);
  Prefs().UseAdobe = ReadBool(store, "UseAdobe", true);
  Prefs().AdobeLoc = ReadText(store, "AdobeLoc", QString());
  Prefs().DefFileExt = static_cast<int>(ReadInt(store, "DefFileExt", 0, 0, INT32_MAX));
  Prefs().ImageDir = ReadText(store, "ImageDir", UserPicturesFolder());
  Prefs().BrushDir = ReadText(store, "BrushDir", UserPicturesFolder());
  Prefs().UseGamma = ReadBool(store, "UseGamma", false);
  Prefs().UseDefGamma = ReadBool(store, "UseDefGamma", false);
  Prefs().GreyGamma = static_cast<int>(ReadInt(store, "GreyGamma", 180, 90, 400));
  Prefs().RedGamma = static_cast<int>(ReadInt(store, "RedGamma", 0, -20, 20));
  Prefs().GreenGamma = static_cast<int>(ReadInt(store, "GreenGamma", 0, -20, 20));
  Prefs().BlueGamma = static_cast<int>(ReadInt(store, "BlueGamma", 0, -20, 20));
  store.endGroup();
  return result;
}

void SaveSettings(QSettings& store, const MainFormPlacement& placement) {
  store.beginGroup(kMainForm);
  store.setValue(QStringLiteral("Left"), placement.left);
  store.setValue(QStringLiteral("Top"), placement.top);
  store.setValue(QStringLiteral("Maximized"), int{placement.maximized});
  store.endGroup();

  store.beginGroup(kPreferences);
  const auto put = [&store](const char* key, const QVariant& value) {
    store.setValue(QLatin1String(key), value);
  };
  const auto flag = [](bool value) { return int{value}; };
  put("Level", Prefs().Level);
  put("Clipping", flag(Prefs().Clipping));
  put("OptimBrush", flag(Prefs().OptimBrush));
  put("AntiAlias", flag(Prefs().AntiAlias));
  put("FixRefresh", flag(Prefs().FixRefresh));
  put("ResizeNeigh", flag(Prefs().ResizeNeigh));
  put("AlwaysDock", flag(Prefs().AlwaysDock));
  put("FlatIcons", flag(Prefs().FlatIcons));
  put("MaxWQ", flag(Prefs().MaxWQ));
  put("MinToTaskbar", flag(Prefs().MinToTaskbarNext));
  put("ColorInHex", flag(Prefs().ColorInHex));
  put("AutoLoadPalette", flag(Prefs().AutoLoadPalette));
  put("Palette", Prefs().PaletteCount);
  put("DrawCol", static_cast<int>(SwapColorBytes(Prefs().DrawCol)));
  put("BgndCol", static_cast<int>(SwapColorBytes(Prefs().BgndCol)));
  put("BackupFiles", flag(Prefs().BackupFiles));
  put("DefPal", Prefs().DefPal);
  put("AutoReload", flag(Prefs().AutoReload));
  put("CacheThumbs", flag(Prefs().CacheThumbs));
  put("MRUFiles", Prefs().MRUFiles);
  put("FixZoom", flag(Prefs().FixZoom));
  put("FixZoomVal", Prefs().FixZoomVal);
  put("UndoDir", Prefs().UndoDir);
  put("UndoMem", qint64{Prefs().UndoMem});
  put("UndoDisk", qint64{Prefs().UndoDisk});
  put("UseZDL", flag(Prefs().UseZDL));
  put("UseAdobe", flag(Prefs().UseAdobe));
  put("AdobeLoc", Prefs().AdobeLoc);
  put("DefFileExt", Prefs().DefFileExt);
  put("ImageDir", Prefs().ImageDir);
  put("BrushDir", Prefs().BrushDir);
  put("UseGamma", flag(Prefs().UseGamma));
  put("UseDefGamma", flag(Prefs().UseDefGamma));
  put("GreyGamma", Prefs().GreyGamma);
  put("RedGamma", Prefs().RedGamma);
  put("GreenGamma", Prefs().GreenGamma);
  put("BlueGamma", Prefs().BlueGamma);
  store.endGroup();
  store.sync();
}
