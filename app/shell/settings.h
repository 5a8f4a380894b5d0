// The program's settings: one value whose fields are named like their stored values, read
// at start and written at shutdown through QSettings (groups "MainForm" and "Preferences").
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;
class TLang;

// "Preferences": each field is named like its stored value unless noted; the defaults are
// the values of a first start.
struct Settings {
  int Level = 0;  // 0 Novice, 1 Expert
  bool Clipping = false, OptimBrush = false, AntiAlias = false, FixRefresh = true,
       ResizeNeigh = true, AlwaysDock = true, FlatIcons = true, MaxWQ = false;
  bool InstBrush = true;          // not stored; 1 after loading
  bool MinToTaskbar = false;      // as read at start: drives the running image windows
  bool MinToTaskbarNext = false;  // the copy the preferences edit and the one written
  int PaletteCount = 8;           // "Palette": 8..256, a multiple of 4
  bool BackupFiles = true, ColorInHex = false, AutoLoadPalette = false;
  QString DefPal;
  uint32_t DrawCol = 0xFFFFFF, BgndCol = 0;  // swatch colours 0x00BBGGRR (stored as 0x00RRGGBB)
  bool AutoReload = false, CacheThumbs = false, FixZoom = false;
  int FixZoomVal = 1;  // -8..32
  QString Language = QStringLiteral("English");
  int MRUFiles = 6;  // 0..16
  QString UndoDir;
  int64_t UndoMem = 0, UndoDisk = 0;  // KB
  bool UseZDL = true, UseAdobe = true;
  QString AdobeLoc;
  int DefFileExt = 0;
  QString ImageDir, BrushDir;
  bool UseGamma = false, UseDefGamma = false;
  int GreyGamma = 180;                              // coarse gamma x 100, 90..400
  int RedGamma = 0, GreenGamma = 0, BlueGamma = 0;  // fine correction, -20..20
};

// "MainForm": the main window's placement.
struct MainFormPlacement {
  int left = 0;
  int top = 0;
  bool maximized = false;
};

struct SettingsLoadResult {
  bool placementStored;  // false: place the window at (0, 0) and hide the tool bar
  MainFormPlacement placement;
  bool levelStored;  // false: ask the first-run level question
};

// The user's store: an INI file under the XDG config folder.
std::unique_ptr<QSettings> OpenUserSettings();

// Reads every setting into settings (defaults for missing values, stored values clamped to the
// range the preferences allow), then starts language afresh and loads the language from
// languageFolder (the program's folder).
SettingsLoadResult LoadSettings(QSettings& store, Settings& settings, TLang& language,
                                const QString& languageFolder);
// Writes every setting except Language, which the preferences write when it changes.
void SaveSettings(QSettings& store, const Settings& settings, const MainFormPlacement& placement);

// 16.16 fixed-point gamma of one channel: (GreyGamma + fine) / 100.
int32_t GammaFixed(int grey, int fine);
// Between the stored 0x00RRGGBB and the swatches' 0x00BBGGRR; its own inverse.
uint32_t SwapColorBytes(uint32_t color);
