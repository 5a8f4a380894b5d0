// Effects that recolour each pixel by sine waves over its position: Color Vortex, Color
// Patch, Different Sine, Headlights, Pool Shadow, Radiate Outwards, Color Cubes, Nail
// Art, Curtains, Ice Cream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "support/effect_properties.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;

// Compares ten position-wave effects with transcriptions of their formulas. The descriptors are
// registered during static initialisation. Each transcription takes a Case and returns a function
// that computes one pixel, holding the Case by reference, so it can be used only while that Case
// lives. The formulas share the scaled sine and cosine below and leave the final limit of 0 to 255
// to Rgb. The tests after the main comparison use settings where the expected result can be worked
// out by hand or where wide arithmetic matters.
const bool registered = [] {
  const EffectSpec specs[] = {
      {.library = "effect-color-vortex",
       .name = "Color Vortex",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,1700",
       .params = {Slider("Whirlywarp", 0, 255, 251), Slider("Details", 0, 255, 109),
                  Color("Contrast Color", 0x2ADCB5), Color("Fill Color", 0x77154F)}},
      {.library = "effect-color-patch",
       .name = "Color Patch",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,600",
       .params = {Slider("X", 0, 255, 47), Slider("Y", 0, 255, 62), Slider("Red 1", 0, 255, 12),
                  Slider("Red 2", 1, 255, 49), Slider("Green 1", 0, 255, 22),
                  Slider("Green 2", 1, 255, 23), Slider("Blue 1", 0, 255, 34),
                  Slider("Blue 2", 1, 255, 20)}},
      {.library = "effect-different-sine",
       .name = "Different Sine",
       .version = "2.3",
       .opt = "PW",
       .help = "ZDL4.HLP,2600",
       .params = {Slider("Size 1", 0, 255, 58), Slider("Size 2", 0, 255, 91),
                  Color("Color 1", 0x5A8E4C), Color("Color 2", 0xD40014)}},
      {.library = "effect-head-lights",
       .name = "Headlights",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,1000",
       .params = {Slider("X Flow", 0, 255, 70), Slider("Y Flow", 0, 255, 70),
                  Slider("Distance", 0, 255, 50), Slider("Brightness", 0, 255, 111)}},
      {.library = "effect-pool-shadow",
       .name = "Pool Shadow",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,2100",
       .params = {Slider("Wave 1", 0, 255, 151), Slider("Radius", 0, 255, 208),
                  Slider("Vertical 1", 0, 255, 118), Slider("Angle", 0, 255, 146),
                  Slider("Vertical 2", 0, 255, 79), Slider("Wave 2", 0, 255, 192),
                  Slider("Shadow", 0, 255, 131), Slider("Brightness", 0, 255, 147)}},
      {.library = "effect-radiate-outwards",
       .name = "Radiate Outwards",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,500",
       .params = {Slider("Radius 1", 6, 255, 57), Slider("Angle 1", 1, 255, 66),
                  Slider("Radius 2", 6, 255, 65), Slider("Angle 2", 1, 255, 130),
                  Slider("Radius 3", 6, 255, 81), Slider("Angle 3", 1, 255, 98)}},
      {.library = "effect-color-cubes",
       .name = "Color Cubes",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,600",
       .params = {Slider("Magnify", 0, 255, 48), Slider("Melting", 0, 255, 75),
                  Slider("Contrast", 0, 255, 139), Color("Color", 0x66E0C6)}},
      {.library = "effect-nail-art",
       .name = "Nail Art",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,1900",
       .params = {Slider("X Wave", 0, 255, 106), Slider("Y Wave", 0, 255, 92),
                  Color("Color", 0xD95632), Slider("Darken", 0, 255, 129)}},
      {.library = "CURTAINS",
       .name = "Curtains",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2000",
       .params = {Slider("Frill 1", 0, 255, 129), Slider("Frill 2", 0, 255, 71),
                  Slider("Size", 0, 255, 130), Slider("Shade", 0, 255, 197)}},
      {.library = "effect-ice-cream",
       .name = "Ice Cream",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,800",
       .params = {Slider("Angle", 0, 359, 180), Slider("Size", 0, 255, 16),
                  Slider("Transp", 0, 160, 20), Color("Cream Color", 0x70D0F0)}},
  };
  for (const EffectSpec& spec : specs) RegisterEffectProperties(spec);
  return true;
}();

