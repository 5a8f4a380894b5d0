// Patterns painted from each pixel's column and row: Sine Blobs I to IV, Dolphin,
// Strings, Color Balls and Raspberry Texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "support/effect_properties.h"
#include "support/pattern_reference.h"
#include "support/source_independence.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;
using namespace zdltest::reference;

// The seven entries of d skip Phase, which starts at 0, so they do not line up with the parameter
// numbers. Those count from 1 in the order listed: d[4], the red frequency, is read back as
// c.P(6).
EffectSpec SineBlobs(const char* library, const char* roman, const int (&d)[7]) {
  return {
      .library = library,
      .name = std::string("Sine Blobs ") + roman,
      .version = "2.00",
      .opt = "PW",
      .help = "ZDL.HLP,2800",
      .params = {Slider("Control 1", 0, 255, d[0]), Slider("Control 2", 0, 255, d[1]),
                 Slider("Control 3", 0, 255, d[2]), Slider("Control 4", 0, 255, d[3]),
                 Slider("Phase", -255, 255, 0), Slider("Red Frequency", 0, 255, d[4]).AtLevel(2),
                 Slider("Green Frequency", 0, 255, d[5]).AtLevel(2),
                 Slider("Blue Frequency", 0, 255, d[6]).AtLevel(2)}};
}

// The lambda runs while this file's globals are initialised, so the properties are registered
// before the tests start. Reordering a params list would shift the numbers that the transcriptions
// pass to c.P.
const bool registered = [] {
  const EffectSpec specs[] = {
      SineBlobs("effect-sine-blobs-1", "I", {45, 105, 47, 10, 124, 101, 113}),
      SineBlobs("effect-sine-blobs-2", "II", {20, 128, 165, 21, 41, 30, 37}),
      SineBlobs("effect-sine-blobs-3", "III", {7, 59, 63, 19, 34, 43, 58}),
      SineBlobs("effect-sine-blobs-4", "IV", {34, 74, 76, 48, 46, 54, 46}),
      {.library = "DOLPHIN",
       .name = "Dolphin",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2200",
       .params = {Slider("Generator 1", 0, 255, 25).AtLevel(2),
                  Slider("Generator 2", 0, 255, 83).AtLevel(2), Slider("Phase", 0, 255, 196),
                  Slider("Shade", 0, 255, 255), Slider("Color Cycle", 0, 255, 145),
                  Slider("Light", 0, 255, 57), Slider("Background", 0, 255, 176),
                  Slider("Brightness", 0, 255, 157).AtLevel(2)}},
      {.library = "STRINGS",
       .name = "Strings",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2400",
       .params = {Slider("Warp 1", 0, 255, 94), Slider("Warp 2", 0, 255, 147),
                  Color("Outline", 0xCE95D9), Color("Body", 0xCDBB67)}},
      {.library = "effect-color-balls",
       .name = "Color Balls",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,300",
       .params = {Slider("Red 1", 0, 255, 25), Slider("Red 2", 0, 255, 32),
                  Slider("Green 1", 0, 255, 33), Slider("Green 2", 0, 255, 52),
                  Slider("Blue 1", 0, 255, 74), Slider("Blue 2", 0, 255, 15)}},
      {.library = "effect-raspberry-texture",
       .name = "Raspberry Texture",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,2600",
       .params = {Slider("Upleft", 1, 255, 1), Slider("Bottomright", 1, 255, 143),
                  Slider("Upright", 1, 255, 143), Slider("Bottomleft", 1, 255, 1),
                  Color("Color", 0xE8863F)}},
  };
  for (const EffectSpec& spec : specs) RegisterEffectProperties(spec);
  return true;
}();

i64 Len(i64 a, i64 b) { return Round(std::sqrt(double(a) * double(a) + double(b) * double(b))); }

// Triangle wave of period 512 over the whole integer line.
i64 Folded(i64 v) {
  // The remainder of a negative number is negative in C++, hence the added 512 and the second
  // remainder: -1 becomes 511 and folds to 0. Peak and trough both last two steps, as 255 and 256
  // give 255 while 511 and 512 give 0.
  const i64 m = ((v % 512) + 512) % 512;
  return m < 256 ? m : 511 - m;
}

