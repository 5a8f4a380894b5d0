// Effects that displace the image by waves and twists, or take each colour channel
// from its own displaced copy: Vortex, Twister, Swirl Distortion, Wonderland,
// Spyrozag, Ripper, Xaggerate, Picture Chopper, Sine Prism, Channel Rotation and
// Color Punch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "support/effect_properties.h"
#include "support/polar_reference.h"
#include "support/targeted_runs.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;
using i64 = int64_t;

const bool registered = [] {
  const EffectSpec specs[] = {
      {.library = "VORTEX",
       .name = "Vortex",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,1500",
       .params = {Slider("Angle", -999, 999, 90)}},
      {.library = "TWISTER",
       .name = "Twister",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,1800",
       .params = {Slider("Twistensity", 0, 99, 30)}},
      {.library = "effect-swirl-distortion",
       .name = "Swirl Distortion",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL3.HLP,2900",
       .params = {Slider("Wave 1", 0, 255, 10), Slider("Wave 2", 0, 255, 5),
                  Slider("X Factor", 1, 255, 20), Slider("Y Factor", 1, 255, 20)}},
      {.library = "effect-wonder-land",
       .name = "Wonderland",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL3.HLP,1600",
       .params = {Slider("X Wave", 0, 255, 50), Slider("Y Wave", 0, 255, 61),
                  Slider("M Wave", 0, 255, 23), Slider("D Wave", 0, 255, 63),
                  Slider("Factor", 1, 255, 7)}},
      {.library = "effect-spyro-zag",
       .name = "Spyrozag",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,400",
       .params = {Slider("Amplitude", 1, 100, 40)}},
      {.library = "RIPPER",
       .name = "Ripper",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL3.HLP,800",
       .params = {Slider("Size", 0, 255, 121), Slider("Width", 0, 255, 119),
                  Slider("Height", 0, 255, 47), Slider("Angle", 0, 255, 57),
                  Slider("Depth", 0, 255, 108), Slider("Distortion", 0, 255, 99)}},
      {.library = "effect-diagonal-waves",
       .name = "Xaggerate",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,3200",
       .params = {Slider("\\ Waves", 1, 300, 24), Slider("/ Waves", 1, 300, 24)}},
      {.library = "effect-picture-chopper",
       .name = "Picture Chopper",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL3.HLP,2300",
       .params = {Slider("X", 0, 255, 229), Slider("Y", 0, 255, 229),
                  Slider("Factor", 1, 255, 242)}},
      {.library = "effect-sine-prism",
       .name = "Sine Prism",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL4.HLP,1000",
       .params = {Color("Color", 0x6D50A9), Slider("Red Bounce", -100, 100, 45),
                  Slider("Green Bounce", -100, 100, -85), Slider("Blue Bounce", -100, 100, 100)}},
      {.library = "effect-channel-rotation",
       .name = "Channel Rotation",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL3.HLP,2700",
       .params = {Slider("Red Angle", 0, 255, 43), Slider("Green Angle", 0, 255, 18),
                  Slider("Blue Angle", 0, 255, 212), Slider("Red Size", 0, 255, 19),
                  Slider("Green Size", 0, 255, 19), Slider("Blue Size", 0, 255, 19)}},
      {.library = "effect-color-punch",
       .name = "Color Punch",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,2800",
       .params = {Slider("Red", 0, 255, 50), Slider("Green", 0, 255, 35),
                  Slider("Blue", 0, 255, 34), Slider("Red Mixup", 0, 255, 67),
                  Slider("Green Mixup", 0, 255, 26), Slider("Blue Mixup", 0, 255, 54)}},
  };
  for (const EffectSpec& spec : specs) RegisterEffectProperties(spec);
  return true;
}();

// Callers mask the argument with & 1023, as a full turn is 1024 steps; the mask also brings
// negative angles into range, -1 becoming 1023.
i64 S(i64 a) { return Case::SinTable(a); }
i64 Co(i64 a) { return Case::CosTable(a); }
// Displaced positions can lie outside the image, so reads go through Clamped; the top byte is
// dropped.
uint32_t At(const Case& c, i64 x, i64 y) { return c.Clamped(x, y) & 0xFFFFFF; }

