// The main window's zoom control: its position, moved without applying the zoom, and the
// current document's selection outline rescaled to it.
#pragma once

#include <cstdint>

struct ImageWorkspace;
class UnitHub;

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
