// The palette bar's built-in colours: 16 fixed colours, seven ramps and four gradients.
#pragma once

#include <array>
#include <cstdint>

using PaletteTable = std::array<int32_t, 256>;  // 0x00RRGGBB

PaletteTable DefaultPalette();