// Radius, angle and turn in single precision: each value is worked out in double and
// stored as a float.
PixelFn Vortex(const Case& c) {
  const double w = c.width(), h = c.height();
  const float corner = float(std::sqrt(w * w + h * h) * 0.5);
  return [&c, corner](int x, int y) {
    const double dx = double(Dx(c, x)), dy = double(Dy(c, y));
    const float r = float(std::sqrt(dx * dx + dy * dy));
    const float theta = dx == 0 && dy == 0 ? 0.0f : float(std::atan2(dy, dx));
    // The turn fades with the square of the distance from the corner: at the centre it is Angle /
    // 64 radians, about 1.41 for 90, halfway out a quarter of that, and at the corner 0.
    const double gap = double(corner) - double(r);
    const float turned =
        float(theta - c.P(1) * (gap * gap) / (double(corner) * double(corner)) * 0.015625);
    return At(c, Round(double(r) * std::cos(double(turned)) + c.width() / 2),
              Round(double(r) * std::sin(double(turned)) + c.height() / 2));
  };
}

PixelFn Twister(const Case& c) {
  // At least 2, so the remainder below never divides by 0. Twistensity 99 with HalfDiag 100 gives
  // 38.4 + 1.5, rounded to 40.
  const i64 modulus = std::max<i64>(2, Round(c.P(1) * (HalfDiag(c) - 1) / 255.0 + 0.5 + 1));
  return [&c, modulus](int x, int y) {
    const i64 u = Round(Dist(c, x, y)), a = Angle(c, x, y);
    // The product is minus the square of u - a, so k lies between 1 - modulus and 0, and
    // subtracting it raises both radius and angle. For u = 10, a = 3 and modulus 40, k = -49 % 40
    // = -9, which reads radius 19 and angle 12.
    const i64 k = ((u - a) * (a - u)) % modulus;
    return OnRay(c, u - k, (a - k) & 1023);
  };
}

PixelFn Swirl(const Case& c) {
  return [&c](int x, int y) {
    const i64 w = c.width(), a = Angle(c, x, y), rho = Round(Dist(c, x, y) * 640.0 / w);
    const i64 s =
        S((c.P(1) * (1024 - a - rho)) & 1023) - S(((HalfDiag(c) - rho - a) * c.P(2)) & 1023);
    // The absolute value makes the shift one-sided, toward the top left. For s = -300 at width
    // 1280, d is 600, and an X Factor of 20 moves the read 30 pixels left. Both factors start at
    // 1, so neither division is by 0.
    const i64 d = std::abs(s) * w / 640;
    return At(c, x - d / c.P(3), y - d / c.P(4));
  };
}

PixelFn Wonderland(const Case& c) {
  return [&c](int x, int y) {
    const i64 w = c.width(), rho = Round(Dist(c, x, y) * 640.0 / w);
    const i64 s = S((c.P(3) * rho) & 1023) - S((Angle(c, x, y) * c.P(4)) & 1023) +
                  S((c.P(1) * i64(x) * 640 / w) & 1023) - S((c.P(2) * i64(y) * 640 / w) & 1023);
    // The division by the factor comes first, so the shift moves in steps on wide images: s = 109
    // with Factor 7 gives 7, then 14 pixels at width 1280, where multiplying first would give 15.
    // Unlike Swirl's shift, d keeps its sign.
    const i64 d = s / (2 * c.P(5)) * w / 640;
    return At(c, x - d, y - d);
  };
}

PixelFn Spyrozag(const Case& c) {
  return [&c](int x, int y) {
    // Amplitude 1 to 100 maps to a modulus of 1 to 71, and a modulus of 1 adds nothing to the
    // radius. For Amplitude 40 the modulus is 29; at angle 500, k = 12 and the radius grows by 144
    // % 29 = 28.
    const i64 modulus = c.P(1) * 179 / 255 + 1, a = Angle(c, x, y), k = std::abs(a - 512);
    return OnRay(c, Round(Dist(c, x, y)) + k * k % modulus, a & 1023);
  };
}

