// The settings store (see settings.h).
#include "shell/settings.h"

#include <QDir>
#include <QSettings>
#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "shell/lang.h"
#include "shell/programdir.h"

int Level = 0;
bool Clipping = false, OptimBrush = false, AntiAlias = false, FixRefresh = true,
     ResizeNeigh = true, AlwaysDock = true, FlatIcons = true, MaxWQ = false;
bool InstBrush = true;
bool MinToTaskbar = false;
bool MinToTaskbarNext = false;
int PaletteCount = 8;
bool BackupFiles = true, ColorInHex = false, AutoLoadPalette = false;
QString DefPal;
uint32_t DrawCol = 0xFFFFFF, BgndCol = 0;
bool AutoReload = false, CacheThumbs = false, FixZoom = false;
int FixZoomVal = 1;
QString Language = QStringLiteral("English");
int MRUFiles = 6;
QString UndoDir;
int64_t UndoMem = 0, UndoDisk = 0;
bool UseZDL = true, UseAdobe = true;
QString AdobeLoc;
int DefFileExt = 0;
QString ImageDir, BrushDir;
bool UseGamma = false, UseDefGamma = false;
int GreyGamma = 180;
int RedGamma = 0, GreenGamma = 0, BlueGamma = 0;

namespace {

const QString kMainForm = QStringLiteral("MainForm");
const QString kPreferences = QStringLiteral("Preferences");

// Integers that are missing or not numbers read as their default; stored numbers are
// clamped to [low, high].
bool Has(const QSettings& store, const char* key) { return store.contains(QLatin1String(key)); }

int64_t ReadInt(const QSettings& store, const char* key, int64_t fallback, int64_t low, int64_t high) {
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
  const uint32_t swapped = (color >> 24) | ((color >> 8) & 0xFF00) | ((color << 8) & 0xFF0000) |
                           (color << 24);
  return swapped >> 8;
}

SettingsLoadResult LoadSettings(QSettings& store) {
  SettingsLoadResult result{};
  store.beginGroup(kMainForm);
  result.placementStored =
      Has(store, "Left") && Has(store, "Top") &&
      Has(store, "Maximized");
  if (result.placementStored) {
    result.placement.left = static_cast<int>(ReadInt(store, "Left", 0, INT32_MIN, INT32_MAX));
    result.placement.top = static_cast<int>(ReadInt(store, "Top", 0, INT32_MIN, INT32_MAX));
    result.placement.maximized = ReadBool(store, "Maximized", false);
  }
  store.endGroup();

  store.beginGroup(kPreferences);
  Clipping = ReadBool(store, "Clipping", false);
  OptimBrush = ReadBool(store, "OptimBrush", false);
  InstBrush = true;
  AntiAlias = ReadBool(store, "AntiAlias", false);
  FixRefresh = ReadBool(store, "FixRefresh", true);
  ResizeNeigh = ReadBool(store, "ResizeNeigh", true);
  AlwaysDock = ReadBool(store, "AlwaysDock", true);
  FlatIcons = ReadBool(store, "FlatIcons", true);
  MaxWQ = ReadBool(store, "MaxWQ", false);
  MinToTaskbar = MinToTaskbarNext = ReadBool(store, "MinToTaskbar", false);
  PaletteCount = static_cast<int>(ReadInt(store, "Palette", 8, 8, 256)) / 4 * 4;
  BackupFiles = ReadBool(store, "BackupFiles", true);
  ColorInHex = ReadBool(store, "ColorInHex", false);
  AutoLoadPalette = ReadBool(store, "AutoLoadPalette", false);
  DefPal = ReadText(store, "DefPal", QString());
  DrawCol = SwapColorBytes(static_cast<uint32_t>(ReadInt(store, "DrawCol", 0xFFFFFF, 0, 0xFFFFFF)));
  BgndCol = SwapColorBytes(static_cast<uint32_t>(ReadInt(store, "BgndCol", 0, 0, 0xFFFFFF)));
  AutoReload = ReadBool(store, "AutoReload", false);
  CacheThumbs = ReadBool(store, "CacheThumbs", false);
  FixZoom = ReadBool(store, "FixZoom", false);
  FixZoomVal = static_cast<int>(ReadInt(store, "FixZoomVal", 1, -8, 32));
  Language = ReadText(store, "Language", QStringLiteral("English"));
  if (!IsLanguageName(Language)) Language = QStringLiteral("English");

  CreateLanguage();
  LoadLanguage(Language);

  result.levelStored = Has(store, "Level");
  Level = static_cast<int>(ReadInt(store, "Level", 0, 0, 1));
  MRUFiles = static_cast<int>(ReadInt(store, "MRUFiles", 6, 0, 16));
  UndoDir = Has(store, "UndoDir") ? ReadText(store, "UndoDir", QString())
                                                      : TemporaryFolder();
  UndoMem = Has(store, "UndoMem") ? ReadInt(store, "UndoMem", 0, 0, kMaxKB)
                                                      : PhysicalMemoryKB();
  UndoDisk = Has(store, "UndoDisk") ? ReadInt(store, "UndoDisk", 0, 0, kMaxKB)
                                                        : FreeDiskKB(UndoDir);
  UseZDL = ReadBool(store, "UseZDL", true);
  UseAdobe = ReadBool(store, "UseAdobe", true);
  AdobeLoc = ReadText(store, "AdobeLoc", QString());
  DefFileExt = static_cast<int>(ReadInt(store, "DefFileExt", 0, 0, INT32_MAX));
  ImageDir = ReadText(store, "ImageDir", ProgramDir);
  BrushDir = ReadText(store, "BrushDir", ProgramDir);
  UseGamma = ReadBool(store, "UseGamma", false);
  UseDefGamma = ReadBool(store, "UseDefGamma", false);
  GreyGamma = static_cast<int>(ReadInt(store, "GreyGamma", 180, 90, 400));
  RedGamma = static_cast<int>(ReadInt(store, "RedGamma", 0, -20, 20));
  GreenGamma = static_cast<int>(ReadInt(store, "GreenGamma", 0, -20, 20));
  BlueGamma = static_cast<int>(ReadInt(store, "BlueGamma", 0, -20, 20));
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
  put("Level", Level);
  put("Clipping", flag(Clipping));
  put("OptimBrush", flag(OptimBrush));
  put("AntiAlias", flag(AntiAlias));
  put("FixRefresh", flag(FixRefresh));
  put("ResizeNeigh", flag(ResizeNeigh));
  put("AlwaysDock", flag(AlwaysDock));
  put("FlatIcons", flag(FlatIcons));
  put("MaxWQ", flag(MaxWQ));
  put("MinToTaskbar", flag(MinToTaskbarNext));
  put("ColorInHex", flag(ColorInHex));
  put("AutoLoadPalette", flag(AutoLoadPalette));
  put("Palette", PaletteCount);
  put("DrawCol", static_cast<int>(SwapColorBytes(DrawCol)));
  put("BgndCol", static_cast<int>(SwapColorBytes(BgndCol)));
  put("BackupFiles", flag(BackupFiles));
  put("DefPal", DefPal);
  put("AutoReload", flag(AutoReload));
  put("CacheThumbs", flag(CacheThumbs));
  put("MRUFiles", MRUFiles);
  put("FixZoom", flag(FixZoom));
  put("FixZoomVal", FixZoomVal);
  put("UndoDir", UndoDir);
  put("UndoMem", qint64{UndoMem});
  put("UndoDisk", qint64{UndoDisk});
  put("UseZDL", flag(UseZDL));
  put("UseAdobe", flag(UseAdobe));
  put("AdobeLoc", AdobeLoc);
  put("DefFileExt", DefFileExt);
  put("ImageDir", ImageDir);
  put("BrushDir", BrushDir);
  put("UseGamma", flag(UseGamma));
  put("UseDefGamma", flag(UseDefGamma));
  put("GreyGamma", GreyGamma);
  put("RedGamma", RedGamma);
  put("GreenGamma", GreenGamma);
  put("BlueGamma", BlueGamma);
  store.endGroup();
  store.sync();
}
