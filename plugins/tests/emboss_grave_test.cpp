/*
 * Compares the effect-emboss-grave library with a transcription of its formula, then with a
 * uniform image worked out by hand. The transcription takes slopes from the red channel only,
 * turns them into one sine and one gradient length per pixel, and applies both to each colour
 * channel.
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
    .library = "effect-emboss-grave",
    .name = "Emboss Grave",
    .version = "2.00",
    .opt = "PW",
    .help = "ZDL2.HLP,800",
    .params = {Slider("Amount", 0, 255, 255), Slider("Up-Down Hilite", -100, 100, 40),
               Slider("Left-Right Hilite", -100, 100, 0)},
});

int Byte(uint32_t p, int shift) { return (p >> shift) & 255; }

PixelFn Grave(const Case& c) {
  return [&c](int x, int y) {
    const int V = 2 * Byte(c.Clamped(x, y - 1), 16) - 2 * Byte(c.Clamped(x, y + 1), 16);
    const int H = 2 * Byte(c.Clamped(x - 1, y), 16) - 2 * Byte(c.Clamped(x + 1, y), 16);
    const int Z = int(std::nearbyint(std::sqrt(double(4 * V * V + 4 * H * H))));
    // The tilt may be negative; the mask wraps it into 0..1023. With V = 510, H = 0 and an Up-Down
    // Hilite of 40 the index is 510 - 160 = 350.
    const int s =
        Case::SinTable((V + (-2 * V * c.P(2)) / 255 + H + (-2 * H * c.P(3)) / 255) & 1023);
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const int v = Byte(c.src.at(x, y), shift);
      const int w = int(std::nearbyint(std::sqrt(double(Z * Z + v * v))));
      const int r = v + c.P(1) * ((((v + 15) * s) >> 9) + std::abs(Z - w) - v + 60) / 255;
      out |= uint32_t(std::clamp(r, 0, 255)) << shift;
    }
    return out;
  };
}

TEST(EmbossGrave, MatchesTranscription) {
  ExpectMatchesTranscription("effect-emboss-grave", Grave);
}

// Uniform image: Z = 0, w = v, s = 0, so |Z - w| = v and v' = v + P1 60 / 255.
TEST(EmbossGrave, UniformImage) {
  const Image src = UniformImage(4, 3, 0x01FF2000);
  // The added 60 saturates 0xFF at 255, and lifts 0x20 to 92 and 0 to 60.
  auto expect = [](int v) { return uint32_t(std::clamp(v + 255 * 60 / 255, 0, 255)); };
  for (uint32_t p :
       RunEffect("effect-emboss-grave", src, Defaults(LibraryParams("effect-emboss-grave")), {})
           .dst.pixels) {
    EXPECT_EQ(p, 0x01000000u | expect(0xFF) << 16 | expect(0x20) << 8 | expect(0));
  }
}

}  // namespace
