// Patterns painted from each pixel's polar position about the centre: Pinwheel I, II
// and III, Ringmaster, Starfish, Amazing Whirlpool, Kaleidoscope, Radial Sinality and
// Two Lens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "support/effect_properties.h"
#include "support/pattern_reference.h"
#include "support/source_independence.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;
using namespace zdltest::reference;

// Checks nine effects that paint from position alone, by recomputing each pixel from formulas. The
// lambda registers the expected descriptors during static initialisation. Each transcription
// derives the per-image constants once, then returns a function that, except for the lens pattern,
// turns x and y into radius and angle through At and builds three channels. One table pairs
// libraries with transcriptions for the comparison and source-independence tests; the remaining
// tests run the effects on large images, at parameter limits, in narrowed rectangles and with
// clicks.
const bool registered = [] {
  const EffectSpec specs[] = {
      {.library = "effect-pinwheel-1",
       .name = "Pinwheel I",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,4100",
       .params = {Slider("Spokes 1", 1, 24, 9), Slider("Spokes 2", 1, 24, 3),
                  Slider("Twist 1", -8, 8, -8), Slider("Twist 2", -8, 8, 2),
                  Slider("Color Transform", 1, 16, 8), Color("Color", 0xD2B86D)}},
      {.library = "effect-pinwheel-2",
       .name = "Pinwheel II",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,4200",
       .params = {Check("Pattern A/B", 1), Slider("Spokes 1", 1, 24, 9),
                  Slider("Spokes 2", 1, 24, 3), Slider("Twist 1", -8, 8, -8),
                  Slider("Twist 2", -8, 8, 2), Slider("Color Transform", 1, 8, 8),
                  Color("Color", 0x5018BD)}},
      {.library = "effect-pinwheel-3",
       .name = "Pinwheel III",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,4300",
       .params = {Check("Pattern A/B", 1), Slider("Spokes 1", 0, 255, 40),
                  Slider("Spokes 2", 0, 255, 40), Slider("Twist 1", -128, 127, 8),
                  Slider("Twist 2", -128, 127, -16), Slider("Color Transform", 0, 255, 152),
                  Color("Color", 0x55B600)}},
      {.library = "effect-ring-master",
       .name = "Ringmaster",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,4700",
       .params = {Slider("Arms", 1, 16, 3), Slider("Radius", 0, 255, 56),
                  Slider("Thickness", 0, 255, 128), Slider("Twist", 0, 255, 64),
                  Color("Color", 0xC03033)}},
      {.library = "STARFISH",
       .name = "Starfish",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,4000",
       .params = {Slider("Outline Width", 1, 255, 69), Slider("Radius", 0, 255, 187),
                  Slider("Rotation", 0, 255, 133), Slider("Softness", 0, 255, 173),
                  Slider("Petals", 0, 255, 136), Color("Color", 0x4F6BDA)}},
      {.library = "AMAZING",
       .name = "Amazing Whirlpool",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,900",
       .params = {Slider("Angle 1", 0, 255, 6), Slider("Spin 1", 0, 255, 0),
                  Slider("Angle 2", 0, 255, 6), Slider("Spin 2", 0, 255, 2),
                  Slider("Angle 3", 0, 255, 3), Slider("Spin 3", 0, 255, 0)}},
      {.library = "effect-mirror-tube",
       .name = "Kaleidoscope",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,100",
       .params = {Slider("Red 1", 0, 128, 8), Slider("Red 2", 0, 128, 30),
                  Slider("Green 1", 0, 128, 12), Slider("Green 2", 0, 128, 23),
                  Slider("Blue 1", 0, 128, 16), Slider("Blue 2", 0, 128, 31)}},
      {.library = "effect-radial-sinality",
       .name = "Radial Sinality",
       .version = "2.00",
       .opt = "PWC",
       .help = "ZDL3.HLP,2500",
       .params = {Slider("Zoom", 0, 255, 46), Slider("Angle 1", 0, 255, 32),
                  Slider("Angle 2", 0, 255, 106), Slider("Multiplier", 0, 255, 39),
                  Slider("Yellow Color", 0, 255, 94)}},
      {.library = "effect-two-lens",
       .name = "Two Lens",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,1900",
       .params = {Slider("Size 1", 0, 255, 45), Point("Pos 1", 24576, 32768),
                  Slider("Size 2", 0, 255, 62), Point("Pos 2", 32768, 32768),
                  Slider("Exposition", 0, 255, 0).AtLevel(2), Slider("Shade", 0, 255, 175)}},
  };
  for (const EffectSpec& spec : specs) RegisterEffectProperties(spec);
  return true;
}();

