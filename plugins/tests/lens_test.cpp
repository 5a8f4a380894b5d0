// Lens effects: Sphere, Crystal Ball, Bubble, Zoom and Waterdrops, each against a
// transcription of its mapping, plus their clicks and the controls they post.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "support/effect_properties.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;
using i64 = int64_t;

// Namespace-scope initialisers run before main, so the five effects are registered before any test
// starts. The bool array exists to hold the results of those calls. Parameters are numbered from 1
// in the order listed, and both P(n) and values.ints[n] in the tests use those numbers.
const bool registered[] = {
    RegisterEffectProperties({
        .library = "SPHERE",
        .name = "Sphere",
        .version = "2.20",
        .opt = "WP",
        .help = "ZDL4.HLP,3600",
        .params = {Point("Center", 32767, 32767), Slider("Size", 0, 100, 60),
                   Slider("Depth", 1, 100, 100), Slider("Brightness", -100, 100, 0),
                   Check("Shading", 1), List("Quality", {"Draft", "Normal", "High"}, 1)},
        // Every run first posts whether the Brightness control is enabled.
        .exempt = kReportsRowProgress,
    }),
    RegisterEffectProperties({
        .library = "effect-crystal-ball",
        .name = "Crystal Ball",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,1000",
        .params = {Point("Highlight Pos", 36044, 40960), Slider("Size", 0, 255, 76),
                   Slider("Distortion", 0, 255, 192), Slider("Radius", 0, 255, 128),
                   Slider("Brightness", 0, 255, 129)},
    }),
    RegisterEffectProperties({
        .library = "BUBBLE",
        .name = "Bubble",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,3200",
        .params = {Slider("Inner Radius", 0, 255, 132), Slider("Outer Radius", 4, 255, 135),
                   Point("Center Pos", 32768, 32768), Slider("Inner Shading", 0, 254, 169),
                   Slider("Outer Shading", 0, 253, 253), Slider("X Distortion", 0, 255, 255),
                   Slider("Y Distortion", 0, 255, 251)},
    }),
    RegisterEffectProperties({
        .library = "ZOOM",
        .name = "Zoom",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,2200",
        .params = {Point("Position", 2304, 18944), Slider("Zoom", 2, 32, 2),
                   Slider("Circle Size", 0, 255, 134), Slider("Circle Edge", 0, 255, 3)},
    }),
    RegisterEffectProperties({
        .library = "effect-water-drops",
        .name = "Waterdrops",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL4.HLP,300",
        .params = {Slider("Drop Number", 1, 255, 50), Slider("Highlight X", 0, 255, 192),
                   Slider("Highlight Y", 0, 255, 64), Slider("Highlight Size", 0, 300, 130),
                   Slider("Distortion", 1, 60, 5), Slider("Drop Size", 1, 100, 32)},
        // Progress goes once per drop, not per row.
        .exempt = kReportsRowProgress,
    }),
};

// A point parameter packs x in the low 16 bits and y in the high 16. The values expected from
// clicks further down are packed the other way round, with x high. Converting to uint32_t first
// keeps a set top bit from being sign-extended.
i64 PointX(const Case& c, int n) { return uint32_t(c.P(n)) & 0xFFFF; }
i64 PointY(const Case& c, int n) { return uint32_t(c.P(n)) >> 16; }
// Masks off the top byte, so mapped samples carry the three colour channels alone.
uint32_t At(const Case& c, i64 x, i64 y) { return c.Clamped(x, y) & 0xFFFFFF; }
// Direction in 1024ths of a full turn: dy = 1, dx = 0 gives 256, and dy = -1 gives -256. Callers
// apply & 1023 before indexing the tables, which wraps -256 to 768. A zero vector has no direction
// and counts as 0.
i64 Steps(double dy, double dx) {
  return dx == 0 && dy == 0 ? 0 : Round(std::atan2(dy, dx) * 512.0 / std::numbers::pi);
}

// ---- Sphere ---------------------------------------------------------------------------