// The common colouring of the sine blobs, around a member's field value v(x, y, H).
template <typename Field>
Transcription Blobs(Field field) {
  // H is worked out once per case, in the outer lambda. The inner one keeps a reference to c, so
  // the case must outlive the returned function.
  return [field](const Case& c) -> PixelFn {
    const i64 H = HalfDiagonal(c);
    return [&c, H, field](int x, int y) {
      const i64 v = field(c, x, y, H);
      // A channel's gain multiplies v before the division, which truncates toward zero: v = 8192
      // with gain 101 adds 50 to the phase. Folded keeps the sum within 0 to 255, so the three
      // values can be packed without clamping.
      auto ch = [&](int n) { return Folded(c.P(5) + v * c.P(n) / 16384); };
      return uint32_t(ch(6) << 16 | ch(7) << 8 | ch(8));
    };
  };
}

const Transcription kSineBlobsI = Blobs([](const Case& c, i64 x, i64 y, i64 H) {
  const i64 c1 = c.P(1), c2 = c.P(2), c3 = c.P(3), c4 = c.P(4);
  return 32 * S(x * c1 * 32 / H + C(y * c2 * 16 / H)) +
         32 * S(y * c3 * 32 / H + C(x * c4 * 16 / H));
});

const Transcription kSineBlobsII = Blobs([](const Case& c, i64 x, i64 y, i64 H) {
  const i64 c1 = c.P(1), c2 = c.P(2), c3 = c.P(3), c4 = c.P(4);
  return (S(x * c1 * 32 / H) - S(y * c2 * 32 / H)) * (C(y * c3 * 32 / H) - C(x * c4 * 32 / H)) / 12;
});

// Each control is used twice: with factor 64 as the main argument of one term and with factor 32
// inside another term. Changing one control therefore alters two of the four terms.
const Transcription kSineBlobsIII = Blobs([](const Case& c, i64 x, i64 y, i64 H) {
  const i64 c1 = c.P(1), c2 = c.P(2), c3 = c.P(3), c4 = c.P(4);
  return 32 * (C(x * c2 * 64 / H - S(y * c3 * 32 / H)) + S(x * c1 * 64 / H + C(y * c2 * 32 / H)) +
               S(y * c3 * 64 / H + C(x * c4 * 32 / H)) - C(y * c4 * 64 / H - S(x * c1 * 32 / H)));
});

const Transcription kSineBlobsIV = Blobs([](const Case& c, i64 x, i64 y, i64 H) {
  const i64 c1 = c.P(1), c2 = c.P(2), c3 = c.P(3), c4 = c.P(4);
  const double dx = double(x - c.width() / 2), dy = double(y - c.height() / 2);
  const i64 u = Round(std::sqrt(dx * dx + dy * dy));
  const i64 ix = x == 1, iy = y == 1;  // 1 / x and 1 / y; 0 on column and row 0 as well
  // The distance u enters unscaled. Control 1 at 128 cancels the (u - y) part, and smaller values
  // reverse its sign. std::cos takes radians; since ix is 0 outside column 1, it adds the constant
  // 32 to the argument there.
  return u + 32 * C((x - y) * c4 * 16 / H - S(c2 * y * 32 / H)) +
         32 * S((c1 - 128) * (u - y) * 16 / H + C(iy * c2 * 32 / H)) +
         S(Round(std::cos(double(ix * c4 * 32 / H)) * 32.0 + double(c3 * y * 32 / H))) -
         32 * C(c3 * y * 64 / H);
});

