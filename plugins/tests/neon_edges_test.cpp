/*
 * Checks the effect against Neon, which computes red, green and blue independently from a pixel
 * and its eight neighbours. Each opposite pair of neighbours contributes a weighted difference
 * times its plain difference. The pixel times the Image slider is added, and the total is divided
 * by 255 minus the Outline channel. Further tests pin hand-computed values and the zero divisor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/effect_properties.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;

const bool registered = RegisterEffectProperties({
    .library = "effect-neon-edges",
    .name = "Neon Edges",
    .version = "2.00",
    .opt = "PW",
    .help = "ZDL2.HLP",
    .params = {Color("Outline", 0xE7E7E7), Color("Fill", 0x010101),
               Slider("Image", -128, 128, -64)},
});

PixelFn Neon(const Case& c) {
  return [&c](int x, int y) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      auto v = [&](int dx, int dy) -> long long {
        return (c.Clamped(x + dx, y + dy) >> shift) & 255;
      };
      const int f = (c.P(2) >> shift) & 255;
      const int divisor = 255 - ((c.P(1) >> shift) & 255);
      // In the default rounding mode llrint takes halves to even, so a Fill of 255 gives 8 and 16
      // (from 8.5 and 16.5), while 0 or 1 gives 2 for both.
      const long long w7 = std::llrint(f * 7 / 255.0 + 0.5 + 1),
                      w15 = std::llrint(f * 15 / 255.0 + 0.5 + 1);
      long long result = v(0, 0);  // a white outline channel leaves the channel as it is
      if (divisor != 0) {
        // The weight falls on one side of each pair, so direction matters. With weight 2, left 10
        // against right 0 adds 10 * 10 = 100, the reverse adds -20 * -10 = 200, and 15 against 10
        // adds -5 * 5 = -25.
        const long long a = v(-1, 0) - w15 * v(1, 0), b = v(1, -1) - w7 * v(-1, 1);
        const long long k = v(0, -1) - w15 * v(0, 1), d = v(-1, -1) - w7 * v(1, 1);
        const long long sum = c.P(3) * v(0, 0) + a * (v(-1, 0) - v(1, 0)) +
                              b * (v(1, -1) - v(-1, 1)) + k * (v(0, -1) - v(0, 1)) +
                              d * (v(-1, -1) - v(1, 1));
        result = std::clamp(sum / divisor, 0LL, 255LL);
      }
      out |= uint32_t(result) << shift;
    }
    return out;
  };
}

TEST(NeonEdges, MatchesTranscription) { ExpectMatchesTranscription("effect-neon-edges", Neon); }

// Defaults: weights 2 and divisor 24; a uniform image leaves only -64 C / 24.
TEST(NeonEdges, DefaultsOnUniformImage) {
  const Image src = UniformImage(3, 2, 0x04000030);
  const RunResult out =
      RunEffect("effect-neon-edges", src, Defaults(LibraryParams("effect-neon-edges")), {});
  for (uint32_t p : out.dst.pixels) EXPECT_EQ(p, 0x04000000u) << "-64 * 48 / 24 clamps to 0";
  ParamValues values = Defaults(LibraryParams("effect-neon-edges"));
  values.ints[3] = 128;
  // In a one-pixel image each neighbour clamps to the pixel itself, so the differences vanish.
  const Image one = UniformImage(1, 1, 0x04000003);
  EXPECT_EQ(RunEffect("effect-neon-edges", one, values, {}).dst.pixels[0], 0x04000010u)
      << "128 * 3 / 24 = 16";
}

// An Outline channel of 255 would divide by zero: that channel stays as it was while
// the others are computed.
TEST(NeonEdges, WhiteOutlineChannelKeepsTheChannel) {
  std::mt19937 rng(9);
  const Image src = RandomImage(6, 5, rng, false);
  ParamValues values = Defaults(LibraryParams("effect-neon-edges"));
  values.ints[1] = 0xFF00E7;
  const Image out = RunEffect("effect-neon-edges", src, values, {}).dst;
  // The mask keeps the flag byte and red, the channel whose Outline is 255; green and blue are not
  // compared.
  for (size_t p = 0; p < src.pixels.size(); ++p)
    EXPECT_EQ(out.pixels[p] & 0xFFFF0000u, src.pixels[p] & 0xFFFF0000u);
}

}  // namespace