PixelFn Sphere(const Case& c) {
  const double w = c.width(), h = c.height();
  // The products are divided as integers, so the centre is a whole pixel although it is kept as a
  // double: a width of 40 with 32767 gives 19, not 20.
  const double px = double((c.width() * PointX(c, 1)) / 65535),
               py = double((c.height() * PointY(c, 1)) / 65535);
  const double size = c.P(2), depth = c.P(3), brightness = c.P(4);
  const bool shaded = c.P(5) != 0;
  // Samples per pixel side: 3 averages nine sub-pixel samples, while 1 takes a single sample at
  // the pixel itself.
  const int n = c.P(6) == 1 ? 1 : c.P(6);
  // Gain is symmetric about 0: 100 doubles, -100 halves, 0 leaves 1.0.
  const double g = brightness >= 0 ? 1.0 + brightness / 100.0 : 1.0 / (1.0 - brightness / 100.0);
  // Half the opening angle of the spherical cap. Depth 100 gives π/2, a full hemisphere. The
  // slider's minimum of 1 keeps t above zero, which the divisions by sin(t) and t need.
  const double t = depth * std::numbers::pi / 200.0;
  // The rim radius in pixels; Size 100 gives half the diagonal.
  const i64 R = Round(std::sqrt(w * w + h * h) * size / 200.0);
  // Radius of the sphere whose cap of half angle t has a rim of radius R. At full depth it equals
  // R; shallower caps belong to a larger sphere.
  const double Rs = R / std::sin(t);
  // Shading factor at the centre. With Brightness 0 it grows from just above 1 to about 1.571 at
  // Depth 100, so the middle is lit more strongly than the source.
  const double O = (depth * 0.5707963267948966 / 100.0 + 1.0) * g;
  struct Mapped {
    i64 x, y;
    double f;
  };
  // Takes an offset from the centre to its source pixel and shading factor. phi is the angle on
  // the sphere above the offset, and the source lies at distance R * phi / t. At the rim phi
  // equals t, so the picture joins up there without a jump. Callers must keep the offset inside R:
  // at full depth anything beyond makes 1 - Q * Q negative and the square root NaN.
  auto map = [=](double dx, double dy) {
    const double J = std::sqrt(dx * dx + dy * dy);
    // The general path divides by J, so the exact centre is answered separately.
    if (J == 0) return Mapped{Round(px + 0.5), Round(py + 0.5), shaded ? O : 1.0};
    const double Q = J / Rs;
    const double phi = std::atan2(Q, std::sqrt(1 - Q * Q));
    const double k = R * phi / t / J;
    // Q / cos(phi) is tan(phi), so this works out as O * cos(phi): full strength at the centre,
    // fading towards the rim.
    const double f = shaded ? O / std::sqrt(std::pow(Q / std::cos(phi), 2) + 1) : 1.0;
    return Mapped{Round(px + dx * k + 0.5), Round(py + dy * k + 0.5), f};
  };
  return [&c, map, px, py, R, n](int x, int y) -> uint32_t {
    const uint32_t own = c.src.at(x, y) & 0xFFFFFF;
    // With Size 0, Rs is 0 too, so this must come before any call to map, which divides by it.
    if (R == 0) return own;
    const double J = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
    if (n == 1) {
      if (!(J < R)) return own;
      const Mapped m = map(x - px, y - py);
      const uint32_t s = At(c, m.x, m.y);
      return Rgb(Round(Chan(s, 0) * m.f), Round(Chan(s, 1) * m.f), Round(Chan(s, 2) * m.f));
    }
    // The test reaches one pixel past the rim because a pixel whose own position is just outside
    // can still have samples inside.
    if (!(J - R < 1)) return own;
    i64 sum[3] = {};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        // Samples sit at the middles of an n × n grid over the pixel. For n = 3 the offsets are
        // -1/3, 0 and 1/3.
        const double dy = y - 0.5 + (i + 0.5) / n - py, dx = x - 0.5 + (j + 0.5) / n - px;
        // Samples outside the rim are neither bent nor shaded, but they do get the same added 0.5
        // as mapped ones. An offset of 1/3 therefore reads Round(x + 0.83) = x + 1, so a pixel
        // just outside the rim can change even when none of its samples is inside.
        if (std::sqrt(dx * dx + dy * dy) >= R) {
          const uint32_t s = At(c, Round(px + dx + 0.5), Round(py + dy + 0.5));
          for (int ch = 0; ch < 3; ++ch) sum[ch] += Chan(s, ch);
        } else {
          const Mapped m = map(dx, dy);
          const uint32_t s = At(c, m.x, m.y);
          // The running sum is rounded after each shaded sample, not once at the end, so the loop
          // order and the place of Round affect the result.
          for (int ch = 0; ch < 3; ++ch) sum[ch] = Round(sum[ch] + m.f * Chan(s, ch));
        }
      }
    }
    return Rgb(sum[0] / (n * n), sum[1] / (n * n), sum[2] / (n * n));
  };
}

// ---- Crystal Ball -----------------------------------------------------------------------