// Angle of (x, y) in 1024 steps per turn, from -512 to 512, with the origin fixed at 0. It takes
// doubles because TwoLens also passes it field values, not only pixel offsets.
i64 Steps(double y, double x) {
  return x == 0 && y == 0 ? 0 : Round(std::atan2(y, x) * 512.0 / std::numbers::pi);
}

struct Polar {
  double r;  // exact radius
  i64 u;     // rounded radius
  i64 a;     // angle in table steps
};
// Integer halving makes the centre a whole pixel: a 12 × 9 image has it at (6, 4).
Polar At(const Case& c, int x, int y) {
  const double dx = x - c.width() / 2, dy = y - c.height() / 2;
  const double r = std::sqrt(dx * dx + dy * dy);
  return {r, Round(r), Steps(dy, dx)};
}

// Mixes x over y with weight (c - 64) / 128: c = 64 gives y and c = 192 gives x. Values beyond
// those extrapolate: for x = 200 and y = 100, c = 255 gives 249 and c = 0 gives 50.
i64 Blend(i64 x, i64 y, i64 c) { return y + (x - y) * (c - 64) / 128; }
bool Bit(i64 flags, int n) { return (flags >> n) & 1; }

PixelFn PinwheelI(const Case& c) {
  return [&c](int x, int y) {
    const Polar p = At(c, x, y);
    // Each wave turns with the angle times its spokes, and the twist shifts the angle by whole
    // steps per pixel of radius, which bends the spokes.
    const i64 p1 = (S(c.P(1) * (p.a + c.P(3) * p.u)) + 512) / 4,
              p2 = (S(c.P(2) * (p.a + c.P(4) * p.u)) + 512) / 4;
    const i64 lo = std::min(p1, p2), hi = std::max(p1, p2), t = c.P(5), col = c.P(6);
    // Bits of Color Transform choose, per channel, between the larger or smaller wave and a signed
    // difference. The default 8 sets only bit 3, so blue mixes in the smaller wave and the other
    // operands stay differences.
    return Rgb(Blend(Bit(t, 2) ? hi : p2 - p1, Bit(t, 5) ? lo : p1 - p2, Byte(col, 16)),
               Blend(Bit(t, 1) ? hi : p2 - p1, Bit(t, 4) ? lo : p1 - p2, Byte(col, 8)),
               Blend(Bit(t, 0) ? hi : p2 - p1, Bit(t, 3) ? lo : p1 - p2, Byte(col, 0)));
  };
}

PixelFn PinwheelII(const Case& c) {
  return [&c](int x, int y) {
    const Polar p = At(c, x, y);
    const i64 p1 = (S(c.P(2) * (p.a + c.P(4) * p.u)) + 512) / 4,
              p2 = (S(c.P(3) * (p.a + c.P(5) * p.u)) + 512) / 4;
    const i64 lo = std::min(p1, p2), hi = std::max(p1, p2), d = std::abs(p1 - p2), t = c.P(6),
              col = c.P(7);
    const i64 cr = Byte(col, 16), cg = Byte(col, 8), cb = Byte(col, 0);
    // Red alone depends on Pattern A/B, and only when bit 2 is clear. The added 32 keeps the
    // divisor above zero for a colour without red. The default transform 8 has bits 0 to 2 clear,
    // so green and blue then scale the wave difference: d = 100 with a green byte of 0x18 gives
    // 100 * 24 / 128 = 18.
    const i64 red = Bit(t, 2) ? Blend(hi, lo, cr)
                    : c.P(1)  ? S(p1 * p2 / (cr + 32)) / 2
                              : d * cr / 128;
    return Rgb(red, Bit(t, 1) ? Blend(hi, lo, cg) : d * cg / 128,
               Bit(t, 0) ? Blend(hi, lo, cb) : d * cb / 128);
  };
}