// The recurrence is walked over the whole rectangle first, through unselected pixels
// and the two lead-in steps of every row; the pixel function reads the result.
PixelFn Dolphin(const Case& c) {
  static constexpr i64 kShades[4][8] = {{0, 50, 300, 20, 40, -120, 0, 300},
                                        {190, 0, 240, 160, 110, 90, 140, 340},
                                        {120, 40, 290, 80, -90, -150, 90, 310},
                                        {20, -140, 265, 50, 0, -150, -10, 315}};
  // Shade runs from 0 to 255, so the index stays within 0 to 3; the default 255 picks the last
  // row.
  const i64* K = kShades[c.P(4) / 64];
  const i64 Ra = K[0], Rb = K[1], Rc = K[2], Ga = K[3], Gb = K[4], Ba = K[5], Bb = K[6], Bc = K[7];
  const i64 Lt = 255 - c.P(6), Cc = c.P(5) * 1400 / 255 - 700, Bt = c.P(8) * 150 / 255 - 100,
            Bg = c.P(7), Ph = c.P(3);
  const i64 G1 = c.P(1) * 220 / 255 + 30, G1y = c.P(1) * 150 / 255 + 50, G2 = c.P(2) * 180 / 255;
  const i64 w = c.width(), h = c.height();
  Rect r = c.setup.rect;
  if (r.right < r.left) r = WholeImage(c.src);
  auto out = std::make_shared<std::vector<uint32_t>>(size_t(w * h));
  // Set once, before the first row: the state at the end of a row is carried into the lead-in of
  // the next.
  i64 cs = 0, d = 0, e = 0, f = 0, v = 0;
  for (i64 y = r.top; y <= r.bottom; ++y) {
    for (i64 x = r.left - 2; x <= r.right; ++x) {
      const i64 B = std::abs(-450 * Lt / 255 + cs - v - -1200 * Lt / 255 - 750);
      // The shift by 9 rounds down where / 512 would round toward zero: -1 >> 9 is -1, but -1 /
      // 512 is 0.
      const i64 J = (C(Len(cs + 255, v + Cc)) * B) >> 9;
      const i64 A = Len(cs + -1000 * Lt / 255 + 400, v - 500);
      const i64 L = (A * S(std::abs(cs + 255 - v - Cc))) >> 9;
      // The divisor runs from 3 to 5. N cannot be negative, as Len is a rounded root, so the
      // divisors of the three channels below stay at 160 or more.
      const i64 N = Len(J, 2 * L) / (Bg * 2 / 255 + 3);
      const i64 k = std::abs(J - L);
      const i64 P = ((k * C(N)) >> 9) / 4;
      // Neither k nor N is negative, so the angle lies in 0 to 256, with 128 where they are equal;
      // two zeros are given 0 explicitly.
      const i64 Q =
          k == 0 && N == 0 ? 0 : Round(std::atan2(double(k), double(N)) * 512.0 / std::numbers::pi);
      const i64 R = std::abs(N - k);
      const i64 Z = -(2 * P * Bg) / 255;
      const i64 red = (std::abs(std::abs(Ra + Q - R) - J - Rb) + 160) * 460 / (15 * N + 160) + P +
                      Z + Rc + Bt - 205;
      const i64 green =
          (std::abs(std::abs(Ga + Q - R) - J - Gb) + 160) * 460 / (20 * N + 160) + P + Z + Bt + 95;
      const i64 blue = (std::abs(std::abs(Q + Ba - R) - J - Bb) + 160) * 460 / (25 * N + 160) + P +
                       Z + Bc + Bt - 205;
      // The colour comes from the state left by the previous step, and only then is the state
      // advanced. Lead-in columns go through the same steps but have no slot in the buffer.
      if (x >= r.left) (*out)[size_t(y * w + x)] = Rgb(red, green, blue);
      const i64 f2 = C(x * G1 * 14 / w);
      const i64 d2 = C(y * G1y * 14 / h);
      const i64 c2 = (C(f2) * (e + Ph * (f - e) / 255 + C(-y * (G2 + 40) * 14 / h))) >> 9;
      const i64 e2 = d + C(x * (G2 + 60) * 14 / w) - d * Ph * 2 / 255;
      // All five are replaced together, after c2 and e2 have read the old d, e and f. Assigning
      // earlier would shorten the recurrence by a step.
      cs = c2, d = d2, e = e2, f = f2, v = Len(d2, e2);
    }
  }
  return [out, w](int x, int y) { return (*out)[size_t(y * w + x)]; };
}