PixelFn CrystalBall(const Case& c) {
  const i64 H = HalfDiag(c);
  // e is how steeply the highlight falls off: a larger Size makes it smaller and the highlight
  // wider. C is the strength of the blend outside the ball. Brightness 128 gives m = 128 and C =
  // 0, no change; 0 and 255 both give C = 128, a full blend.
  const i64 e = ((256 - c.P(2)) * 512) / 255, m = (c.P(5) * 256) / 255, C = std::abs(m - 128);
  // Scaling by the size minus one puts 65535 on the last column and row.
  const i64 hx = ((c.width() - 1) * PointX(c, 1)) / 65535,
            hy = ((c.height() - 1) * PointY(c, 1)) / 65535;
  return [&c, H, e, C, hx, hy](int x, int y) -> uint32_t {
    const i64 u = Round(Dist(c, x, y)), a = Angle(c, x, y);
    const uint32_t own = c.src.at(x, y);
    if (!(u < (H * c.P(4)) / 255)) {
      i64 out[3];
      // A weighted mean of the source and Brightness itself as a grey level: at C = 128 the source
      // drops out, leaving black for 0 and white for 255.
      for (int ch = 0; ch < 3; ++ch) out[ch] = (Chan(own, ch) * (128 - C) + C * c.P(5)) / 128;
      return Rgb(out);
    }
    const double K = std::sqrt(double((hx - x) * (hx - x) + (hy - y) * (hy - y)));
    const i64 Z = Case::CosTable(((u * 512) / H) & 1023);
    // The longest reach of the lens. Distortion 0 divides by 1 and gives L = 0, so the whole ball
    // shows the centre pixel; 255 divides by 50 and leaves nearly H.
    i64 L = H - H / ((c.P(3) * 49) / 255 + 1);
    // Scales the reach by the cosine at this distance: Z = 512 brings L to 0, Z = 0 halves it and
    // Z = -512 keeps it whole.
    L = L + (-L * (Z + 512)) / 1024;
    const uint32_t s = At(c, c.width() / 2 + ((L * Case::CosTable(a & 1023)) >> 9),
                          c.height() / 2 + ((L * Case::SinTable(a & 1023)) >> 9));
    // Highlight strength: 255 at the highlight position, less e / H for each pixel of distance.
    const i64 O = 255 - (e * Round(K)) / H;
    // Shadow to subtract: 0 for Z = 512, 255 for Z = -256. Once the highlight has run out, the
    // shadow alone applies.
    const i64 sh = ((Z + 256) * -255) / 768 + 255;
    const i64 d = O > 0 ? O - sh : -sh;
    return Rgb(Chan(s, 0) + d, Chan(s, 1) + d, Chan(s, 2) + d);
  };
}

// ---- Bubble -------------------------------------------------------------------------------

// Inner Shading as the library keeps it: moved off Outer Shading by 1.
i64 BubbleInner(i64 inner, i64 outer) {
  // The mapping divides by the difference of the two shadings, so they must not be equal. With
  // both at 200, Inner becomes 201.
  return inner != outer ? inner : inner == 255 ? 254 : inner + 1;
}

PixelFn Bubble(const Case& c) {
  const i64 H = HalfDiag(c);
  // Just the high byte of each coordinate counts, so the centre moves in steps of 1/255 of the
  // picture: 32768 gives 128, which is column 60 of 120.
  const i64 qx = PointX(c, 3) >> 8, qy = PointY(c, 3) >> 8;
  const i64 ex = (qx * c.width()) / 255, ey = (qy * c.height()) / 255;
  const i64 Ri = (H * c.P(1)) / 255, Ro = (H * c.P(2)) / 255, Xr = (H * c.P(6)) / 255,
            Yr = (H * c.P(7)) / 255;
  const i64 So = c.P(5), Si = BubbleInner(c.P(4), So);
  return [&c, ex, ey, Ri, Ro, Xr, Yr, So, Si](int x, int y) -> uint32_t {
    const i64 dx = x - ex, dy = y - ey;
    const i64 v = Round(std::sqrt(double(dx * dx + dy * dy)));
    // A bubble of radius 0 covers nothing.
    if (Ro == 0 || v > Ro) return c.src.at(x, y) & 0xFFFFFF;
    const i64 b = Steps(double(dy), double(dx));
    // F is a linear ramp between the shadings: Si at v = Ri and So at v = Ri + Ro. k / (So - Si)
    // is the fraction of that ramp covered. Closer in than Ri the fraction is negative, so the
    // sample comes from the opposite side of the centre. Ro is known to be nonzero here because of
    // the early return above.
    const i64 F = (So * (v - Ri) - Si * (v - Ri - Ro)) / Ro, k = F - Si;
    // Multiplying by Xr before dividing keeps the fraction from truncating to 0. X and Y have
    // their own reach, so the distortion can be elliptical.
    const uint32_t s = At(c, ex + ((((k * Xr) / (So - Si)) * Case::CosTable(b & 1023)) >> 9),
                          ey + ((((k * Yr) / (So - Si)) * Case::SinTable(b & 1023)) >> 9));
    // F also sets the brightness by squeezing channels into lo to hi. F = 64 gives 0 to 128,
    // darker; F = 192 gives 129 to 255, lighter; F = 127 gives 0 to 254, almost unchanged.
    const i64 lo = F >= 128 ? 2 * F - 255 : 0, hi = F >= 128 ? 255 : 2 * F;
    return Rgb(lo + (Chan(s, 0) * (hi - lo)) / 255, lo + (Chan(s, 1) * (hi - lo)) / 255,
               lo + (Chan(s, 2) * (hi - lo)) / 255);
  };
}

