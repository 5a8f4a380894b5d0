// Effects that recolour each pixel from its own channels and its distance from the
// centre: Posterize, 50s Splash, Neon, Mixed Smudge, Metallic Onion, Metalwork, Zapper,
// Faded Colors, Unreal Glow, Grades of Color.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/effect_properties.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;

// A lambda run once to initialise the flag registers the whole list during static initialisation.
// The order of .params gives the numbers used in the transcriptions: c.P(1) is the first entry,
// c.P(2) the second.
const bool registered = [] {
  const EffectSpec specs[] = {
      {.library = "POSTER",
       .name = "Posterize",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,300",
       .params = {Slider("Bits/Channel", 1, 8, 7)}},
      {.library = "effect-fifties-splash",
       .name = "50s Splash",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,2300",
       .params = {Slider("Threshold", 0, 255, 192)}},
      {.library = "NEON",
       .name = "Neon",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,1300",
       .params = {Slider("Boost", 1, 30, 8), Color("Neon Color", 0x303080)}},
      {.library = "effect-mixed-smudge",
       .name = "Mixed Smudge",
       .version = "2.4",
       .opt = "PW",
       .help = "ZDL4.HLP,1400",
       .params = {Color("Color", 0x0327A1), Slider("Mix 1", 1, 255, 129),
                  Slider("Mix 2", 1, 255, 66)}},
      {.library = "effect-metallic-onion",
       .name = "Metallic Onion",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,1900",
       .params = {Slider("Corrosion", 0, 254, 177), Slider("Color", 0, 255, 53)}},
      {.library = "effect-metal-work",
       .name = "Metalwork",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,400",
       .params = {Slider("Reflection 1", 0, 255, 45), Slider("Reflection 2", 0, 255, 159),
                  Slider("Shine 1", 0, 255, 205), Slider("Shine 2", 0, 255, 210),
                  Slider("Colorize", 0, 255, 99)}},
      {.library = "ZAPPER",
       .name = "Zapper",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,3200",
       .params = {Slider("Red Effect", 0, 255, 69), Slider("Green Effect", 0, 255, 205),
                  Slider("Blue Effect", 0, 255, 175), Slider("Red On Off", 0, 255, 170),
                  Slider("Green On Off", 0, 255, 171), Slider("Blue On Off", 0, 255, 161),
                  Slider("View", 0, 255, 58), Slider("Factor", 0, 255, 174)}},
      {.library = "effect-faded-colors",
       .name = "Faded Colors",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,2100",
       .params = {Slider("Red", 0, 255, 83), Slider("Green", 0, 255, 31),
                  Slider("Blue", 0, 255, 18), Slider("Size", 1, 100, 50)}},
      {.library = "effect-unreal-glow",
       .name = "Unreal Glow",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,1400",
       .params = {Slider("Red Plus", 0, 255, 11), Slider("Green Plus", 0, 255, 42),
                  Slider("Blue Plus", 0, 255, 32), Slider("Red Mult", 0, 255, 6),
                  Slider("Green Mult", 0, 255, 16), Slider("Blue Mult", 0, 255, 20),
                  Slider("Zap", 0, 255, 81), Slider("Mix", 0, 255, 79)}},
      {.library = "GRADES",
       .name = "Grades of Color",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,2900",
       .params = {Slider("Red X", 0, 255, 104), Slider("Red Y", 0, 255, 76),
                  Slider("Green X", 0, 255, 105), Slider("Green Y", 0, 255, 83),
                  Slider("Blue X", 0, 255, 123), Slider("Blue Y", 0, 255, 84)}},
  };
  for (const EffectSpec& spec : specs) RegisterEffectProperties(spec);
  return true;
}();

using i64 = int64_t;

// The weights add up to 256, so a grey pixel gives its own value and the result stays within
// 0..255.
i64 Lum(uint32_t p) { return (77 * Chan(p, 0) + 151 * Chan(p, 1) + 28 * Chan(p, 2)) >> 8; }

