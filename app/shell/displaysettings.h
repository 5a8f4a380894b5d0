// The display settings (stretch patch, colour management and gamma) carried over to the
// image views: at start and again whenever the settings change.
#pragma once

// Sets the display control's shared settings from the program's settings and repaints
// every view.
void ApplyDisplaySettings();
