/*
 * Compares the effect-emboss-kirkle library with a transcription of its formula, then with a
 * uniform image worked out by hand. Red-channel slopes enter twice: unsigned as the index of the
 * sine, and signed, with the highlights, in the offset t that each channel shares.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/effect_properties.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;

const bool registered = RegisterEffectProperties({
    .library = "effect-emboss-kirkle",
    .name = "Emboss Kirkle",
    .version = "2.00",
    .opt = "PW",
    .help = "ZDL2.HLP,900",
    .params = {Slider("Amount", 0, 255, 225), Slider("Up-Down Hilite", -100, 100, 57),
               Slider("Left-Right Hilite", -100, 100, -22)},
});

int Red(uint32_t p) { return (p >> 16) & 255; }
int Channel(uint32_t p, int shift) { return (p >> shift) & 255; }

PixelFn Kirkle(const Case& c) {
  return [&c](int x, int y) {
    const int V = 2 * Red(c.Clamped(x, y - 1)) - 2 * Red(c.Clamped(x, y + 1));
    const int H = 2 * Red(c.Clamped(x - 1, y)) - 2 * Red(c.Clamped(x + 1, y));
    // At the steepest slopes the sum reaches 1020 + 1020 = 2040, which the mask wraps to 1016.
    const int s = Case::SinTable((std::abs(2 * V) + std::abs(2 * H)) & 1023);
    const int t = V + (-2 * V * c.P(2)) / 255 + H + (-2 * H * c.P(3)) / 255 + 46;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const int v = Channel(c.src.at(x, y), shift);
      const int r = v + c.P(1) * (((s * v) >> 9) + t - v) / 255;
      out |= uint32_t(std::clamp(r, 0, 255)) << shift;
    }
    return out;
  };
}

TEST(EmbossKirkle, MatchesTranscription) {
  ExpectMatchesTranscription("effect-emboss-kirkle", Kirkle);
}

// On a uniform image V = H = 0, s = 0, so v' = v + P1 (46 - v) / 255.
TEST(EmbossKirkle, UniformImagePullsTowardFortySix) {
  const Image src = UniformImage(5, 4, 0x04C8640A);
  const RunResult out =
      RunEffect("effect-emboss-kirkle", src, Defaults(LibraryParams("effect-emboss-kirkle")), {});
  // Division truncates toward zero: 200 moves by -34650 / 255 = -135 to 65, 100 goes to 53 and 10
  // to 41. Results stay between v and 46, so no clamp is needed.
  auto pulled = [](int v) { return v + 225 * (46 - v) / 255; };
  const uint32_t expected =
      0x04000000u | uint32_t(pulled(0xC8)) << 16 | uint32_t(pulled(0x64)) << 8 | pulled(0x0A);
  for (uint32_t p : out.dst.pixels) EXPECT_EQ(p, expected);
}

}  // namespace
