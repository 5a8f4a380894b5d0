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

// LoadSettings and SaveSettings share these two group names; a changed name would leave the values
// already stored under the old one unread.
const QString kMainForm = QStringLiteral("MainForm");
const QString kPreferences = QStringLiteral("Preferences");

// Integers that are missing or not numbers read as their default; stored numbers are
// clamped to [low, high].
bool Has(const QSettings& store, const char* key) { return store.contains(QLatin1String(key)); }

// The conversion's ok flag covers both a missing value and text that is no number. The fallback is
// returned as given, without clamping, so callers pass one that suits them. With the range -8 to
// 32, a stored 100 reads as 32 and "abc" as the fallback.
int64_t ReadInt(const QSettings& store, const char* key, int64_t fallback, int64_t low,
                int64_t high) {
  bool ok = false;
  const int64_t value = store.value(QLatin1String(key)).toLongLong(&ok);
  return ok ? std::clamp(value, low, high) : fallback;
}

// Flags are stored as numbers, and any number but 0 counts as true. The clamp cannot turn a
// nonzero number into 0, since its range spans both signs.
bool ReadBool(const QSettings& store, const char* key, bool fallback) {
  return ReadInt(store, key, fallback, INT32_MIN, INT32_MAX) != 0;
}

// Only a missing key gives the fallback; a text stored empty stays empty.
QString ReadText(const QSettings& store, const char* key, const QString& fallback) {
  const QVariant value = store.value(QLatin1String(key));
  return value.isValid() ? value.toString() : fallback;
}

// The slash is added only when absent, so a temporary folder of "/" does not become "//".
QString TemporaryFolder() {
  QString folder = QDir::tempPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// Dividing bytes by 3072 gives a third of the memory in KB: 8 GiB, or 8589934592 bytes, gives
// 2796202. The cast comes before the product so that it is computed in 64 bits. Returns 0 when the
// system does not tell.
int64_t PhysicalMemoryKB() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<int64_t>(pages) * pageSize / 3072;
}

// A third of the space available in the folder's file system, in KB. The error_code overload keeps
// a missing folder from throwing; that case and an unknown size, which the library reports as -1,
// both give 0.
int64_t FreeDiskKB(const QString& folder) {
  std::error_code error;
  const auto space = std::filesystem::space(folder.toStdString(), error);
  if (error || space.available == static_cast<std::uintmax_t>(-1)) return 0;
  return static_cast<int64_t>(space.available / 3072);
}

// The largest KB count that can still be multiplied by 1024 without overflowing int64_t.
constexpr int64_t kMaxKB = INT64_MAX / 1024;

}  // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Vintoma"), QStringLiteral("QOB"));
}

// Adding 0.5 before the cast rounds to nearest, which holds for positive sums only; the loaded
// ranges give at least 90 - 20 = 70. Grey 180 with fine 0 is 1.8, times 65536 is 117964.8, so the
// result is 117965.
int32_t GammaFixed(int grey, int fine) {
  const double gamma = (grey + fine) * 0.01;
  return static_cast<int32_t>(gamma * 65536 + 0.5);
}

// Reverses all four bytes, then shifts the former top byte out: 0x00112233 becomes 0x33221100 and
// then 0x00332211. The result therefore never exceeds 0xFFFFFF, whatever the top byte held.
uint32_t SwapColorBytes(uint32_t color) {
  const uint32_t swapped =
      (color >> 24) | ((color >> 8) & 0xFF00) | ((color << 8) & 0xFF0000) | (color << 24);
  return swapped >> 8;
}