PixelFn Ripper(const Case& c) {
  const i64 w = c.width(), h = c.height();
  const i64 depth = Round(c.P(5) * 32 / 255.0 + 0.5), an = Round(c.P(4) * 8 / 255.0 + 0.5),
            ac = 8 - an;
  const i64 cw = Round(c.P(2) * (4 * w - w / 2) / 255.0 + 0.5 + w / 2);
  const i64 ch = Round(c.P(3) * (4 * h - h / 2) / 255.0 + 0.5 + h / 2);
  const i64 size = Round(c.P(1) * 49 / 255.0 + 0.5 + 1), shift = Round(h * c.P(6) / 255.0 + 0.5);
  return [=, &c](int x, int y) {
    // For an image one pixel wide and Width 0, cw is Round(0.5), hence the check for 0. Dividing
    // before multiplying by 12 makes k move in steps of 12.
    const i64 k = cw == 0 ? 0 : i64(x) * 1024 / cw * 12 - 6144;
    const i64 l = ch == 0 ? 0 : i64(y) * 1024 / ch * 12 - 6144;
    const i64 cosine = Co(((k * ac - an * l) / size) & 1023);
    // The quotient grows like a tangent as the cosine nears 0; at 0 there is no quotient, and m is
    // set to 0 instead.
    const i64 m =
        cosine == 0 ? 0 : S((depth * S(((ac * l + an * k) / size) & 1023) / cosine) & 1023);
    // With m = -512 the read is shift rows above, with 0 in the same row and with 512 shift rows
    // below. The same m then brightens or darkens the pixel by half its value.
    const uint32_t p = c.Clamped(x, (m + 512) * 2 * shift / 1024 - shift + y);
    return Rgb(Chan(p, 0) + (m >> 1), Chan(p, 1) + (m >> 1), Chan(p, 2) + (m >> 1));
  };
}

PixelFn Xaggerate(const Case& c) {
  const i64 w = c.width(), mx = c.P(1) * (w - 1) / 255 + 1, my = (w - 1) * c.P(2) / 255 + 1;
  // The first product is never positive and the second never negative, so the read moves right and
  // up. At (10, 4) with both moduli 61, -36 gives sx = 46 and 196 % 61 = 13 gives sy = -9, a row
  // above the image.
  return [&c, mx, my](int x, int y) {
    const i64 sx = x - ((i64(x) - y) * (i64(y) - x)) % mx,
              sy = y - ((i64(x) + y) * (i64(x) + y)) % my;
    return At(c, sx, sy);
  };
}

// The divisor (256 - Factor) × 640 / w is real; f = (difference of the sines) / divisor,
// truncated. Multiplied out, the quotient is exact in double.
PixelFn PictureChopper(const Case& c) {
  return [&c](int x, int y) {
    const i64 w = c.width();
    const double gx = std::sqrt(double(i64(x) * 640 / w)), gy = std::sqrt(double(i64(y) * 640 / w));
    const i64 difference = S(Round(gx * c.P(1)) & 1023) - S(Round(gy * c.P(2)) & 1023);
    // Factor 255 still leaves a divisor of 640, so it never reaches 0. With Factor 242 at width
    // 640, a difference of 100 gives 100 / 14, truncated to 7.
    const i64 f = i64(std::trunc(double(difference * w) / ((256 - c.P(3)) * 640.0)));
    return At(c, x - f, y - f);
  };
}