PixelFn Posterize(const Case& c) {
  // The returned function keeps a reference to the case, here and in the transcriptions below, so
  // the case must outlive it.
  return [&c](int x, int y) {
    const int n = c.P(1);
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      const i64 top =
          Chan(c.src.at(x, y), ch) >> (8 - n);  // the kept bits, repeated from bit 7 down
      i64 out = 0;
      // Each round places the kept bits n places lower, and a negative position shifts the surplus
      // bits out. For n = 3 and 0xDF, top is 6 and the positions 5, 2 and -1 give 0xC0 | 0x18 |
      // 0x03 = 0xDB.
      for (int at = 8 - n; at > -n; at -= n) out |= at >= 0 ? top << at : top >> -at;
      v[ch] = out;
    }
    return Rgb(v);
  };
}

PixelFn FiftiesSplash(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // The red sum goes to Rgb even when it is outside a byte: at threshold 192, black gives -192
    // and white 828.
    return Rgb(Chan(p, 2) + Chan(p, 0) + 2 * Chan(p, 1) - c.P(1), 0x96, 0x96);
  };
}

PixelFn Neon(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // The smallest channel is the grey share of the pixel. Only that share takes the tint, while
    // the rest of each channel is added back untouched before the boost.
    const i64 m = std::min({Chan(p, 0), Chan(p, 1), Chan(p, 2)});
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch)
      v[ch] = (m * Chan(c.P(2), ch) / 128 + Chan(p, ch) - m) * c.P(1) / 5;
    return Rgb(v);
  };
}

PixelFn MixedSmudge(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // The division applies to blue alone; red and green count in full.
    const i64 t = Chan(p, 0) + Chan(p, 1) + Chan(p, 2) / 3;
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      const i64 own = Chan(p, ch);
      const i64 e = Round(double(Chan(c.P(1), ch) * 257) / 255.0 + 255.5) - t - own;
      // With equal mixes the first term vanishes and the channel is unchanged. When Mix 1 exceeds
      // Mix 2, the weight of |e| is negative. Mix 2 starts at 1, so the divisor is never zero.
      v[ch] = (std::abs(e) * (c.P(3) - c.P(2)) + own * c.P(2)) / c.P(3);
    }
    return Rgb(v);
  };
}

PixelFn MetallicOnion(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // Corrosion ends at 254, where b is 2, so the remainder below never divides by zero.
    const i64 b = Round(255.5 - c.P(1));
    const i64 g = (Lum(p) % b) * 255 / b;
    i64 v[3];
    // Color blends from plain g at 0 to the channel scaled by g / 255 at 255.
    for (int ch = 0; ch < 3; ++ch)
      v[ch] = (g * (255 - c.P(2)) + c.P(2) * (Chan(p, ch) * g / 255)) / 255;
    return Rgb(v);
  };
}

PixelFn Metalwork(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    const i64 lum = Lum(p);
    // The quotients truncate toward zero, so the order of operations matters: Shine 1 at 205 gives
    // -3485 / 255 = -13 and a divisor of 7. Both divisors run down to 3 at 255 and cannot reach
    // zero.
    const i64 e =
        lum - (Case::SinTable(lum * (c.P(1) * 15 / 255 + 5)) / ((-17 * c.P(3)) / 255 + 20) +
               Case::SinTable(lum * (c.P(2) * 20 / 255 + 10)) / ((-14 * c.P(4)) / 255 + 17));
    // Adding Z raises the brightest channel to exactly 255 and the others by the same amount.
    const i64 Z = 255 - std::max({Chan(p, 0), Chan(p, 1), Chan(p, 2)});
    const i64 Y = (255 - c.P(5)) * e / 255;
    i64 v[3];
    // 65025 is 255 squared, one 255 for Colorize and one for the channel. At Colorize 255, Y is 0
    // and only this coloured term remains.
    for (int ch = 0; ch < 3; ++ch) v[ch] = Y + (Z + Chan(p, ch)) * c.P(5) * e / 65025;
    return Rgb(v);
  };
}