// ---- Zoom -----------------------------------------------------------------------------------

PixelFn Zoom(const Case& c) {
  // The vertical position is flipped here and turned back by the -E term in the return, so a
  // Position of 0 means the top.
  const i64 qx = PointX(c, 1) >> 8, qy = 255 - (PointY(c, 1) >> 8);
  const i64 Z = c.P(2), H = HalfDiag(c);
  // Division truncates towards zero, so the form matters: H = 75 and Circle Size 134 give 75 - 35
  // = 40, whereas H * 134 / 255 would give 39.
  const i64 lens = H + (H * (c.P(3) - 255)) / 255;
  return [&c, qx, qy, Z, lens](int x, int y) -> uint32_t {
    const i64 u = Round(Dist(c, x, y));
    if (u > lens) return c.src.at(x, y) & 0xFFFFFF;
    // The edge is a red ring inside the lens radius. With lens = 40 and Circle Edge 3 it covers
    // distances 38 to 40.
    if (u > lens - c.P(4)) return 0xFF0000;
    const i64 w = c.width(), h = c.height(), E = h * (Z - 1);
    // The shift picks which 1/Z of the picture is magnified. qx = 0 reads x / Z from the left
    // edge; qx = 255 adds w * (Z - 1) and ends at the right. For y, qy = 255 cancels E and gives y
    // / Z.
    return At(c, (x + (w * (Z - 1) * qx) / 255) / Z, (y + E + (qy * -E) / 255) / Z);
  };
}

// ---- Waterdrops -----------------------------------------------------------------------------

struct Drop {
  // Centre and radius in units where 32767 spans the picture's width, for y and d as well as x.
  i64 x, y, d;
};

// The drops placed for an image, from a fresh generator.
std::vector<Drop> PlaceDrops(i64 w, i64 h, i64 number, i64 size) {
  // The state starts from 0 on each call, so equal arguments give equal drops. Unsigned arithmetic
  // makes the overflow in the multiplication wrap as the generator needs; draw returns 0 to 32767.
  uint32_t state = 0;
  auto draw = [&state] {
    state = state * 1103515245u + 12345u;
    return i64((state >> 16) & 0x7FFF);
  };
  std::vector<Drop> drops;
  for (i64 j = 0; j < number; ++j) {
    bool placed = false;
    // Each attempt draws three numbers, for radius, x and y in that order. Failed attempts use up
    // numbers too, so changing the order or count of draws moves all later drops.
    for (int attempt = 0; attempt < 20 && !placed; ++attempt) {
      // A radius of 16 to 63 times Size + 1: Size 32 gives 528 to 2079.
      const i64 d = (size + 1) * (((draw() * 48) >> 15) + 16);
      const i64 x = d + ((draw() * (32767 - 2 * d)) >> 15);
      // The vertical room left for the centre, in width units. It is negative when the picture is
      // lower than the drop's diameter. The max keeps a width of 1 from dividing by zero.
      const i64 Yr = ((h - 1) * 32767) / std::max<i64>(w - 1, 1) - 2 * d;
      const i64 r3 = draw();
      // A negative product is shifted as an unsigned 32-bit number, so it turns into a large y:
      // -100000 becomes 131068, about four picture widths down and far below the picture.
      const i64 y = d + (Yr < 0 ? i64(uint32_t(r3 * Yr) >> 15) : (r3 * Yr) >> 15);
      // Drops that merely touch are rejected too. The first drop has nothing to meet, so it is
      // placed at once.
      placed = std::all_of(drops.begin(), drops.end(), [&](const Drop& k) {
        return !(k.d + d >=
                 Round(std::sqrt(double((k.x - x) * (k.x - x) + (k.y - y) * (k.y - y)))));
      });
      if (placed) drops.push_back({x, y, d});
    }
    // One drop that fails 20 times ends the placement, so the list can be shorter than number.
    if (!placed) break;
  }
  return drops;
}

