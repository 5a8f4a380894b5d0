// The program's settings: process-wide globals named like their stored values, read at
// start and written at shutdown through QSettings (groups "MainForm" and "Preferences").
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

// "Preferences": each global is named like its stored value unless noted.
extern int Level;  // 0 Novice, 1 Expert
extern bool Clipping, OptimBrush, AntiAlias, FixRefresh, ResizeNeigh, AlwaysDock, FlatIcons,
    MaxWQ;
extern bool InstBrush;           // not stored; 1 after loading
extern bool MinToTaskbar;        // as read at start: drives the running image windows
extern bool MinToTaskbarNext;    // the copy the preferences edit and the one written
extern int PaletteCount;         // "Palette": 8..256, a multiple of 4
extern bool BackupFiles, ColorInHex, AutoLoadPalette;
extern QString DefPal;
extern uint32_t DrawCol, BgndCol;  // swatch colours 0x00BBGGRR (stored as 0x00RRGGBB)
extern bool AutoReload, CacheThumbs, FixZoom;
extern int FixZoomVal;  // -8..32
extern QString Language;
extern int MRUFiles;  // 0..16
extern QString UndoDir;
extern int64_t UndoMem, UndoDisk;  // KB
extern bool UseZDL, UseAdobe;
extern QString AdobeLoc;
extern int DefFileExt;
extern QString ImageDir, BrushDir;
extern bool UseGamma, UseDefGamma;
extern int GreyGamma;                      // coarse gamma x 100, 90..400
extern int RedGamma, GreenGamma, BlueGamma;  // fine correction, -20..20

// "MainForm": the main window's placement.
struct MainFormPlacement {
  int left = 0;
  int top = 0;
  bool maximized = false;
};

struct SettingsLoadResult {
  bool placementStored;  // false: place the window at (0, 0) and hide the tool bar
  MainFormPlacement placement;
  bool levelStored;      // false: ask the first-run level question
};

// The user's store: an INI file under the XDG config folder.
std::unique_ptr<QSettings> OpenUserSettings();

// Reads every setting (defaults for missing values, stored values clamped to the range
// the preferences allow), then creates the language object and loads the language.
SettingsLoadResult LoadSettings(QSettings& store);
// Writes every setting except Language, which the preferences write when it changes.
void SaveSettings(QSettings& store, const MainFormPlacement& placement);

// 16.16 fixed-point gamma of one channel: (GreyGamma + fine) / 100.
int32_t GammaFixed(int grey, int fine);
// Between the stored 0x00RRGGBB and the swatches' 0x00BBGGRR; its own inverse.
uint32_t SwapColorBytes(uint32_t color);