using i64 = int64_t;

// Results are scaled by 512 and angles count 1024 steps per turn, so S(256) is 512. Arguments wrap
// and may be negative.
i64 S(i64 a) { return Case::SinTable(a); }
i64 Co(i64 a) { return Case::CosTable(a); }

PixelFn ColorVortex(const Case& c) {
  return [&c](int x, int y) {
    // D is at least 1 even for a 1x1 image, where 0.707 rounds up, so dividing by it is defined
    // here and in the effects below.
    const i64 R = Chan(c.src.at(x, y), 0), D = HalfDiag(c);
    // These spread the sliders over 4 to 100 for h, -100 to 300 for rw and -500 to 1000 for tw.
    const i64 h = c.P(2) * 96 / 255 + 4, rw = c.P(1) * 400 / 255 - 100,
              tw = c.P(1) * 1500 / 255 - 500;
    const i64 C = S(h * R / 9);
    const double E = std::sqrt(double(i64(x) * 255 / D));
    const i64 k = (S(tw + Angle(c, x, y) + 24) - Co(rw - i64(x) * R / D)) & 1023;
    const i64 K = Round((double(C) - E) * double(Co(k)) / 11.0);
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      // The contrast channel is spread over -180 to 180, so it can push either way from the fill
      // colour, which is scaled to 0 to 200.
      const i64 p = K * (Chan(c.P(3), ch) * 360 / 255 - 180) / 16384 + Chan(c.P(4), ch) * 200 / 255;
      // Bit 256 folds the value back instead of letting it clip: 300 becomes 211. Negative values
      // down to -256 have the bit set too, so -1 becomes 0 and -256 becomes 255.
      v[ch] = (p & 256) ? 511 - (p & 511) : p + 33;
    }
    return Rgb(v);
  };
}

PixelFn ColorPatch(const Case& c) {
  return [&c](int x, int y) {
    // Both axes are scaled by the width, as if the image were 640 wide, so the pattern keeps its
    // proportions on tall images.
    const i64 u = (i64(c.width()) - x - y) * 640 / c.width(),
              w = (i64(c.height()) - y) * 640 / c.width();
    const i64 f = S(Round(std::sqrt(double(c.P(1)) * double(u * u)))) -
                  S(Round(std::sqrt(double(c.P(2)) * double(w * w))));
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      const i64 weight = c.P(3 + 2 * ch), divisor = c.P(4 + 2 * ch);
      // The sliders come in pairs per channel, weight then divisor; the divisor's minimum of 1
      // avoids dividing by zero. Green at 22 and 23 gives (own + 22 * f) / 23. A weight above the
      // divisor makes the share of the source colour negative.
      v[ch] = (Chan(c.src.at(x, y), ch) * (divisor - weight) + f * weight) / divisor;
    }
    return Rgb(v);
  };
}

PixelFn DifferentSine(const Case& c) {
  return [&c](int x, int y) {
    // The sum of two waves runs from -512 to 1536, so o and l run from -127 to 382 and can lie
    // outside the channel range.
    const i64 o = (S(i64(x) * c.P(1)) + S(i64(y) * c.P(1)) + 512) * 255 / 1024;
    const i64 l = (S(i64(x) * c.P(2)) + S(i64(y) * c.P(2)) + 512) * 255 / 1024;
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      const i64 own = Chan(c.src.at(x, y), ch), c1 = Chan(c.P(3), ch), c2 = Chan(c.P(4), ch);
      // The mix from the first colour to the second depends on how differently the two waves lie
      // from the source channel. With own = 100, o = 200 and l = 130, the distances are 100 and
      // 30, so the mix is 70 / 255.
      v[ch] = c1 + std::abs(std::abs(o - own) - std::abs(l - own)) * (c2 - c1) / 255;
    }
    return Rgb(v);
  };
}

