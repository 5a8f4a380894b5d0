// The display settings (stretch patch, colour management and gamma) carried over to the
// image views: at start and again whenever the settings change.
#pragma once

struct Settings;

// Sets the display control's shared settings from settings and repaints every view.
void ApplyDisplaySettings(const Settings& settings);