PixelFn SinePrism(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t own = c.src.at(x, y);
    const i64 s1 = S(x & 1023), s2 = S(y & 1023);
    i64 out[3];
    for (int k = 0; k < 3; ++k) {
      const i64 bounce = c.P(2 + k), chooser = Chan(uint32_t(c.P(1)), k);
      i64 sum[3] = {0, 0, 0};
      for (const i64 d : {1200, 1000, 800}) {
        const uint32_t p = c.Clamped(x + bounce * s2 / d, y + bounce * s1 / d);
        for (int n = 0; n < 3; ++n) sum[n] += Chan(p, n);
      }
      // The Color byte picks the source channel: up to 85 blue, 86 to 171 green, above that red.
      // Three samples divided by 4 count as three quarters, so on the red and green paths white
      // gives 765 >> 2 = 191 and then (191 + 255) >> 1 = 223.
      if (chooser <= 85)
        out[k] = (((sum[2] + 11 + k) >> 2) + Chan(own, 2)) >> 1;
      else if (chooser > 171)
        out[k] = ((sum[0] >> 2) + Chan(own, 0)) >> 1;
      else
        out[k] = ((sum[1] >> 2) + Chan(own, 1)) >> 1;
    }
    return Rgb(out);
  };
}

PixelFn ChannelRotation(const Case& c) {
  return [&c](int x, int y) {
    const i64 u = Round(Dist(c, x, y)), a = Angle(c, x, y);
    uint32_t sample[3];
    for (int k = 0; k < 3; ++k) {
      // The divisor runs from 1 to 24; the default size 19 gives 2, so the channel is read at half
      // the radius and looks twice as large.
      const i64 m = u / (c.P(4 + k) * 24 / 256 + 1);
      sample[k] = OnRay(c, m, (c.P(1 + k) * 1024 / 255 + a) & 1023);
    }
    return Rgb(Chan(sample[0], 0), Chan(sample[1], 1), Chan(sample[2], 2));
  };
}

PixelFn ColorPunch(const Case& c) {
  return [&c](int x, int y) {
    const i64 u = Round(Dist(c, x, y)), a = Angle(c, x, y);
    const i64 s = S(a & 1023), k = Co(u & 1023);
    const uint32_t own = c.src.at(x, y);
    i64 out[3];
    for (int n = 0; n < 3; ++n) {
      // As g cannot be negative, g + 1 is at least 1. The weights s and g - s + 1 add up to g + 1:
      // with g = 99 and s = 25, own 100 and sample 200 give (2500 + 15000) / 100 = 175.
      const i64 g = std::abs(k - 2 * c.P(4 + n)), m = u - c.width() * c.P(1 + n) / 640;
      const uint32_t sample = OnRay(c, m, a & 1023);
      out[n] = (s * Chan(own, n) + Chan(sample, n) * (g - s + 1)) / (g + 1);
    }
    return Rgb(out);
  };
}

TEST(WaveTwist, MatchesTranscriptions) {
  const std::pair<const char*, Transcription> effects[] = {
      {"VORTEX", Vortex},
      {"TWISTER", Twister},
      {"effect-swirl-distortion", Swirl},
      {"effect-wonder-land", Wonderland},
      {"effect-spyro-zag", Spyrozag},
      {"RIPPER", Ripper},
      {"effect-diagonal-waves", Xaggerate},
      {"effect-picture-chopper", PictureChopper},
      {"effect-sine-prism", SinePrism},
      {"effect-channel-rotation", ChannelRotation},
      {"effect-color-punch", ColorPunch},
  };
  for (const auto& [library, transcription] : effects) {
    SCOPED_TRACE(library);
    ExpectMatchesTranscription(library, transcription);
  }
}

// Sizes where 32-bit products overflow (Xaggerate's squares, Wonderland's column wave,
// Swirl's radius wave on a thin tall image) or where an integer divisor would be 0
// (Picture Chopper at Factor 255 wider than 640 pixels).
TEST(WaveTwist, LargeImagesMatchTheTranscriptions) {
  // Column 46999 squared is 2208906001, past the signed 32-bit limit of 2147483647. The Wonderland
  // product reaches 255 * 46999 * 640.
  ExpectTranscribedOn("effect-diagonal-waves", Xaggerate, 47000, 2, {{1, 300}, {2, 7}});
  ExpectTranscribedOn("effect-wonder-land", Wonderland, 47000, 2, {{1, 255}, {2, 255}, {5, 1}});
  ExpectTranscribedOn("effect-swirl-distortion", Swirl, 1, 60000,
                      {{1, 255}, {2, 255}, {3, 1}, {4, 1}});
  // At width 2000 the divisor is 1 * 640 / 2000 = 0.32, which integer division would turn into 0.
  ExpectTranscribedOn("effect-picture-chopper", PictureChopper, 2000, 3, {{3, 255}});
}