PixelFn Headlights(const Case& c) {
  return [&c](int x, int y) {
    // Distance in 64ths of the width: 32 at the left edge on the centre row. It is 0 at the
    // centre, so q is 0 there and the pixel only gains the brightness of P(4).
    const i64 g = Round(Dist(c, x, y) * 64.0 / c.width());
    // P(2) multiplies x in this wave and P(1) multiplies y in the next. The XOR with the other
    // coordinate breaks the waves into blocks.
    const i64 h = S((i64(y) ^ (i64(x) * c.P(2))) * 240 / c.width());
    const i64 l = S((i64(x) ^ (i64(y) * c.P(1))) * 240 / c.width());
    const i64 q = g * std::abs(h + g * c.P(3) - l) / 33;
    const uint32_t p = c.src.at(x, y);
    return Rgb(Chan(p, 0) + c.P(4) - q, Chan(p, 1) + c.P(4) - q, Chan(p, 2) + c.P(4) - q);
  };
}

PixelFn PoolShadow(const Case& c) {
  return [&c](int x, int y) {
    const i64 D = HalfDiag(c), r = Round(Dist(c, x, y));
    const i64 t = S((i64(x) + y) * c.P(1) * 16 / D);
    const i64 u = S((2 * r + 8 * i64(y) * c.P(3)) / D);
    const i64 v = S(r * c.P(2) * 16 / D);
    const i64 w = Co((i64(x) - y) * c.P(4) * 16 / D - Co(i64(x) * c.P(6) * 16 / D + c.P(1)));
    const i64 A = Co(i64(y) * c.P(5) * 16 / D);
    // F is a brightness factor in 256ths, so P(8) = 128 with no shadow leaves colours unchanged.
    // The waves add their sum times P(7) / 1024, rounded down, and can make F negative.
    const i64 F = c.P(8) + (((w + v + t + u - A) * 32 * c.P(7)) >> 15) + 128;
    i64 out[3];
    for (int ch = 0; ch < 3; ++ch) {
      const i64 cf = Chan(c.src.at(x, y), ch) * F;
      // Limits the product before the shift: 240 * 275 = 66000 is above 0xFFFF and gives 255.
      out[ch] = cf < 0 ? 0 : cf > 0xFFFF ? 255 : cf >> 8;
    }
    return Rgb(out);
  };
}

PixelFn RadiateOutwards(const Case& c) {
  return [&c](int x, int y) {
    // Positions are mapped to a 640 x 480 frame for the radius, while the angle below uses the
    // unscaled position. Both are measured from the top left corner, so the angle stays between 0
    // and 256.
    const i64 nx = i64(x) * 640 / c.width(), ny = i64(y) * 480 / c.height();
    const i64 h = Round(std::sqrt(double(nx * nx + ny * ny)));
    const i64 g =
        x == 0 && y == 0 ? 0 : Round(std::atan2(double(y), double(x)) * 512.0 / std::numbers::pi);
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      // Each channel has its own radius and angle slider, whose minimums of 6 and 1 keep the
      // remainders defined. With h = 200, g = 100 and sliders 57 and 66, k = |29 - 34| = 5.
      const i64 k = std::abs(h % c.P(1 + 2 * ch) - g % c.P(2 + 2 * ch));
      // A result below zero is mirrored, not clamped: 3 - 5 becomes 2.
      v[ch] = std::abs(Chan(c.src.at(x, y), ch) - k);
    }
    return Rgb(v);
  };
}

PixelFn ColorCubes(const Case& c) {
  return [&c](int x, int y) {
    const i64 D = HalfDiag(c), u0 = c.P(3) * 40 / 255 + 20;
    // Depends only on the image size and Contrast, so it is one strength for the whole grid.
    const i64 s = S(std::abs(u0 * c.width() / D) + std::abs(u0 * c.height() / D));
    // Three factors of up to 512 divided by 561000 give at most 239 either way; Melting then
    // shifts the result by -50 to 120.
    const i64 p = S(i64(x) * c.P(1) * 40 / D) * Co(i64(y) * c.P(1) * 40 / D) * s / 561000 +
                  c.P(2) * 170 / 255 - 50;
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      // With bit 256 set, the chosen colour replaces the source. That includes small negative
      // values: p = -20 has p & 511 = 492 and gives the colour minus 137.
      v[ch] = (p & 256) ? Chan(c.P(4), ch) - (p & 511) + 355 : Chan(c.src.at(x, y), ch) + p - 60;
    }
    return Rgb(v);
  };
}