PixelFn Zapper(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // The factor truncates before it meets the distance: with View at 58, images narrower than 12
    // pixels get 58 × 11 / 640 = 0 and no rings.
    const i64 k = Round(Dist(c, x, y)) * (i64(c.P(7)) * c.width() / 640) / 255;
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      // The slider picks a source channel: 0..127 red, 128..254 green and only 255 blue.
      const i64 s = Chan(p, int(2 * c.P(1 + ch) / 255));
      // The same three ranges give -1, 0 and 1, so the channel is multiplied by 0, 1 or 2 below.
      const i64 on = 2 * c.P(4 + ch) / 255 - 1;
      v[ch] = ((1 + on) * s + k) ^ (c.P(8) * 70 / 255);
    }
    return Rgb(v);
  };
}

PixelFn FadedColors(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // Multiplying before dividing by the width keeps the precision. With Size 50, half a width
    // from the centre gives 200 / 2 = 100 as the table argument; all channels share the resulting
    // offset.
    const i64 e = Case::SinTable(4 * c.P(4) * Round(Dist(c, x, y)) / c.width());
    return Rgb(Chan(p, 0) + c.P(1) + e, Chan(p, 1) + c.P(2) + e, Chan(p, 2) + c.P(3) + e);
  };
}

PixelFn UnrealGlow(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    // f falls from 512 at Zap 0 to 255 at Zap 255; at 81 it is 512 - 81 = 431.
    const i64 E = 4 * HalfDiag(c), f = (-257 * c.P(7)) / 255 + 512, r = Round(Dist(c, x, y));
    const i64 R = Chan(p, 0), G = Chan(p, 1), B = Chan(p, 2), C = R + G;
    // Mix is a percentage that can reach 255, so above 100 the source's weight turns negative. The
    // quotient by E truncates before it is mixed.
    const i64 b = (c.P(8) * (f - (r * c.P(6)) * (C + B + c.P(3)) / E) + B * (100 - c.P(8))) / 100;
    const i64 g = (G * (100 - c.P(8)) + c.P(8) * (f - (r * c.P(5)) * (C + B + c.P(2)) / E)) / 100;
    // Subtracting R × (Mix - 100) is the same as adding R × (100 - Mix), as in the other two
    // channels.
    const i64 rr = (c.P(8) * (f - (c.P(4) * r) * (C + c.P(1) + B) / E) - R * (c.P(8) - 100)) / 100;
    return Rgb(rr, g, b);
  };
}

PixelFn Grades(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t p = c.src.at(x, y);
    const i64 l = std::abs(Case::SinTable(Round(Dist(c, x, y) * 640.0 / c.width())));
    // cc and x add up to y + 1, the divisor below, so the pixel blends from a at x = 0 to b at x =
    // y + 1 and extrapolates further right. The + 1 keeps row 0 from dividing by zero.
    const i64 cc = y + 1 - x;
    i64 v[3];
    for (int ch = 0; ch < 3; ++ch) {
      const i64 a = Round(std::sqrt(double(l * c.P(2 * ch + 2)))),
                b = Round(std::sqrt(double(l * c.P(2 * ch + 1))));
      v[ch] = std::abs((cc * a + x * b) / (y + 1) - Chan(p, ch));
    }
    return Rgb(v);
  };
}

TEST(ColourFormula, MatchesTranscriptions) {
  const std::pair<const char*, Transcription> effects[] = {
      {"POSTER", Posterize},
      {"effect-fifties-splash", FiftiesSplash},
      {"NEON", Neon},
      {"effect-mixed-smudge", MixedSmudge},
      {"effect-metallic-onion", MetallicOnion},
      {"effect-metal-work", Metalwork},
      {"ZAPPER", Zapper},
      {"effect-faded-colors", FadedColors},
      {"effect-unreal-glow", UnrealGlow},
      {"GRADES", Grades},
  };
  for (const auto& [library, transcription] : effects) {
    // Names the effect in each failure, which the shared loop would otherwise hide.
    SCOPED_TRACE(library);
    ExpectMatchesTranscription(library, transcription);
  }
}