PixelFn PinwheelIII(const Case& c) {
  const i64 H = HalfDiagonal(c);
  const i64 Mq = std::max<i64>(H * H / 256, 1);  // images below a half diagonal of 16 divide by 1
  return [&c, H, Mq](int x, int y) {
    const Polar p = At(c, x, y);
    const bool on = c.P(1) != 0;
    // One spoke wave for a spokes and twist pair; both waves share the pattern choice and the
    // pixel. The slider maps to a whole spoke number: 40 gives 3.6 + 1.5, rounded to 5.
    auto wave = [&](i64 spokes, i64 twist) {
      const i64 n = Round(spokes * 23 / 255.0 + 1.5);
      if (!on) {
        // A grows with the square of the radius and reaches about 256 at the corners, whatever the
        // image size. There twist -128 turns the pattern back by about 512 steps, half a turn,
        // while twist 127 almost cancels A.
        const i64 A = p.u * p.u / Mq;
        const i64 F = Round(double(2 * A * twist) / 255.0 + 0.5 - double(A));
        return S((p.a + F) * n) / 4;
      }
      const i64 B = Round(double(2 * p.u * twist) / 255.0 + 0.5);
      // With the pattern box checked the shift follows the squared radius in pixels, so it grows
      // with the image. The division by 256 comes after all the products, before the spokes
      // multiply.
      return S((p.a + p.u * (p.u - B / H) * twist / 256) * n) / 4;
    };
    const i64 p1 = wave(c.P(2), c.P(4)), p2 = wave(c.P(3), c.P(5));
    const i64 lo = std::min(p1, p2), hi = std::max(p1, p2), d = std::abs(p1 - p2), t = c.P(6),
              col = c.P(7);
    const i64 cr = Byte(col, 16), cg = Byte(col, 8), cb = Byte(col, 0);
    // The unchecked pattern moves red from p1 toward the difference d as the colour's red byte
    // goes from 0 to 255. The default transform 152 sets bits 7, 4 and 3, so red mixes hi with lo
    // and this choice is not reached, while green and blue scale d.
    const i64 X = Bit(t, 4) ? hi
                  : !on     ? Round(double(cr * (d - p1)) / 255.0 + 0.5 + double(p1))
                            : p2 - p1;
    return Rgb(Blend(X, Bit(t, 7) ? lo : p1 - p2, cr), Bit(t, 6) ? Blend(hi, lo, cg) : d * cg / 128,
               Bit(t, 5) ? Blend(hi, lo, cb) : d * cb / 128);
  };
}

