// What the colours unit offers other units through the unit hub (shell/units.h): the
// palette bar's cells, the colour dialog; and the one operation it asks of the tools: show
// a changed current colour.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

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
// The palette bar's cells, 0x00RRGGBB: cell index takes a colour; the colours of its
// PaletteCount cells.
struct SetPaletteEntry {
  using Signature = void(int index, uint32_t rgb);
};
struct PaletteColors {
  using Signature = std::vector<int32_t>();
};
// The colour dialog, made once for the whole run.
struct CreateColorSel {
  using Signature = QWidget*();
};
// A current colour changed: the current tool shows it (provided by the tools).
struct ApplyColorToTool {
  using Signature = void();
};
// Edits a colour in the colour dialog, modally.
struct EditShapeColor {
  using Signature = void(const ShapeColor& shape);
};
}  // namespace op