// One run with the given parameters (the rest at their defaults) over `src`.
Image RunWith(const std::string& library, const Image& src,
              std::initializer_list<std::pair<int, int32_t>> set) {
  ParamValues values = Defaults(LibraryParams(library));
  // Keys are parameter numbers from 1; at() throws for one outside the list.
  for (const auto& [n, v] : set) values.ints.at(n) = v;
  return RunEffect(library, src, values, {}).dst;
}

TEST(Posterize, RepeatsTheKeptBitsDownThroughTheByte) {
  const struct {
    int bits;
    uint32_t in, out;
  } cases[] = {
      {8, 0x01A37F, 0x01A37F},  // identity
      {1, 0x7F80FF, 0x00FFFF},  // each channel by its own top bit
      {2, 0xBF8000, 0xAAAA00},  // 10xxxxxx becomes 10101010
      {3, 0xFFE0DF, 0xFFFFDB},  // 110 -> 110 110 11
  };
  for (const auto& t : cases) {
    const Image out = RunWith("POSTER", UniformImage(3, 2, 0x05000000 | t.in), {{1, t.bits}});
    for (uint32_t p : out.pixels) EXPECT_EQ(p, 0x05000000 | t.out) << "bits " << t.bits;
  }
}

TEST(Neon, GreyPixelIsTintedInFifths) {
  const int m = 200, boost = 7;
  const Image out = RunWith("NEON", UniformImage(2, 2, 0x01C8C8C8), {{1, boost}, {2, 0x104080}});
  // In a grey pixel nothing exceeds the minimum, so only the tinted share is left. For m = 200 the
  // three channels give 25 × 7 / 5 = 35, 100 × 7 / 5 = 140 and 200 × 7 / 5 = 280, capped at 255.
  auto tinted = [&](int n) { return uint32_t(std::min(m * n / 128 * boost / 5, 255)); };
  EXPECT_EQ(out.pixels[0], 0x01000000 | tinted(0x10) << 16 | tinted(0x40) << 8 | tinted(0x80));
}

TEST(MetallicOnion, CorrosionAtMaximumAlternatesByParityOfBrightness) {
  // Grey pixels: lum = (256 m) >> 8 = m. With Color 0, every channel becomes g.
  Image src = UniformImage(2, 1, 0x01646464);
  // Brightness 100 and 101 with b = 2 leave remainders 0 and 1, so g is 0 and 255 / 2 = 127, or
  // 0x7F.
  src.at(1, 0) = 0x01656565;
  const Image out = RunWith("effect-metallic-onion", src, {{1, 254}, {2, 0}});
  EXPECT_EQ(out.pixels[0], 0x01000000u);
  EXPECT_EQ(out.pixels[1], 0x017F7F7Fu);
}

TEST(Zapper, EffectAtMaximumCopiesBlueIntoEveryChannel) {
  // 255 selects blue, the switches at 200 give a multiplier of 1, and View and Factor at 0 remove
  // the distance term and the exclusive or. Blue 0x56 is left in each channel.
  const Image out =
      RunWith("ZAPPER", UniformImage(4, 3, 0x02123456),
              {{1, 255}, {2, 255}, {3, 255}, {4, 200}, {5, 200}, {6, 200}, {7, 0}, {8, 0}});
  for (uint32_t p : out.pixels) EXPECT_EQ(p, 0x02565656u);
}

// Tall images: the glow's products and the patch's squares pass 32 bits there.
TEST(UnrealGlow, TallImageMatchesWideArithmetic) {
  std::mt19937 rng(7);
  // The distance from the centre reaches about 32767. Times a multiplier of 255 and a sum of up to
  // 1020, that is about 8.5 billion.
  const Image src = RandomImage(1, 65535, rng, false);
  const ParamValues values = Extremes(LibraryParams("effect-unreal-glow"), true);
  const Image out = RunEffect("effect-unreal-glow", src, values, {}).dst;
  // Compared inside EXPECT_TRUE, so a failure does not print both images.
  EXPECT_TRUE(out == Transcribe(UnrealGlow, src, values, {}));
}

}  // namespace
