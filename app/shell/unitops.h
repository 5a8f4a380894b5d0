// The operations the shell (core, document and window) calls on units, as keys for UnitHub
// (shell/units.h). Each key says when the shell calls it; a key nobody provides is a step
// the shell leaves out. A key one unit provides for other units is in that unit's header.
#pragma once

#include <QStringList>
#include <cstdint>

class ImageWindow;
class QRect;
class QWidget;
class TImageForm;
class UDBuffer;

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
struct ScanEffectPlugins {
  using Signature = void();
};
struct ScanPhotoshopPlugins {
  using Signature = void();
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