PixelFn Waterdrops(const Case& c) {
  const i64 w = c.width(), h = c.height();
  const std::vector<Drop> drops = PlaceDrops(w, h, c.P(1), c.P(6));
  // The whole diagonal is rounded before it is halved: 37.4 gives 18, not 19.
  const i64 G = Round(std::sqrt(double(w * w + h * h))) >> 1;
  // Distortion stops at 60, so the quotient stays below G and D is negative for any G above 0.
  // Samples then come from the far side of a drop's centre, which turns the picture in the drop
  // around.
  const i64 D = ((G * c.P(5)) / 130 - G) * 3;
  return [&c, drops, w, G, D](int x, int y) -> uint32_t {
    uint32_t out = c.src.at(x, y) & 0xFFFFFF;
    for (const Drop& drop : drops) {  // later drops paint over earlier ones
      // Both axes scale by w - 1 because the drops are stored in width units.
      const i64 ex = ((w - 1) * drop.x) / 32767, ey = ((w - 1) * drop.y) / 32767,
                v = ((w - 1) * drop.d) / 32767;
      // A cheap box test that spares the square root; the circle test below would reject these
      // pixels as well.
      if (std::abs(x - ex) > v || std::abs(y - ey) > v) continue;
      const i64 R = Round(std::sqrt(double((x - ex) * (x - ex) + (y - ey) * (y - ey))));
      // In a picture one pixel wide v is 0 and no pixel passes. That also keeps a 1 × 1 picture,
      // where G is 0, away from the divisions by G below.
      if (!(R < v)) continue;
      // The highlight sits relative to the drop's bounding box: 0 is its left or top edge, 255 its
      // right or bottom.
      const i64 hx = (2 * v * c.P(2)) / 255 + ex - v, hy = (2 * v * c.P(3)) / 255 + ey - v;
      // The fall-off per pixel of distance, steeper for small drops and for larger Highlight Size
      // values. Size 130 and d = 1000 give 18350; with G = 100 the light drops from 224 to 41 one
      // pixel away.
      const i64 Hs = ((c.P(4) + 10) * 131072) / drop.d;
      const i64 b = Steps(double(y - ey), double(x - ex));
      const i64 spot = Round(std::sqrt(double((hx - x) * (hx - x) + (hy - y) * (hy - y))));
      const i64 lit = std::max<i64>(224 - (spot * Hs) / G, 0);
      const i64 Z = Case::CosTable(((R * 512) / G) & 1023);
      const i64 m = D + ((-D) * (Z + 512)) / 1024;
      const uint32_t s = At(c, ex + ((m * Case::CosTable(b & 1023)) >> 9),
                            ey + ((m * Case::SinTable(b & 1023)) >> 9));
      // With the 255 subtracted below, this is the shadow: Z = 512 gives sh = -255 and no
      // darkening, Z = -256 gives 0 and darkens by 255.
      const i64 sh = (-65280 - Z * 255) / 768;
      out = Rgb(Chan(s, 0) + lit - sh - 255, Chan(s, 1) + lit - sh - 255,
                Chan(s, 2) + lit - sh - 255);
    }
    return out;
  };
}

TEST(Lens, MatchesTranscriptions) {
  ExpectMatchesTranscription("SPHERE", Sphere);
  ExpectMatchesTranscription("effect-crystal-ball", CrystalBall);
  ExpectMatchesTranscription("BUBBLE", Bubble);
  ExpectMatchesTranscription("ZOOM", Zoom);
  ExpectMatchesTranscription("effect-water-drops", Waterdrops);
}

// Larger pictures than the random cases, where the lenses have room to bend.
TEST(Lens, MatchTranscriptionsOnPhotoSizedPictures) {
  const struct {
    const char* library;
    Transcription transcription;
  } effects[] = {{"SPHERE", Sphere},
                 {"effect-crystal-ball", CrystalBall},
                 {"BUBBLE", Bubble},
                 {"ZOOM", Zoom},
                 {"effect-water-drops", Waterdrops}};
  // One generator with a fixed seed serves all effects in turn, so adding or reordering entries
  // changes the pictures and values of those after it.
  std::mt19937 rng(41);
  for (const auto& effect : effects) {
    const std::vector<ParamSpec> specs = LibraryParams(effect.library);
    // Case 0 uses the defaults, case 1 random values with a mask, and case 2 random values on a
    // narrower picture.
    for (int i = 0; i < 3; ++i) {
      const Image src = RandomImage(i == 2 ? 64 : 120, 90, rng, i == 1);
      RunSetup setup;
      setup.masked = i == 1;
      const ParamValues values = i == 0 ? Defaults(specs) : RandomValues(specs, rng);
      EXPECT_EQ(RunEffect(effect.library, src, values, setup).dst,
                Transcribe(effect.transcription, src, values, setup))
          << effect.library << " case " << i;
    }
  }
}