PixelFn Ringmaster(const Case& c) {
  // The turn is cut into equal sectors, one per arm, and v is half a sector: 3 arms give g = 341
  // and v = 170. Arms starts at 1, so the division is defined.
  const i64 H = HalfDiagonal(c), g = 1024 / c.P(1), v = g / 2;
  const i64 Th = Round(double(H) * c.P(3) / 255.0 + 0.5);
  const i64 Rd = Round(double(Round(double(H) * 1.5)) * c.P(2) / 255.0 + 0.5);
  return [&c, H, g, v, Th, Rd](int x, int y) {
    const Polar p = At(c, x, y);
    // G falls from 256 at the centre to 0 at the half diagonal, so the twist is strongest in the
    // middle: twist 64 adds 64 * 256 / 10 = 1638 steps there.
    const i64 G = (H - p.u) * 256 / H;
    // Angles go down to -512. The added 1024 keeps the sum positive, as the remainder below needs
    // to find the right sector.
    const i64 cc = p.a + 1024 + c.P(4) * G / 10;
    // Moves the twisted angle to the middle of its sector, then wraps it to 0..1023. With g = 341,
    // v = 170 and twist 0, cc = 1124 has remainder 101, so j = 1193, which wraps to 169.
    const i64 j = (v + cc - ((Round(double(g) * c.P(4) / 255.0 + 0.5) + cc) % g)) & 1023;
    const i64 q = ((p.u * C(cc)) >> 9) - ((Rd * C(j)) >> 9),
              s = ((p.u * S(cc)) >> 9) - ((Rd * S(j)) >> 9);
    const i64 U = Round(std::sqrt(double(q * q + s * s)));
    // This exit also protects the division below: Thickness 0 makes Th 0, and then every pixel
    // leaves here.
    if (U >= Th) return 0u;
    // Full colour where U is 0, fading in a straight line toward black at Th: byte 0xC0 is 96 half
    // way.
    auto ch = [&](int shift) { return Byte(c.P(5), shift) - Byte(c.P(5), shift) * U / Th; };
    return Rgb(ch(16), ch(8), ch(0));
  };
}

PixelFn Starfish(const Case& c) {
  const i64 H = HalfDiagonal(c);
  const i64 o = Round(c.P(3) * 1024 / 255.0 + 0.5), Rs = Round(double(H) * c.P(2) / 255.0 + 0.5);
  // Outline widths 1 to 3 behave like 4. A divides the channels below, so a larger width darkens a
  // broader band around the outline.
  const i64 A = Round(double(H) * std::max(c.P(1), 4) / 255.0 + 0.5);
  return [&c, o, Rs, A](int x, int y) {
    const Polar p = At(c, x, y);
    // K is the angle one petal takes and L half of it. The default 136 gives 18 petals, K = 56 and
    // L = 28.
    const i64 n = Round(c.P(5) * 31 / 255.0 + 0.5 + 1), K = 1024 / n, L = K / 2;
    // P runs from about L at softness 0 to 512 at softness 255, so it stays above zero for the
    // division below. With L = 28 and softness 173 it is 357.
    const i64 P = Round(double(-(c.P(4) * (L - 512))) / 255.0 + 0.5 + double(L));
    // Distance in steps from the petal's middle, from 0 up to L. Adding 1024 keeps the remainder's
    // operand positive for angles down to -512.
    const i64 R = std::abs((p.a + o + 1024) % K - L);
    // Distance from an outline whose radius is Rs in the middle of a petal and shrinks by Rs * R /
    // P to the sides. At softness 0 it falls to about the centre, and at high softness it stays
    // close to a circle. Pixels on the outline are black.
    const i64 V = std::abs(p.u - Rs - (-(Rs * R)) / P);
    return Rgb(V * Byte(c.P(6), 16) / A, V * Byte(c.P(6), 8) / A, V * Byte(c.P(6), 0) / A);
  };
}

PixelFn AmazingWhirlpool(const Case& c) {
  return [&c](int x, int y) {
    const Polar p = At(c, x, y);
    // Scales the exact radius to a width of 640 and rounds only once. At width 64 a radius of
    // 1.414 becomes 14; starting from the rounded radius 1 would give 10.
    const i64 rho = Round(p.r * 640.0 / c.width());
    auto ch = [&](int k) {
      // Each channel takes its own Angle and Spin pair. The lower bound of 2 means no channel gets
      // fully black.
      return std::max<i64>(std::abs(S((p.a - rho) * c.P(2 * k + 1)) - C(rho * c.P(2 * k + 2))), 2);
    };
    return Rgb(ch(0), ch(1), ch(2));
  };
}