// The phase steps over every pixel from the row's left edge, so it is hx × x.
PixelFn NailArt(const Case& c) {
  return [&c](int x, int y) {
    const uint16_t hx = uint16_t(c.P(1) * 639 / 255 + 1);
    // The wraps to 16 bits here and to 32 bits in the product do not alter the phase, because only
    // bits 1 to 10 of the product reach the cosine table.
    const uint16_t l = uint16_t(hx * x);
    const uint32_t product = uint32_t(c.P(2) * 479 / 255 + 1) * l * uint32_t(y);
    const i64 m = Co(int32_t(product) >> 1);
    // Brings the cosine to 0 to 255 and Darken to an offset from -128 to 128.
    const i64 m2 = (m + 511) * 255 / 1023, o = c.P(4) * 256 / 255 - 128;
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch)
      v[ch] = 2 * Chan(c.src.at(x, y), ch) + Chan(c.P(3), ch) * 256 / 255 + o - m2 - 128;
    return Rgb(v);
  };
}

PixelFn Curtains(const Case& c) {
  return [&c](int x, int y) {
    const i64 D = HalfDiag(c), Sz = 255 - c.P(3);
    // The product of three waves over 780800 is at most 171 either way, so h runs from -211 to 131
    // and bit 256 is set exactly when h is negative.
    const i64 h = S(i64(x) * c.P(1) * 10 / D) * Co(i64(x) * c.P(2) * 40 / D) *
                      S(Co(i64(y) * Sz * 32 / D) - S(i64(x) * Sz * 32 / D)) / 780800 -
                  40;
    const uint32_t p = c.src.at(x, y);
    if (h & 256) {
      // A fold shows plain grey, whatever the source. For h = -40 the masked value is 472, and
      // Shade 197 gives 197 - 472 + 310 = 35.
      const i64 l = std::clamp<i64>(c.P(4) - (h & 511) + 310, 0, 255);
      return Rgb(l, l, l);
    }
    return Rgb(Chan(p, 0) + h - 110, Chan(p, 1) + h - 110, Chan(p, 2) + h - 110);
  };
}

PixelFn IceCream(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // Grows from 0 at the centre to about 99 * Size at the corners. Size 16 gives 1584 steps
    // there, roughly one and a half turns.
    const i64 b = 99 * c.P(2) * Round(Dist(c, x, y)) / HalfDiag(c);
    // The last factor depends on the pixel's red channel, so the pattern follows the picture. E
    // stays within 238 of zero, which means bit 256 marks the negative values.
    const i64 E = S(b - (c.P(1) * 1023 / 359 - 512)) * Co(b - Angle(c, x, y)) *
                  Co((-c.P(3) - 106) + Chan(p, 0)) / 562000;
    const bool flat = E & 256;
    // Cream areas get 350 - (E & 511), from -161 at E = -1 to 76 at E = -238; elsewhere the source
    // colour shifts by -150 to 88.
    const i64 g = flat ? 350 - (E & 511) : E - 150;
    const uint32_t base = flat ? uint32_t(c.P(4)) : p;
    return Rgb(Chan(base, 0) + g, Chan(base, 1) + g, Chan(base, 2) + g);
  };
}

TEST(WaveColour, MatchesTranscriptions) {
  const std::pair<const char*, Transcription> effects[] = {
      {"effect-color-vortex", ColorVortex},
      {"effect-color-patch", ColorPatch},
      {"effect-different-sine", DifferentSine},
      {"effect-head-lights", Headlights},
      {"effect-pool-shadow", PoolShadow},
      {"effect-radiate-outwards", RadiateOutwards},
      {"effect-color-cubes", ColorCubes},
      {"effect-nail-art", NailArt},
      {"CURTAINS", Curtains},
      {"effect-ice-cream", IceCream},
  };
  for (const auto& [library, transcription] : effects) {
    // A failed comparison only leaves the helper, so the loop goes on to the next effect; the
    // trace tells which one failed.
    SCOPED_TRACE(library);
    ExpectMatchesTranscription(library, transcription);
  }
}

ParamValues With(const std::string& library, std::initializer_list<std::pair<int, int32_t>> set) {
  ParamValues values = Defaults(LibraryParams(library));
  // n is the parameter number counted from 1, as in P(n), and is used as the key without a shift.
  for (const auto& [n, v] : set) values.ints.at(n) = v;
  return values;
}