// A picture whose red byte is the column and green byte the row.
Image Coordinates(int width, int height) {
  // Each output pixel then tells which source pixel it was read from. This works up to 256 columns
  // and rows; beyond that the coordinates spill into the next byte.
  Image image = UniformImage(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      image.at(x, y) = 0x01000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
  }
  return image;
}

TEST(Sphere, FullDepthWithoutShadingMagnifiesTheCentreByHalfPi) {
  const Image src = Coordinates(101, 101);
  ParamValues values = Defaults(LibraryParams("SPHERE"));
  values.ints[2] = 100;  // R = 71 about (50, 50)
  values.ints[5] = 0;
  const Image out = RunEffect("SPHERE", src, values, {}).dst;
  for (int d : {4, 8, 12, 16}) {
    const double seen = double((out.at(50 + d, 50) >> 16) & 0xFF) - 50.0;
    // Near the centre phi is close to J / R, so the source offset is about d * 2 / π: 16 shows
    // 10.2. The tolerance takes up the added 0.5 and the rounding.
    EXPECT_NEAR(seen, d * 2 / std::numbers::pi, 1.0) << "offset " << d;
    EXPECT_EQ((out.at(50 + d, 50) >> 8) & 0xFF, 50u) << "the centre row stays on its row";
  }
}

TEST(Sphere, HighQualityChangesOnlyPixelsWithinOnePixelOutsideTheRim) {
  std::mt19937 rng(4);
  const Image src = RandomImage(40, 30, rng, false);
  ParamValues values = Defaults(LibraryParams("SPHERE"));
  values.ints[6] = 3;
  const Image out = RunEffect("SPHERE", src, values, {}).dst;
  // R is 50 * 60 / 200 = 15. The centre is (19, 14) rather than (20, 15) because 32767 / 65535
  // falls just short of a half and the product is truncated.
  const double R = std::nearbyint(std::sqrt(40.0 * 40 + 30 * 30) * 60 / 200.0), px = 19, py = 14;
  int rimChanged = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const double J = std::hypot(x - px, y - py);
      if (J - R >= 1) {
        EXPECT_EQ(out.at(x, y), src.at(x, y)) << x << ", " << y;
      }
      if (J >= R && J - R < 1) rimChanged += out.at(x, y) != src.at(x, y);
    }
  }
  EXPECT_GT(rimChanged, 0) << "the pixels just outside the rim are averaged";
}

// Posted SETCONTROL messages, in order: parameter, sub-command, value.
struct Control {
  unsigned parameter, sub;
  uint32_t value;
};
void ExpectPosted(const std::vector<Message>& messages, const std::vector<Control>& expected) {
  // The loop indexes messages by the expected count, so a mismatch must stop here. ASSERT leaves
  // this helper only; the calling test carries on.
  ASSERT_EQ(messages.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(messages[i].msg, uint32_t(ZDLM_SETCONTROL)) << i;
    EXPECT_TRUE(messages[i].posted) << i;
    EXPECT_EQ(messages[i].wParam, ZDL_WPARAM(expected[i].parameter, expected[i].sub)) << i;
    EXPECT_EQ(uint32_t(messages[i].lParam), expected[i].value) << i;
  }
}

// The two halves differ, and y has its top bit set, so swapped or sign-extended coordinates would
// show up in the posted value.
const EffectClick kImageClick{
    .x = 0x1234, .y = 0xFEDC, .width = 9, .height = 7, .right_button = 0, .on_thumbnail = 0};
const EffectClick kThumbnailClick{
    .x = 0xFFFF, .y = 7, .width = 9, .height = 7, .right_button = 1, .on_thumbnail = 1};