TEST(Vortex, AngleZeroIsTheIdentityAndTheSignSetsTheSense) {
  std::mt19937 rng(1);
  const Image src = RandomImage(160, 120, rng, false);
  EXPECT_TRUE(RunEffect("VORTEX", src, DefaultsWith("VORTEX", {{1, 0}}), {}).dst == src);

  // Right of the centre the angle is 0, so the turn alone decides the sampled row.
  const Image positions = PositionImage(160, 120);
  // The probed pixel lies on the centre row, 30 columns right of the centre. There Angle 90 turns
  // by 0.49 * 90 / 64 = 0.69 radians, so the read lands near row 41; -90 mirrors it to about row
  // 79.
  const auto rowRead = [&](int angle) {
    return PositionOf(RunEffect("VORTEX", positions, DefaultsWith("VORTEX", {{1, angle}}), {})
                          .dst.at(110, 60))
        .second;
  };
  EXPECT_LT(rowRead(90), 60);
  EXPECT_GT(rowRead(-90), 60);
}

// F = nearest(1.5) = 2: the twist k is 0 or -1 by the parity of u - a.
TEST(Twister, ZeroTwistensityAlternatesByParity) {
  std::mt19937 rng(2);
  const Image src = RandomImage(31, 23, rng, false);
  const Image out = RunEffect("TWISTER", src, DefaultsWith("TWISTER", {{1, 0}}), {}).dst;
  // Written with a parity test instead of the squared product, as a second route to the same
  // twist: minus an odd square leaves -1 modulo 2, minus an even one 0.
  const Transcription parity = [](const Case& c) {
    return [&c](int x, int y) {
      const i64 u = Round(Dist(c, x, y)), a = Angle(c, x, y), k = (u - a) % 2 == 0 ? 0 : -1;
      return OnRay(c, u - k, a - k);
    };
  };
  EXPECT_TRUE(out == Transcribe(parity, src, DefaultsWith("TWISTER", {{1, 0}}), {}));
}

TEST(ChannelRotation, ZeroAnglesAndSizesKeepEveryPixelWithinOnePosition) {
  const Image src = PositionImage(120, 90);
  const Image out = RunEffect("effect-channel-rotation", src,
                              DefaultsWith("effect-channel-rotation",
                                           {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}),
                              {})
                        .dst;
  // A divisor of 1 and no turn read each pixel's own radius and angle, but both are whole numbers,
  // so the position may be off by one.
  EXPECT_EQ(FartherThanOnePosition(out), 0);
}

// Without bounces all samples are the pixel itself. Color 6D50A9: red from the green
// bytes, green from the blue bytes with the offset 12, blue from the green bytes.
TEST(SinePrism, NoBounceMixesTheChosenChannels) {
  std::mt19937 rng(3);
  const Image src = RandomImage(19, 13, rng, false);
  const Image out = RunEffect("effect-sine-prism", src,
                              DefaultsWith("effect-sine-prism", {{2, 0}, {3, 0}, {4, 0}}), {})
                        .dst;
  for (size_t i = 0; i < src.pixels.size(); ++i) {
    const uint32_t p = src.pixels[i];
    const uint32_t g = p >> 8 & 255, b = p & 255;
    const uint32_t red = ((3 * g >> 2) + g) >> 1, green = (((3 * b + 12) >> 2) + b) >> 1,
                   blue = red;
    EXPECT_EQ(out.pixels[i], (p & 0xFF000000u) | red << 16 | green << 8 | blue);
  }
}

}  // namespace
