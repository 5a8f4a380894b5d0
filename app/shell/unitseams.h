// Operations of the units that build on the main window (effects, filters, tools, zoom,
// palette, files, scanning, help, about panel). Each unit installs its operations once at
// start; until then an operation is empty, the start sequence skips it and the commands
// that need it stay disabled.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class ImageWindow;
class QWidget;

struct UnitSeams {
  // The four windows of the whole run besides the main window.
  std::function<QWidget*()> createColorSel, createOpenPlus, createSavePlus;
  // First-run level question; sets Level.
  std::function<void()> askLevel;
  std::function<void()> useProgramHelp;
  // Opens the application's help file at a help context.
  std::function<void(int context)> showHelp;
  // The about panel as splash screen: link area painted over, not closed by deactivation.
  std::function<QWidget*()> createSplash;
  // Installs the three load-progress callbacks into the graphics library.
  std::function<void()> installLoadProgress;
  // Palette bar: default palette of `count` colours; loading a fast palette file (false
  // after it has reported the failure).
  std::function<void(int count, bool regenerate)> setPaletteSize;
  std::function<bool(const QString& fileName)> loadFastPalette;
  std::function<void()> scanEffectPlugins, scanPhotoshopPlugins, freeEffectCategories;
  // The effect table's names in table order and the category list, each translated by
  // the effects' own rule.
  std::function<QStringList()> translatedEffectNames, translatedCategoryNames;
  // Opens a file in a new image window; 0 on success, otherwise the failure is reported.
  std::function<int(const QString& fileName)> loadImageFile;
  std::function<void()> applyZoom;
  std::function<void(ImageWindow& window)> dockToolbars;
  std::function<void()> selectDefaultTool, suspendTool, resumeTool;
  std::function<void(int eraseFirst)> selectPreviousTool;
  std::function<int()> toolPhase;  // 0 unless a click sequence of a tool is under way
  std::function<bool()> twainAvailable;
  std::function<void(int maximum)> setRecentFilesMaximum;
  std::function<void()> forgetMousePosition, updateVisibleArea, zoomSelectionOutline,
      linkAdjacentWindows;
  std::function<intptr_t(uint32_t msg, uintptr_t wParam, intptr_t lParam)> handleEffectMessage;
  std::function<void(intptr_t categoryItem)> effectBrowse;
};

extern UnitSeams Seams;

// Runs a seam when it is installed.
template <typename F, typename... Args>
void RunSeam(const F& seam, Args&&... args) {
  if (seam) seam(std::forward<Args>(args)...);
}