TEST(Sphere, EachRunEnablesBrightnessWithShadingAndClicksPlaceTheCentre) {
  std::mt19937 rng(5);
  const Image src = RandomImage(9, 7, rng, false);
  ParamValues values = Defaults(LibraryParams("SPHERE"));
  RunSetup setup;
  // ExpectPosted compares the whole message list, so progress messages have to be kept out.
  setup.progress = false;
  setup.clicks = {kImageClick, kThumbnailClick};
  ExpectPosted(RunEffect("SPHERE", src, values, setup).messages,
               {{4, ZDLS_ENABLED, 1}, {1, ZDLS_VALUE, 0x1234FEDCu}, {1, ZDLS_VALUE, 0xFFFF0007u}});
  values.ints[5] = 0;
  values.ints[2] = 0;  // no sphere at all: the control still follows Shading
  setup.clicks = {};
  ExpectPosted(RunEffect("SPHERE", src, values, setup).messages, {{4, ZDLS_ENABLED, 0}});
}

TEST(CrystalBall, BrightnessBlendsTheOutsideTowardsGrey) {
  std::mt19937 rng(6);
  const Image src = RandomImage(31, 23, rng, false);
  ParamValues values = Defaults(LibraryParams("effect-crystal-ball"));
  values.ints[4] = 100;
  // H is 19 and the ball radius 19 * 100 / 255 = 7, with the same truncation as in the
  // transcription.
  const double H = std::nearbyint(std::hypot(31.0, 23.0) / 2), ball = double(i64(H) * 100 / 255);
  // An expectation of -1 marks the neutral brightness, where the outside must equal the source.
  for (const auto& [brightness, expect] : {std::pair{128, -1}, {255, 0xFFFFFF}, {0, 0x000000}}) {
    values.ints[5] = brightness;
    const Image out = RunEffect("effect-crystal-ball", src, values, {}).dst;
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 31; ++x) {
        if (std::nearbyint(std::hypot(x - 15.0, y - 11.0)) < ball) continue;
        const uint32_t want =
            expect < 0 ? src.at(x, y) : (src.at(x, y) & 0xFF000000u) | uint32_t(expect);
        ASSERT_EQ(out.at(x, y), want) << "brightness " << brightness << " at " << x << ", " << y;
      }
    }
  }
}

TEST(CrystalBall, OnlyThumbnailClicksPlaceTheHighlight) {
  std::mt19937 rng(7);
  RunSetup setup;
  setup.clicks = {kImageClick, kThumbnailClick};
  const RunResult out = RunEffect("effect-crystal-ball", RandomImage(9, 7, rng, false),
                                  Defaults(LibraryParams("effect-crystal-ball")), setup);
  // Progress is left on in this run, so its messages are filtered out before the comparison.
  std::vector<Message> posted;
  std::copy_if(out.messages.begin(), out.messages.end(), std::back_inserter(posted),
               [](const Message& m) { return m.msg != uint32_t(ZDLM_PROGRESS); });
  ExpectPosted(posted, {{1, ZDLS_VALUE, 0xFFFF0007u}});
}

TEST(Bubble, EqualShadingsMoveInnerShadingAndPostItToItsOwnControl) {
  std::mt19937 rng(8);
  const Image src = RandomImage(120, 90, rng, false);
  ParamValues values = Defaults(LibraryParams("BUBBLE"));
  values.ints[4] = values.ints[5] = 200;
  RunSetup setup;
  setup.progress = false;
  setup.earlier_runs = 1;  // the library knows its window only after a first run
  setup.clicks = {kImageClick, kThumbnailClick};
  const RunResult out = RunEffect("BUBBLE", src, values, setup);
  ExpectPosted(out.messages,
               {{4, ZDLS_VALUE, 201}, {3, ZDLS_VALUE, 0x1234FEDCu}, {3, ZDLS_VALUE, 0xFFFF0007u}});
  EXPECT_EQ(out.dst, Transcribe(Bubble, src, values, setup));
  // Setting 201 by hand must give the same picture, which shows the moved value is the one used
  // for drawing.
  ParamValues raised = values;
  raised.ints[4] = 201;
  EXPECT_EQ(out.dst, RunEffect("BUBBLE", src, raised, {}).dst);
}

TEST(Bubble, WithoutRadiusOnSmallPicturesLeavesThemAlone) {
  std::mt19937 rng(9);
  const Image src = RandomImage(10, 10, rng, false);  // half diagonal 7: Outer Radius 4 gives 0
  ParamValues values = Defaults(LibraryParams("BUBBLE"));
  values.ints[2] = 4;
  EXPECT_EQ(RunEffect("BUBBLE", src, values, {.progress = false}).dst, src);
}

