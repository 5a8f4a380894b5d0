// The operations the shell calls on units, as keys for UnitHub (shell/units.h). Each key
// says when the shell calls it; a key nobody provides is a step the shell leaves out.
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

class ImageWindow;
class QMenu;
class QRect;
class QWidget;
class TImageForm;
class UDBuffer;
namespace rasterkit {
struct GFXSaveParams;
}

namespace op {

// Start sequence, in the order TMainForm::StartUp runs them.
struct AskLevel {
  using Signature = void();
};  // first run: sets Level
struct UseProgramHelp {
  using Signature = void();
};  // also after a language change
struct CreateSplash {
  using Signature = QWidget*();
};  // the about panel as splash
struct InstallLoadProgress {
  using Signature = void();
};  // the library's load progress
// Palette bar: the default palette of `count` colours; a fast palette file (false after
// the failure was reported).
struct SetPaletteSize {
  using Signature = void(int count, bool regenerate);
};
struct LoadFastPalette {
  using Signature = bool(const QString& fileName);
};
// The palette bar's cells, 0x00RRGGBB: cell index takes a colour; the colours of its
// PaletteCount cells.
struct SetPaletteEntry {
  using Signature = void(int index, uint32_t rgb);
};
struct PaletteColors {
  using Signature = std::vector<int32_t>();
};
struct ScanEffectPlugins {
  using Signature = void();
};
struct ScanPhotoshopPlugins {
  using Signature = void();
};
// The Image menu's filter submenu; null while there is none.
struct PhotoshopFilterMenu {
  using Signature = QMenu*();
};
// The names (no folder, no extension) of the filter modules the last scan could not load.
struct FailedFilterFiles {
  using Signature = QStringList();
};
// Opens a file named on the command line in a new image window; 0 on success, otherwise
// the failure was reported and the rest are not opened.
struct OpenImageFile {
  using Signature = int(const QString& fileName);
};
struct SelectDefaultTool {
  using Signature = void();
};
struct TwainAvailable {
  using Signature = bool();
};  // not provided: scanning disabled
struct SetRecentFilesMaximum {
  using Signature = void(int maximum);
};
// The windows of the whole run besides the main window (colour, open and save dialogs).
struct CreateColorSel {
  using Signature = QWidget*();
};
struct CreateOpenPlus {
  using Signature = QWidget*();
};
struct CreateSavePlus {
  using Signature = QWidget*();
};
// The open dialog of File > Open: it starts in folder with the file types filters at the
// 1-based filterIndex; true when a file was chosen, then named with its image number and
// the file type last chosen.
struct OpenDialogChoice {
  QString folder;
  QStringList filters;
  int filterIndex = 1;
  QString fileName;
  int imageNumber = 0;
};
struct RunOpenDialog {
  using Signature = bool(OpenDialogChoice& choice);
};
// Save As's dialog with the format options: it starts in folder with fileName and the
// 1-based filterIndex among the writable formats, its options preselected from
// document's save parameters; true when a name was chosen whose extension agrees with
// the type, then named in full with the type and the chosen parameters in params.
struct SaveDialogChoice {
  QString folder;
  QString fileName;
  int filterIndex = 1;
  const UDBuffer* document = nullptr;
  rasterkit::GFXSaveParams* params = nullptr;
};
struct RunSaveDialog {
  using Signature = bool(SaveDialogChoice& choice);
};
// The save dialog's Optimize button: the save optimizer on the active image, modal over
// parent; true when a pane was accepted, whose settings are then in choice (typeIndex is
// the 0-based position among the writable formats; depthCode 24, 16, 15, 8, 4, 1, -8 for
// 8-bit grey, -1 for adaptive).
struct SaveOptimChoice {
  int typeIndex = 0;
  int depthCode = 24;
  bool limitColours = false;
  int colourLimit = 234;
  bool dither = false;
  bool transparency = false;
  bool interlaced = false;
  int quality = 75;
};
struct RunSaveOptimizer {
  using Signature = bool(QWidget* parent, SaveOptimChoice& choice);
};
// A file was saved: its folder joins the save dialog's recent folders.
struct AddRecentSaveFolder {
  using Signature = void(const QString& path);
};
// A file was opened: its folder joins the open dialog's recent folders.
struct AddRecentOpenFolder {
  using Signature = void(const QString& path);
};

// Shutdown, after the settings were written.
struct FreeEffectCategories {
  using Signature = void();
};

// Tools: switching image windows suspends and resumes the current tool; a click sequence
// under way (ToolPhase != 0) keeps undo and redo off.
struct SuspendTool {
  using Signature = void();
};
struct ResumeTool {
  using Signature = void();
};
struct SelectPreviousTool {
  using Signature = void(int eraseFirst);
};
struct ToolPhase {
  using Signature = int();
};
// The image view's mouse in view pixels at the window's zoom factor (buttons and
// modifiers as Qt gives them), and the image window's keys: they reach the current tool.
// ToolKeyDown is true when the tools used the key.
struct ToolMouseDown {
  using Signature = void(int button, int modifiers, int x, int y, double zoom);
};
struct ToolMouseMove {
  using Signature = void(int modifiers, int x, int y, double zoom);
};
struct ToolMouseUp {
  using Signature = void();
};
struct ToolMouseLeave {
  using Signature = void();
};
struct ToolKeyDown {
  using Signature = bool(int key, int modifiers);
};
struct ToolKeyUp {
  using Signature = void();
};
// The colour keys of an image window, for keys the tools did not use; true when used.
struct ColourKeyDown {
  using Signature = bool(int key, int modifiers);
};
// The current view paints: the current tool draws its overlay.
struct PaintToolOverlay {
  using Signature = void();
};
// The current tool takes typed text (the clipboard keys are left to it).
struct ToolTakesText {
  using Signature = bool();
};

// Editing: whether doc has an undo step (redo false) or a redo step to take; recording
// the rectangle (inclusive) of doc as its newest undo step named by the language key
// actionKey, false after telling the user when it could not be stored.
struct HasUndoStep {
  using Signature = bool(const UDBuffer& doc, bool redo);
};
struct CloseUndoList {
  using Signature = void();
};  // the drop-down list of steps, when open
struct RecordUndo {
  using Signature = bool(UDBuffer& doc, const QString& actionKey, int32_t left, int32_t top,
                         int32_t right, int32_t bottom);
};

// Effects: the numbered messages of the effect range (sent or posted to the main window),
// the effect browser, and the Image menu's names after a language change, in table order.
struct EffectMessage {
  using Signature = intptr_t(uint32_t msg, uintptr_t wParam, intptr_t lParam);
};
struct EffectBrowse {
  using Signature = void(intptr_t categoryItem);
};
struct TranslatedEffectNames {
  using Signature = QStringList();
};
struct TranslatedCategoryNames {
  using Signature = QStringList();
};

// Help: opens the application's help at a help context; the application's help file now
// (the program's, or the effect's while an effect dialog is active).
struct ShowHelp {
  using Signature = void(int context);
};
struct CurrentHelpFile {
  using Signature = QString();
};

// The image windows and the zoom, as the main window asks for them when the current
// window changes.
struct CreateImageWindow {
  using Signature = ImageWindow*(QWidget* workspace, int width, int height, const QString& name);
};
struct ApplyZoom {
  using Signature = void();
};
struct DockToolbars {
  using Signature = void(ImageWindow& window);
};
struct ForgetMousePosition {
  using Signature = void();
};
struct UpdateVisibleArea {
  using Signature = void();
};
struct ZoomSelectionOutline {
  using Signature = void();
};
struct LinkAdjacentWindows {
  using Signature = void();
};

// Image window events.
struct OperationRunning {
  using Signature = bool();
};  // a long operation: refuse to close
struct CancelOperation {
  using Signature = void();
};  // the status bar's Cancel button
// The save question's Yes: saves the current image; a save that was abandoned leaves
// the image changed.
struct SavePicture {
  using Signature = void();
};
struct PreviewStale {
  using Signature = void();
};  // the visible part changed
struct AntiAliasChanged {
  using Signature = void();
};  // the AntiAlias switch was toggled
// A frame is dragged or resized to proposed (workspace coordinates); may adjust it.
struct FrameMoving {
  using Signature = void(TImageForm& form, QRect& proposed);
};
struct FrameSizing {
  using Signature = void(TImageForm& form, QRect& proposed);
};

// The selection's host: the activity timer, the busy cursor of a trace, a repaint of the
// current view, and the zoom as a ratio word (numerator low 16 bits, denominator high);
// without a ZoomRatio the zoom is 1.
struct ActivityTimer {
  using Signature = void(bool on);
};
struct BusyCursor {
  using Signature = void(bool busy);
};
struct InvalidateView {
  using Signature = void();
};
struct ZoomRatio {
  using Signature = uint32_t();
};

}  // namespace op