TEST(RadiateOutwards, TopLeftPixelKeepsItsColour) {
  std::mt19937 rng(3);
  const Image src = RandomImage(13, 9, rng, false);
  const Image out = RunEffect("effect-radiate-outwards", src,
                              Defaults(LibraryParams("effect-radiate-outwards")), {})
                        .dst;
  // Radius and angle are both 0 at the corner, so every channel's k is 0 for any slider values.
  EXPECT_EQ(out.at(0, 0), src.at(0, 0));
}

TEST(DifferentSine, EqualColoursGiveAFlatImage) {
  std::mt19937 rng(4);
  const Image src = RandomImage(11, 7, rng, false);
  const Image out = RunEffect("effect-different-sine", src,
                              With("effect-different-sine", {{3, 0x3C7A19}, {4, 0x3C7A19}}), {})
                        .dst;
  // With c1 equal to c2 the mix term is zero, whatever the waves and the source; only the flag
  // byte still comes from the source.
  for (size_t i = 0; i < out.pixels.size(); ++i)
    EXPECT_EQ(out.pixels[i], (src.pixels[i] & 0xFF000000u) | 0x3C7A19);
}

TEST(PoolShadow, NoShadowScalesByBrightness) {
  const int brightness = 100;
  const Image out = RunEffect("effect-pool-shadow", UniformImage(6, 5, 0x01F08010),
                              With("effect-pool-shadow", {{7, 0}, {8, brightness}}), {})
                        .dst;
  // Shadow 0 removes the waves and leaves the factor 228 at every position: 0xF0 becomes 240 * 228
  // >> 8 = 213.
  auto scaled = [&](uint32_t c) { return std::min<uint32_t>(c * (brightness + 128) >> 8, 255); };
  for (uint32_t p : out.pixels)
    EXPECT_EQ(p, 0x01000000u | scaled(0xF0) << 16 | scaled(0x80) << 8 | scaled(0x10));
}

// The phase depends on the column alone: a pixel comes out the same whether or not its
// left neighbours are selected or inside the rectangle.
TEST(NailArt, PhaseFollowsTheColumnWhateverIsSelected) {
  std::mt19937 rng(5);
  Image src = RandomImage(30, 6, rng, true);
  const ParamValues values = Defaults(LibraryParams("effect-nail-art"));
  Image everything = src;
  // Selects every pixel without changing its colour, so this run has painted neighbours where the
  // masked one has gaps.
  for (uint32_t& p : everything.pixels) p |= 0x01000000u;
  const Image whole = RunEffect("effect-nail-art", everything, values, {}).dst;
  const Image part =
      RunEffect("effect-nail-art", src, values, {.rect = {7, 1, 29, 5}, .masked = true}).dst;
  for (int y = 1; y < 6; ++y) {
    for (int x = 7; x < 30; ++x) {
      if ((src.at(x, y) >> 24) == 0) continue;
      // The flag bytes are left out of the comparison because the line above may have changed them
      // in one image.
      EXPECT_EQ(part.at(x, y) & 0xFFFFFF, whole.at(x, y) & 0xFFFFFF) << x << "," << y;
    }
  }
}

// A tall, narrow image: the squares of the patch's wave pass 32 bits there.
TEST(ColorPatch, TallImageMatchesWideArithmetic) {
  std::mt19937 rng(6);
  // With a width of 1, the top row scales to 65535 * 640 = 41,942,400, whose square is about
  // 1.8e15.
  const Image src = RandomImage(1, 65535, rng, false);
  const ParamValues values = Extremes(LibraryParams("effect-color-patch"), true);
  EXPECT_TRUE(RunEffect("effect-color-patch", src, values, {}).dst ==
              Transcribe(ColorPatch, src, values, {}));
}

TEST(ColorCubes, FlatGridShiftsByTheMelting) {
  // With Melting at 255 (offset 120) and a zero grid wave, p = 120 everywhere: own + 60.
  const Image out = RunEffect("effect-color-cubes", UniformImage(8, 8, 0x02102030),
                              With("effect-color-cubes", {{1, 0}, {2, 255}}), {})
                        .dst;
  // Bit 256 of 120 is clear, so the source branch applies: 0x10 + 0x3C = 0x4C, with flag byte 2
  // kept.
  for (uint32_t p : out.pixels) EXPECT_EQ(p, 0x024C5C6Cu);
}

}  // namespace
