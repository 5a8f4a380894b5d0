// What the colours unit offers other units through the unit hub (shell/units.h), and the
// one operation it asks of the tools: show a changed current colour.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "shell/unitops.h"  // the palette bar's keys: SetPaletteEntry, PaletteColors

// A colour the colour dialog edits: its caption, the colour and swatch tag it starts
// from, and where every change goes (the colour 0x00RRGGBB and its tag); the dialog ends
// by sending the colour it closed with.
struct ShapeColor {
  QString caption;
  uint32_t rgb = 0;
  uint32_t tag = 0;
  std::function<void(uint32_t rgb, uint32_t tag)> apply;
};

namespace op {
// A current colour changed: the current tool shows it (provided by the tools).
struct ApplyColorToTool {
  using Signature = void();
};
// Edits a colour in the colour dialog, modally.
struct EditShapeColor {
  using Signature = void(const ShapeColor& shape);
};
}  // namespace op
