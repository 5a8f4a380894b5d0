// The gamma test patterns of the preferences: a solid half-level centre in a dithered
// frame of full and zero, one pattern per channel, and the per-channel gammas the bars
// give each pattern's view.
#pragma once

#include <cstdint>

#include "rasterkit/buffer.h"

// The pattern size the views show.
inline constexpr int kGammaPatternWidth = 69, kGammaPatternHeight = 48;

// Fills pattern (already allocated) for the channels of mask (0xFFFFFF grey, 0xFF0000
// red ...): level 127 in its middle half, elsewhere full and zero by the parity of
// row + column (even: full).
void DrawGammaPattern(rasterkit::Buffer& pattern, uint32_t mask);

// 16.16 gammas of the three channels for the bar positions: (grey + fine) / 100 each.
struct ChannelGammas {
  uint32_t red, green, blue;
};
ChannelGammas GammaOfBars(int grey, int red, int green, int blue);