PixelFn Strings(const Case& c) {
  return [&c](i64 x, i64 y) {
    const i64 W1 = c.P(1), W2 = c.P(2), w = c.width(), h = c.height();
    // The two 265s cancel, leaving the absolute difference of the two outer S terms; the 205s in q
    // do the same.
    const i64 g = std::abs(
        S(y * W1 * 16 / h + S(x * (W2 * 205 / 255 + 50) * 8 / w)) -
        (S(-x * (W1 * 140 / 255 + 100) * 16 / w + 2 * S(y * (W2 * -170 / 255 + 170) * 8 / h)) -
         265) -
        265);
    const i64 q =
        std::abs(S(y * W1 * 16 / h + S((W2 * -140 / 255 + 220) * -x * 8 / w)) -
                 (S(x * W1 * 16 / w + 2 * S(-y * (W2 * 210 / 255 + 40) * 8 / h)) - 205) - 205);
    const i64 v = S(std::abs(g - q)) / 2;
    // For v = 100, A is 188 - 46 = 142 and B is 90, so M is 142; for v = 255, B = 203 exceeds A =
    // 70 and takes over.
    const i64 A = v * -118 / 255 + 188, B = std::abs(A - v - 222) / 2, M = std::max(A, B);
    auto ch = [&](int shift) {
      // The larger of the outline and body values wins. With v = 100, an Outline byte of 206 gives
      // 246 + 100 - 255 = 91 and a Body byte of 205 gives 142 - 50 = 92, so the body shows.
      return std::max(Byte(c.P(3), shift) * 305 / 255 + v - 255, M - (255 - Byte(c.P(4), shift)));
    };
    return Rgb(ch(16), ch(8), ch(0));
  };
}

// The squares times the frequencies wrap to 32 bits before the root.
PixelFn ColorBalls(const Case& c) {
  return [&c](i64 x, i64 y) {
    const i64 w = c.width(), h = c.height();
    const i64 p = (w - x - y) * 640 / w, q = (h - y) * 640 / w;
    // Going through uint32_t keeps the low 32 bits: d = 96000 with k = 1 gives 9216000000, which
    // wraps to 626065408, so the root is 25021 and not 96000.
    auto wave = [](i64 d, i64 k) {
      return S(Round(std::sqrt(double(int32_t(uint32_t(d * d * k))))));
    };
    auto ch = [&](int n) { return wave(p, c.P(n)) - wave(q, c.P(n + 1)); };
    return Rgb(ch(1), ch(3), ch(5));
  };
}

PixelFn RaspberryTexture(const Case& c) {
  return [&c](i64 x, i64 y) {
    const i64 w = c.width(), h = c.height();
    const i64 L = x * 640 / w, T = y * 640 / w, R = (w - x) * 640 / w, B = (h - y) * 640 / w;
    // Each corner distance repeats with its own period. The sliders start at 1, so no remainder is
    // taken by 0; a period of 1, the default for Upleft and Bottomleft, leaves 0 and switches its
    // corner off.
    const i64 m = Len(L, T) % c.P(1) + Len(R, B) % c.P(2) + Len(T, R) % c.P(3) + Len(B, L) % c.P(4);
    auto ch = [&](int shift) { return std::min<i64>(std::abs(Byte(c.P(5), shift) - m), 255); };
    return Rgb(ch(16), ch(8), ch(0));
  };
}

struct Family {
  const char* library;
  Transcription transcription;
};
// One entry here puts an effect under both table-driven tests below. The sine blob transcriptions
// are copied into the table during initialisation, so they must be defined above it.
const Family kFamily[] = {
    {"effect-sine-blobs-1", kSineBlobsI},
    {"effect-sine-blobs-2", kSineBlobsII},
    {"effect-sine-blobs-3", kSineBlobsIII},
    {"effect-sine-blobs-4", kSineBlobsIV},
    {"DOLPHIN", Dolphin},
    {"STRINGS", Strings},
    {"effect-color-balls", ColorBalls},
    {"effect-raspberry-texture", RaspberryTexture},
};