PixelFn Kaleidoscope(const Case& c) {
  return [&c](int x, int y) {
    const Polar p = At(c, x, y);
    const i64 rho = Round(p.r * 640.0 / c.width());
    // The absolute angle mirrors the upper half of the image onto the lower. Ordering angle and
    // radius swaps which slider of a pair applies to which where the two cross.
    const i64 M = std::max(std::abs(p.a), rho), m = std::min(std::abs(p.a), rho);
    auto ch = [&](int k) { return S(M * c.P(2 * k + 1)) - S(m * c.P(2 * k + 2)); };
    return Rgb(ch(0), ch(1), ch(2));
  };
}

PixelFn RadialSinality(const Case& c) {
  return [&c](int x, int y) {
    const Polar p = At(c, x, y);
    const i64 Mu = c.P(4);
    // The products run left to right and cut at each division, so reordering them changes the
    // picture. For radius 10, width 100 and zoom 46: 2550 / 100 = 25, 25 * 46 / 255 = 4, times
    // multiplier 39 = 156.
    const i64 l = S(p.u * 255 / c.width() * c.P(1) / 255 * Mu) + S(p.a * c.P(2) / 255 * Mu) +
                  S(p.a * c.P(3) / 255 * Mu);
    // The shift rounds down, so -3 becomes -2, where a division by 2 would give -1. Yellow Color
    // is added to red and green only.
    const i64 k = l >> 1;
    return Rgb(c.P(5) + k, c.P(5) + k, k);
  };
}

// Lens centres where the positions point, rows counted from the top; 64-bit fields.
PixelFn TwoLens(const Case& c) {
  const i64 w = c.width(), h = c.height(), H = HalfDiagonal(c);
  struct Lens {
    i64 x, y, q;
  };
  auto lens = [&](int size, int pos) {
    // The unsigned step stops sign extension. The default second half of 32768 sets the top bit,
    // and as a signed value the row would come out negative.
    const i64 value = uint32_t(c.P(pos));
    // Each 16-bit half is a fraction of the image: 0x8000 of width 30 is column 15. The third
    // field is a squared radius, ready to compare with squared distances.
    return Lens{(w * (value & 0xFFFF)) >> 16, ((value >> 16) * h) >> 16, H * H * c.P(size) / 255};
  };
  const Lens l1 = lens(1, 2), l2 = lens(3, 4);
  // A rectangle whose right edge lies before its left counts as none, and the first column is then
  // 0.
  const int first = c.setup.rect.right < c.setup.rect.left ? 0 : c.setup.rect.left;
  return [&c, l1, l2, first](int x, int y) {
    double b = 0, q = 0;
    // Fields are measured at the column to the left, x - 1. The first column has no such neighbour
    // and keeps zero for both, so its colour does not depend on the row.
    if (x != first) {
      // Squared distance minus squared radius: negative inside the lens, zero on its rim, positive
      // outside.
      b = double((y - l1.y) * (y - l1.y) + (x - 1 - l1.x) * (x - 1 - l1.x) - l1.q);
      q = double((y - l2.y) * (y - l2.y) + (x - 1 - l2.x) * (x - 1 - l2.x) - l2.q);
    }
    const i64 E = 255 - c.P(5), shade = c.P(6);
    // The two fields are taken as one point in a plane, and its angle e and length F drive the
    // colours.
    const i64 e = Steps(q, b);
    const double F = std::nearbyint(std::sqrt(b * b + q * q));
    const i64 s = S(i64(F)), Hq = Steps(q, F);
    // At Exposition 255, E is 0 and g is the absolute value of 2e. At 0 the terms reduce to ((e *
    // s) >> 9) - e / 7 before the absolute value.
    const i64 g = std::abs(e + (((e * s) >> 9) - e) * E / 255 + e - (e + e / 7) * E / 255);
    // Shade moves the subtracted level from one that follows Hq to a fixed one: at 255 it is 230
    // for red, 215 for green and 255 for blue. It also raises green by up to 25 and lowers blue by
    // up to 50.
    return Rgb(std::abs(g - (shade * (176 - Hq) / 255 + Hq + 54)) + 75,
               std::abs(g - (shade * (191 - Hq) / 255 + Hq + 24)) + shade * 25 / 255,
               std::abs(g - (shade * (90 - Hq) / 255 + Hq + 165)) + shade * -50 / 255);
  };
}

