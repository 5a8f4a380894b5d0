// The zoom model: the zoom control's positions (-8..32), their factors, display ratios and
// labels, and the zoom control's position.
#pragma once

#include <QString>
#include <cstdint>

struct ImageWorkspace;
class UnitHub;

inline constexpr int kMinZoomPos = -8, kMaxZoomPos = 32;
// The zoomed image stays within this many pixels on its longer side.
inline constexpr double kMaxZoomedSide = 32000.0;

// Position p > 0 magnifies p times; positions 0..-8 are the nine fixed reductions.
double ZoomFactorAt(int position);
// The position whose step x reaches: whole factors are truncated (at most 32), smaller
// ones go down to the largest reduction not above x + 0.005 (at least 1/10).
int ZoomPositionFor(double x);
// Numerator in the low 16 bits, denominator in the high 16 bits.
uint32_t ZoomRatioAt(int position);
QString ZoomLabelAt(int position);
// The second step of a Shift-click, after the control already moved one step in
// direction (+1 or -1); refused at the ends.
int ShiftedZoomPosition(int position, int direction);
// The position a width x height image is shown at: brought down so that the zoomed image
// stays within kMaxZoomedSide, and never a reduction for images under 4 pixels wide or high.
int CappedZoomPosition(int position, int width, int height);
// The scroll position that keeps the image point at offset (inside the view at oldFactor)
// under the screen point anchor (inside the scroll box) at newFactor; never negative.
int AnchoredScroll(int offset, double newFactor, double oldFactor, int anchor);

// The zoom control's position (1 before the main window has its control).
int ZoomPosition(const ImageWorkspace& workspace);
// Moves the control without applying the zoom.
void SetZoomPosition(ImageWorkspace& workspace, int position);
double CurrentZoomFactor(const ImageWorkspace& workspace);
// Moves the control to the step x reaches and returns its factor; rescales the current
// document's selection outline. Does not apply the zoom.
double SetZoomFactor(ImageWorkspace& workspace, UnitHub& units, double x);
// The ratio word of the control's position (named apart from the display's ZoomRatio type).
uint32_t CurrentZoomRatio(const ImageWorkspace& workspace);
// Rescales the current document's selection outline to the control's zoom.
void RescaleSelectionOutline(const ImageWorkspace& workspace, UnitHub& units);