TEST(WaveFieldPatterns, MatchTranscriptions) {
  for (const Family& f : kFamily) {
    SCOPED_TRACE(f.library);
    ExpectMatchesTranscription(f.library, f.transcription);
  }
}

TEST(WaveFieldPatterns, IgnoreSourceColours) {
  for (const Family& f : kFamily) ExpectIgnoresSourceColours(f.library);
}

uint32_t Colour(uint32_t pixel) { return pixel & 0xFFFFFF; }

// With all three gains 0 every channel is the folded phase.
TEST(SineBlobs, ZeroGainsGiveTheFoldedPhase) {
  const struct {
    int phase;
    uint32_t channel;
  } cases[] = {{255, 255}, {-1, 0}, {-255, 254}, {100, 100}};
  std::mt19937 rng(14);
  const Image src = RandomImage(9, 6, rng, false);
  for (const char* library : {"effect-sine-blobs-1", "effect-sine-blobs-2", "effect-sine-blobs-3",
                              "effect-sine-blobs-4"}) {
    ParamValues values = RandomValues(LibraryParams(library), rng);
    for (const auto& t : cases) {
      values.ints[5] = t.phase;
      values.ints[6] = values.ints[7] = values.ints[8] = 0;
      for (uint32_t p : RunEffect(library, src, values, {}).dst.pixels) {
        // Multiplying by 0x010101 repeats the byte in all three channels, so 254 becomes 0xFEFEFE.
        ASSERT_EQ(Colour(p), t.channel * 0x010101u) << library << " phase " << t.phase;
      }
    }
  }
}

// Unselected pixels are skipped but still step the recurrence: the selected pixels
// match an unmasked run of the same rectangle.
TEST(Dolphin, StateAdvancesThroughUnselectedPixels) {
  std::mt19937 rng(16);
  const Image src = RandomImage(21, 13, rng, true);
  const ParamValues values = Defaults(LibraryParams("DOLPHIN"));
  RunSetup setup;
  setup.rect = {4, 2, 18, 11};
  // The same rectangle is used for both runs, so the recurrence has the same history and only the
  // mask differs.
  const Image full = RunEffect("DOLPHIN", src, values, setup).dst;
  setup.masked = true;
  const Image masked = RunEffect("DOLPHIN", src, values, setup).dst;
  for (int y = 2; y <= 11; ++y) {
    for (int x = 4; x <= 18; ++x) {
      const bool selected = (src.at(x, y) >> 24) != 0;
      EXPECT_EQ(masked.at(x, y), selected ? full.at(x, y) : src.at(x, y)) << x << ", " << y;
    }
  }
}

// A partial rectangle starts the recurrence afresh, so it differs from the same area of
// a full run.
TEST(Dolphin, PartialRectangleDiffersFromFullRun) {
  std::mt19937 rng(18);
  const Image src = RandomImage(32, 24, rng, false);
  const ParamValues values = Defaults(LibraryParams("DOLPHIN"));
  const Image full = RunEffect("DOLPHIN", src, values, {}).dst;
  RunSetup setup;
  setup.rect = {0, 12, 31, 23};
  const Image part = RunEffect("DOLPHIN", src, values, setup).dst;
  int differing = 0;
  for (int y = 12; y <= 23; ++y) {
    for (int x = 0; x < 32; ++x) differing += part.at(x, y) != full.at(x, y);
  }
  // One differing pixel is enough. The rectangle begins at column 0 like the full run, so in the
  // transcription the two lead-in steps replace nearly all of the earlier state: only cs at the
  // first pixel, (0, 12), still depends on the previous row, through d.
  EXPECT_GT(differing, 0);
}

// Images far taller than wide wrap the squares; the result still follows the formula.
TEST(ColorBalls, TallImagesMatchTranscription) {
  std::mt19937 rng(20);
  const Image src = RandomImage(2, 300, rng, false);
  const ParamValues values = Extremes(LibraryParams("effect-color-balls"), true);
  EXPECT_EQ(RunEffect("effect-color-balls", src, values, {}).dst,
            Transcribe(ColorBalls, src, values, {}));
}

}  // namespace