// The store must arrive with no group open, because beginGroup nests inside the current one. The
// order of the reads matters in two places: the language name is settled before its texts are
// loaded, and UndoDir before the default of UndoDisk.
SettingsLoadResult LoadSettings(QSettings& store, Settings& settings, TLang& language,
                                const QString& languageFolder) {
  SettingsLoadResult result{};
  store.beginGroup(kMainForm);
  // A placement counts only when all three values are present; otherwise the result keeps its
  // zeroed placement.
  result.placementStored = Has(store, "Left") && Has(store, "Top") && Has(store, "Maximized");
  if (result.placementStored) {
    result.placement.left = static_cast<int>(ReadInt(store, "Left", 0, INT32_MIN, INT32_MAX));
    result.placement.top = static_cast<int>(ReadInt(store, "Top", 0, INT32_MIN, INT32_MAX));
    result.placement.maximized = ReadBool(store, "Maximized", false);
  }
  store.endGroup();

  store.beginGroup(kPreferences);
  settings.Clipping = ReadBool(store, "Clipping", false);
  settings.OptimBrush = ReadBool(store, "OptimBrush", false);
  settings.InstBrush = true;
  settings.AntiAlias = ReadBool(store, "AntiAlias", false);
  settings.FixRefresh = ReadBool(store, "FixRefresh", true);
  settings.ResizeNeigh = ReadBool(store, "ResizeNeigh", true);
  settings.AlwaysDock = ReadBool(store, "AlwaysDock", true);
  settings.FlatIcons = ReadBool(store, "FlatIcons", true);
  settings.MaxWQ = ReadBool(store, "MaxWQ", false);
  // Both copies start equal. SaveSettings writes only the Next copy, so an edit there reaches
  // MinToTaskbar at the following load.
  settings.MinToTaskbar = settings.MinToTaskbarNext = ReadBool(store, "MinToTaskbar", false);
  // The integer division rounds down to a multiple of 4 after the clamp: 30 becomes 28, and 8 and
  // 256 stay as they are.
  settings.PaletteCount = static_cast<int>(ReadInt(store, "Palette", 8, 8, 256)) / 4 * 4;
  settings.BackupFiles = ReadBool(store, "BackupFiles", true);
  settings.ColorInHex = ReadBool(store, "ColorInHex", false);
  settings.AutoLoadPalette = ReadBool(store, "AutoLoadPalette", false);
  settings.DefPal = ReadText(store, "DefPal", QString());
  settings.DrawCol =
      SwapColorBytes(static_cast<uint32_t>(ReadInt(store, "DrawCol", 0xFFFFFF, 0, 0xFFFFFF)));
  settings.BgndCol =
      SwapColorBytes(static_cast<uint32_t>(ReadInt(store, "BgndCol", 0, 0, 0xFFFFFF)));
  settings.AutoReload = ReadBool(store, "AutoReload", false);
  settings.CacheThumbs = ReadBool(store, "CacheThumbs", false);
  settings.FixZoom = ReadBool(store, "FixZoom", false);
  settings.FixZoomVal = static_cast<int>(ReadInt(store, "FixZoomVal", 1, -8, 32));
  settings.Language = ReadText(store, "Language", QStringLiteral("English"));
  // A name that fails the check is replaced before LoadLanguage gets it, so the field and the
  // requested language agree.
  if (!IsLanguageName(settings.Language)) settings.Language = QStringLiteral("English");

  language.Clear();
  LoadLanguage(language, languageFolder, settings.Language);

  // Records presence, not value: a stored 0 counts as answered. SaveSettings puts Level every
  // time, so a later load from the same store finds it.
  result.levelStored = Has(store, "Level");
  settings.Level = static_cast<int>(ReadInt(store, "Level", 0, 0, 1));
  settings.MRUFiles = static_cast<int>(ReadInt(store, "MRUFiles", 6, 0, 16));
  settings.UndoDir =
      Has(store, "UndoDir") ? ReadText(store, "UndoDir", QString()) : TemporaryFolder();
  // The system is asked only when the key is missing. A stored 0 stays 0, and a stored text that
  // is no number also gives 0, not the share of memory.
  settings.UndoMem =
      Has(store, "UndoMem") ? ReadInt(store, "UndoMem", 0, 0, kMaxKB) : PhysicalMemoryKB();
  // Measures the disk that holds UndoDir, so UndoDir has to be set by now.
  settings.UndoDisk = Has(store, "UndoDisk") ? ReadInt(store, "UndoDisk", 0, 0, kMaxKB)
                                             : FreeDiskKB(settings.UndoDir);
  settings.UseZDL = ReadBool(store, "UseZDL", true);
  settings.UseAdobe = ReadBool(store, "UseAdobe", true);
  settings.AdobeLoc = ReadText(store, "AdobeLoc", QString());
  settings.DefFileExt = static_cast<int>(ReadInt(store, "DefFileExt", 0, 0, INT32_MAX));
  settings.ImageDir = ReadText(store, "ImageDir", UserPicturesFolder());
  settings.BrushDir = ReadText(store, "BrushDir", UserPicturesFolder());
  settings.UseGamma = ReadBool(store, "UseGamma", false);
  settings.UseDefGamma = ReadBool(store, "UseDefGamma", false);
  settings.GreyGamma = static_cast<int>(ReadInt(store, "GreyGamma", 180, 90, 400));
  settings.RedGamma = static_cast<int>(ReadInt(store, "RedGamma", 0, -20, 20));
  settings.GreenGamma = static_cast<int>(ReadInt(store, "GreenGamma", 0, -20, 20));
  settings.BlueGamma = static_cast<int>(ReadInt(store, "BlueGamma", 0, -20, 20));
  store.endGroup();
  return result;
}