TEST(Zoom, PositionZeroMagnifiesTheTopLeftCorner) {
  const Image src = Coordinates(60, 40);
  ParamValues values = Defaults(LibraryParams("ZOOM"));
  values.ints[1] = 0;
  // Circle Size 255 makes the lens reach the half diagonal, 36 for 60 × 40, and an edge of 0
  // leaves no red ring to skip.
  values.ints[3] = 255;
  values.ints[4] = 0;
  for (int zoom : {2, 3, 7}) {
    values.ints[2] = zoom;
    const Image out = RunEffect("ZOOM", src, values, {}).dst;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) {
        if (std::nearbyint(std::hypot(x - 30.0, y - 20.0)) > 36) continue;  // outside the lens
        ASSERT_EQ(out.at(x, y), 0x01000000u | uint32_t(x / zoom) << 16 | uint32_t(y / zoom) << 8)
            << "zoom " << zoom << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Zoom, ThumbnailClicksPutThePointUnderTheLensWithinRange) {
  std::mt19937 rng(10);
  ParamValues values = Defaults(LibraryParams("ZOOM"));
  values.ints[2] = 32;
  RunSetup setup;
  setup.progress = false;
  // A = 32 × (75 + 75 × (134 − 255) / 255 − 3) = 1184 for a 120 × 90 thumbnail.
  const i64 dx = 1184 * 119 / 65535, dy = 1184 * 89 / 65535;
  // The first click is shifted by (2, 1) to (29998, 19999). The second would go below zero and is
  // expected as 0. The third is on the image, not the thumbnail, and must post nothing.
  setup.clicks = {
      {.x = 30000, .y = 20000, .width = 120, .height = 90, .right_button = 0, .on_thumbnail = 1},
      {.x = 0, .y = 0, .width = 120, .height = 90, .right_button = 0, .on_thumbnail = 1},
      {.x = 500, .y = 500, .width = 120, .height = 90, .right_button = 0, .on_thumbnail = 0}};
  // The picture is 12 × 9 while the clicks report 120 × 90, so the shift has to come from the size
  // given with the click.
  const RunResult out = RunEffect("ZOOM", RandomImage(12, 9, rng, false), values, setup);
  ExpectPosted(out.messages,
               {{1, ZDLS_VALUE, uint32_t((30000 - dx) << 16 | (20000 - dy))}, {1, ZDLS_VALUE, 0}});
}

TEST(Waterdrops, PlacesTheSameDropsOnEveryRun) {
  std::mt19937 rng(11);
  const Image src = RandomImage(160, 120, rng, true);
  const ParamValues values = Defaults(LibraryParams("effect-water-drops"));
  RunSetup setup;
  setup.masked = true;
  const Image first = RunEffect("effect-water-drops", src, values, setup).dst;
  // A generator whose state carried over from the earlier runs would place different drops here.
  setup.earlier_runs = 2;
  EXPECT_EQ(RunEffect("effect-water-drops", src, values, setup).dst, first);
  // Without this the test would also pass if nothing were drawn.
  EXPECT_NE(first, src);
}

TEST(Waterdrops, ReportsProgressPerDropOfThoseThatFit) {
  std::mt19937 rng(12);
  const Image src = RandomImage(200, 150, rng, false);
  ParamValues values = Defaults(LibraryParams("effect-water-drops"));
  values.ints[1] = 255;
  values.ints[6] = 100;
  // The transcription supplies the number of drops that fit; the assertion after it makes sure the
  // early end of placement is really exercised.
  const size_t placed = PlaceDrops(200, 150, 255, 100).size();
  ASSERT_LT(placed, 255u);
  const RunResult out = RunEffect("effect-water-drops", src, values, {});
  ASSERT_EQ(out.messages.size(), placed);
  for (size_t i = 0; i < placed; ++i) {
    EXPECT_EQ(out.messages[i].msg, uint32_t(ZDLM_PROGRESS));
    // Drop i of placed is reported as a share of the last row, 149, starting at 0.
    EXPECT_EQ(out.messages[i].wParam, i * 149 / placed);
  }
  const RunResult stopped = RunEffect("effect-water-drops", src, values, {.stop_at_row = 1});
  EXPECT_LT(stopped.messages.size(), placed);
}

TEST(Waterdrops, OnePixelWidePicturesStayAsTheyAre) {
  std::mt19937 rng(13);
  // Height 1 makes the half diagonal 0 as well; height 40 leaves it nonzero, so the two cover
  // different reasons for drawing nothing.
  for (int height : {1, 40}) {
    const Image src = RandomImage(1, height, rng, false);
    EXPECT_EQ(
        RunEffect("effect-water-drops", src, Defaults(LibraryParams("effect-water-drops")), {}).dst,
        src);
  }
}

}  // namespace
