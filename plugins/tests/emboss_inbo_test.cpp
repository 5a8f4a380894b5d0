/*
 * Compares the effect-emboss-inbo library with a transcription of its formula, then checks the one
 * input pair whose angle is set by hand. Red-channel slopes give the signed highlights and the
 * edge strength e; each channel turns its value and k into an angle and adds the highlights.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/effect_properties.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;

const bool registered = RegisterEffectProperties({
    .library = "effect-emboss-inbo",
    .name = "Emboss Inbo",
    .version = "2.00",
    .opt = "PW",
    .help = "ZDL2.HLP,700",
    .params = {Slider("Amount", 0, 255, 255), Slider("Up-Down Hilite", -100, 100, 57),
               Slider("Left-Right Hilite", -100, 100, -53), Color("Color", 0x734242)},
});

int Byte(uint32_t p, int shift) { return (p >> shift) & 255; }

PixelFn Inbo(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t own = c.src.at(x, y);
    const int V = 2 * Byte(c.Clamped(x, y - 1), 16) - 2 * Byte(c.Clamped(x, y + 1), 16);
    const int H = 2 * Byte(c.Clamped(x - 1, y), 16) - 2 * Byte(c.Clamped(x + 1, y), 16);
    const int u = V + (-2 * V * c.P(2)) / 255;
    const int h = H + (-2 * H * c.P(3)) / 255;
    const int e = std::abs(2 * V) + std::abs(2 * H);
    // The weights sum to 256, so the luma stays in 0..255 and its half in 0..127.
    const int l = ((77 * Byte(own, 16) + 151 * Byte(own, 8) + 28 * Byte(own, 0)) >> 8) / 2;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const int v = Byte(own, shift), t = Byte(uint32_t(c.P(4)), shift);
      // A colour channel of 255 brings k down to 20 - 80 = -60 on a flat black pixel. The sign
      // matters to atan2: the angle there is 512 steps, half a turn, not 0.
      const int k = e + l + 20 - (t * 80) / 255;
      const int a = v == 0 && k == 0 ? 0 : int(std::nearbyint(std::atan2(v, k) * 512.0 / M_PI));
      out |= uint32_t(std::clamp(v + c.P(1) * (a + u + h - v + 40) / 255, 0, 255)) << shift;
    }
    return out;
  };
}

TEST(EmbossInbo, MatchesTranscription) { ExpectMatchesTranscription("effect-emboss-inbo", Inbo); }

// A black pixel whose k is 0 takes angle 0: with Amount 255 and no highlights, v' = 0 + (0 + 0 - 0
// + 40) = 40 in every channel.
TEST(EmbossInbo, BlackPixelWithZeroDenominatorUsesAngleZero) {
  ParamValues values = Defaults(LibraryParams("effect-emboss-inbo"));
  values.ints[2] = values.ints[3] = 0;
  values.ints[4] = 0x404040;  // 64 * 80 / 255 = 20, so k = 0 + 0 + 20 - 20 = 0
  const Image src = UniformImage(3, 3, 0x04000000);
  for (uint32_t p : RunEffect("effect-emboss-inbo", src, values, {}).dst.pixels)
    EXPECT_EQ(p, 0x04282828u);
}

}  // namespace