struct Family {
  const char* library;
  Transcription transcription;
};
const Family kFamily[] = {
    {"effect-pinwheel-1", PinwheelI},
    {"effect-pinwheel-2", PinwheelII},
    {"effect-pinwheel-3", PinwheelIII},
    {"effect-ring-master", Ringmaster},
    {"STARFISH", Starfish},
    {"AMAZING", AmazingWhirlpool},
    {"effect-mirror-tube", Kaleidoscope},
    {"effect-radial-sinality", RadialSinality},
    {"effect-two-lens", TwoLens},
};

TEST(RadialPatterns, MatchTranscriptions) {
  for (const Family& f : kFamily) {
    SCOPED_TRACE(f.library);
    ExpectMatchesTranscription(f.library, f.transcription);
  }
}

TEST(RadialPatterns, IgnoreSourceColours) {
  for (const Family& f : kFamily) ExpectIgnoresSourceColours(f.library);
}

// Large images: the twist law and the lens fields pass 32 bits and must still follow
// the formulas.
TEST(RadialPatterns, LargeImagesMatchTranscriptions) {
  struct Large {
    const char* library;
    Transcription transcription;
    int width, height;
  };
  // The high extremes bring the twist to 127 and the lens size to 255. At the left edge of 9000
  // columns 4500 * 4500 * 127 is about 2.57 billion, and a half diagonal near 3000 squared times
  // 255 is about 2.3 billion, both above the signed 32-bit limit.
  for (const Large& l : {Large{"effect-pinwheel-3", PinwheelIII, 9000, 1},
                         Large{"effect-two-lens", TwoLens, 6000, 3}}) {
    std::mt19937 rng(17);
    const Image src = RandomImage(l.width, l.height, rng, false);
    const ParamValues values = Extremes(LibraryParams(l.library), true);
    const RunSetup setup;
    EXPECT_EQ(RunEffect(l.library, src, values, setup).dst,
              Transcribe(l.transcription, src, values, setup))
        << l.library;
  }
}

// Drops the top byte, so the tests below judge colour alone, whatever that byte holds.
uint32_t Colour(uint32_t pixel) { return pixel & 0xFFFFFF; }

TEST(Ringmaster, ThicknessZeroIsBlack) {
  std::mt19937 rng(2);
  const Image src = RandomImage(23, 17, rng, false);
  ParamValues values = Defaults(LibraryParams("effect-ring-master"));
  // Values are indexed by parameter number from 1, so 3 is Thickness.
  values.ints[3] = 0;
  const Image out = RunEffect("effect-ring-master", src, values, {}).dst;
  for (uint32_t p : out.pixels) ASSERT_EQ(Colour(p), 0u);
}

// Petals 0 rounds up to two petals (the star repeats after half a turn, not a quarter);
// 255 rounds half to even to 32 petals, so it repeats after a quarter turn.
TEST(Starfish, PetalCountsAtTheEnds) {
  std::mt19937 rng(4);
  // An odd square has a centre pixel, (15, 15), so half and quarter turns map the pixel grid onto
  // itself.
  const Image src = RandomImage(31, 31, rng, false);
  ParamValues values = Defaults(LibraryParams("STARFISH"));
  auto render = [&](int petals) {
    values.ints[5] = petals;
    return RunEffect("STARFISH", src, values, {}).dst;
  };
  auto symmetric = [](const Image& img, bool quarter) {
    for (int y = 0; y < 31; ++y) {
      for (int x = 0; x < 31; ++x) {
        const int dx = x - 15, dy = y - 15;
        // A quarter turn takes the offset (dx, dy) to (-dy, dx), a half turn to (-dx, -dy).
        const uint32_t turned = quarter ? img.at(15 - dy, 15 + dx) : img.at(15 - dx, 15 - dy);
        if (Colour(turned) != Colour(img.at(x, y))) return false;
      }
    }
    return true;
  };
  // Two petals take 512 steps each, so a quarter turn of 256 stops half way through a petal. With
  // 32 petals of 32 steps it passes exactly eight.
  const Image two = render(0), many = render(255);
  EXPECT_TRUE(symmetric(two, false));
  EXPECT_FALSE(symmetric(two, true));
  EXPECT_TRUE(symmetric(many, true));
}