void SaveSettings(QSettings& store, const Settings& settings, const MainFormPlacement& placement) {
  store.beginGroup(kMainForm);
  store.setValue(QStringLiteral("Left"), placement.left);
  store.setValue(QStringLiteral("Top"), placement.top);
  store.setValue(QStringLiteral("Maximized"), int{placement.maximized});
  store.endGroup();

  store.beginGroup(kPreferences);
  const auto put = [&store](const char* key, const QVariant& value) {
    store.setValue(QLatin1String(key), value);
  };
  // Turns a flag into 0 or 1, the numeric form that ReadBool parses.
  const auto flag = [](bool value) { return int{value}; };
  put("Level", settings.Level);
  put("Clipping", flag(settings.Clipping));
  put("OptimBrush", flag(settings.OptimBrush));
  put("AntiAlias", flag(settings.AntiAlias));
  put("FixRefresh", flag(settings.FixRefresh));
  put("ResizeNeigh", flag(settings.ResizeNeigh));
  put("AlwaysDock", flag(settings.AlwaysDock));
  put("FlatIcons", flag(settings.FlatIcons));
  put("MaxWQ", flag(settings.MaxWQ));
  put("MinToTaskbar", flag(settings.MinToTaskbarNext));
  put("ColorInHex", flag(settings.ColorInHex));
  put("AutoLoadPalette", flag(settings.AutoLoadPalette));
  put("Palette", settings.PaletteCount);
  // Back to the stored byte order; the swap leaves at most 24 bits, so the cast to int stays
  // positive and inside the range LoadSettings accepts.
  put("DrawCol", static_cast<int>(SwapColorBytes(settings.DrawCol)));
  put("BgndCol", static_cast<int>(SwapColorBytes(settings.BgndCol)));
  put("BackupFiles", flag(settings.BackupFiles));
  put("DefPal", settings.DefPal);
  put("AutoReload", flag(settings.AutoReload));
  put("CacheThumbs", flag(settings.CacheThumbs));
  put("MRUFiles", settings.MRUFiles);
  put("FixZoom", flag(settings.FixZoom));
  put("FixZoomVal", settings.FixZoomVal);
  put("UndoDir", settings.UndoDir);
  put("UndoMem", qint64{settings.UndoMem});
  put("UndoDisk", qint64{settings.UndoDisk});
  put("UseZDL", flag(settings.UseZDL));
  put("UseAdobe", flag(settings.UseAdobe));
  put("AdobeLoc", settings.AdobeLoc);
  put("DefFileExt", settings.DefFileExt);
  put("ImageDir", settings.ImageDir);
  put("BrushDir", settings.BrushDir);
  put("UseGamma", flag(settings.UseGamma));
  put("UseDefGamma", flag(settings.UseDefGamma));
  put("GreyGamma", settings.GreyGamma);
  put("RedGamma", settings.RedGamma);
  put("GreenGamma", settings.GreenGamma);
  put("BlueGamma", settings.BlueGamma);
  store.endGroup();
  // Writes the changes out now instead of leaving them to the event loop or the store's
  // destructor.
  store.sync();
}