TEST(Kaleidoscope, CentreIsBlack) {
  std::mt19937 rng(6);
  const Image src = RandomImage(12, 9, rng, false);
  const Image out =
      RunEffect("effect-mirror-tube", src, Extremes(LibraryParams("effect-mirror-tube"), true), {})
          .dst;
  // Radius and angle are both 0 at (12 / 2, 9 / 2), so each channel subtracts equal terms even
  // with the multipliers at their maximum.
  EXPECT_EQ(Colour(out.at(6, 4)), 0u);
}

TEST(TwoLens, LeftColumnIsOneColour) {
  std::mt19937 rng(8);
  const Image src = RandomImage(14, 25, rng, false);
  const ParamValues values = RandomValues(LibraryParams("effect-two-lens"), rng);
  RunSetup setup;
  // The rectangle starts at column 3, so the uniform column must be its own left edge and not
  // column 0. Right and bottom are inclusive, hence the loop up to row 21.
  setup.rect = {3, 2, 12, 21};
  const Image out = RunEffect("effect-two-lens", src, values, setup).dst;
  for (int y = 2; y <= 21; ++y)
    EXPECT_EQ(Colour(out.at(3, y)), Colour(out.at(3, 2))) << "row " << y;
}

// Both lenses on one spot: the picture is mirror-symmetric about the lens row, which
// lies where the position points, counted from the top.
TEST(TwoLens, LensSitsWhereThePositionPoints) {
  std::mt19937 rng(10);
  const Image src = RandomImage(30, 64, rng, false);
  ParamValues values = Defaults(LibraryParams("effect-two-lens"));
  const uint32_t position = 0x2000u << 16 | 0x8000u;  // x half way, y one eighth down: row 8
  values.ints[2] = values.ints[4] = int32_t(position);
  // Equal size and position make both fields equal at each pixel, so they depend on the row only
  // through its squared distance from row 8.
  values.ints[3] = values.ints[1];
  const Image out = RunEffect("effect-two-lens", src, values, {}).dst;
  for (int k = 1; k <= 8; ++k) {
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(Colour(out.at(x, 8 + k)), Colour(out.at(x, 8 - k))) << k << ", " << x;
  }
}

TEST(TwoLens, ClicksPostThePositionOfTheirLens) {
  std::mt19937 rng(12);
  const Image src = RandomImage(5, 5, rng, false);
  RunSetup setup;
  setup.progress = false;
  // The left click must set the first lens and the right click the second. 0xFEDC has its top bit
  // set, so a sign-extended y would spoil the upper half that holds x.
  setup.clicks = {
      {.x = 0x1234, .y = 0xFEDC, .width = 5, .height = 5, .right_button = 0, .on_thumbnail = 1},
      {.x = 0xFFFF, .y = 7, .width = 5, .height = 5, .right_button = 1, .on_thumbnail = 0}};
  const RunResult out =
      RunEffect("effect-two-lens", src, Defaults(LibraryParams("effect-two-lens")), setup);
  ASSERT_EQ(out.messages.size(), 2u);
  const struct {
    unsigned parameter;
    uint32_t value;
  } expected[] = {{2, 0x1234FEDCu}, {4, 0xFFFF0007u}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(out.messages[i].msg, uint32_t(ZDLM_SETCONTROL));
    EXPECT_TRUE(out.messages[i].posted);
    EXPECT_EQ(out.messages[i].wParam, ZDL_WPARAM(expected[i].parameter, ZDLS_VALUE));
    EXPECT_EQ(uint32_t(out.messages[i].lParam), expected[i].value);
  }
}

}  // namespace
