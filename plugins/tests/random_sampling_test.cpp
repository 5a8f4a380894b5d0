// Effects that draw from the random generator: Fun Poster, Diffuse and X-Diffusion.
// The generator starts at 0 when the library is loaded, draws only for the pixels an
// effect processes and runs on from one run of an activation to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "support/effect_families.h"
#include "support/effect_properties.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;

const bool registered[] = {
    RegisterEffectProperties({
        .library = "effect-fun-poster",
        .name = "Fun Poster",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,1100",
        .params = {Slider("Red", 0, 255, 47), Slider("Green", 0, 255, 219),
                   Slider("Blue", 0, 255, 133), Slider("Red Random", 0, 255, 60),
                   Slider("Green Random", 0, 255, 130), Slider("Blue Random", 0, 255, 194),
                   Slider("Mix", 0, 255, 94), Slider("Mix A", 1, 255, 207)},
    }),
    RegisterEffectProperties({
        .library = "DIFFUSE",
        .name = "Diffuse",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL.HLP,700",
        .params = {Slider("Radius", 1, 24, 4), List("Mode", {"Darken", "Normal", "Lighten"}, 2)},
    }),
    RegisterEffectProperties({
        .library = "effect-x-diffusion",
        .name = "X-Diffusion",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,2800",
        .params = {Slider("Distance", 0, 255, 255), Slider("Amount", 0, 255, 255)},
    }),
};

// state × 1103515245 + 12345 modulo 2^32; values 0..32767 from bits 16-30.
struct Generator {
  uint32_t state = 0;
  int64_t Next() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  }
};
using Shared = std::shared_ptr<Generator>;

PixelFn FunPoster(const Case& c, Shared rnd) {
  return [&c, rnd](int x, int y) {
    const uint32_t own = c.src.at(x, y);
    const int64_t k = (Chan(own, 1) ^ c.P(2)) & (Chan(own, 0) ^ c.P(1)) & (Chan(own, 2) ^ c.P(3));
    const int64_t mix = c.P(7), mixA = c.P(8);
    int64_t v[3];
    for (int n = 0; n < 3; ++n) {
      const int64_t ry = rnd->Next(), rx = rnd->Next();
      const uint32_t s = c.Clamped(x + (rx * 10 >> 15), y + (ry * 10 >> 15));
      const int64_t noise = c.P(4 + n) * rnd->Next() >> 15;
      v[n] = 255 - (n == 0 ? (mix * (k + noise) + (mixA - mix) * Chan(s, 0)) / mixA
                           : (Chan(s, n) * (mixA - mix) + (k + noise) * mix) / mixA);
    }
    return Rgb(v);
  };
}

PixelFn Diffuse(const Case& c, Shared rnd) {
  return [&c, rnd](int x, int y) {
    const int64_t n = 2 * c.P(1) + 1;
    int64_t ox, oy;
    do ox = (rnd->Next() * n >> 15) - c.P(1);
    while (x + ox < 0 || x + ox >= c.width());
    do oy = (rnd->Next() * n >> 15) - c.P(1);
    while (y + oy < 0 || y + oy >= c.height());
    const uint32_t own = c.src.at(x, y), t = c.src.at(int(x + ox), int(y + oy));
    const int64_t d = 3 * (Chan(own, 0) - Chan(t, 0)) + 6 * (Chan(own, 1) - Chan(t, 1)) +
                      (Chan(own, 2) - Chan(t, 2));
    const bool keep = (c.P(2) == 1 && d < 0) || (c.P(2) == 3 && d > 0);
    return (keep ? own : t) & 0xFFFFFFu;
  };
}

PixelFn XDiffusion(const Case& c, Shared rnd) {
  const double w = c.width(), h = c.height();
  const int64_t g =
      ((int64_t)std::nearbyint(std::sqrt(w * w + h * h) * 0.5) / 4 - 1) * c.P(1) / 255 + 1;
  return [&c, rnd, g](int x, int y) {
    const int64_t ox = (int64_t)std::nearbyint(std::sqrt(double((g * rnd->Next()) >> 15)));
    const int64_t oy = (int64_t)std::nearbyint(std::sqrt(double((g * rnd->Next()) >> 15)));
    const uint32_t own = c.src.at(x, y), s = c.Clamped(x + ox, y + oy);
    int64_t v[3];
    for (int n = 0; n < 3; ++n) v[n] = Chan(own, n) + c.P(2) * (Chan(s, n) - Chan(own, n)) / 128;
    return Rgb(v);
  };
}

const struct {
  const char* library;
  PixelFn (*transcription)(const Case&, Shared);
} kEffects[] = {
    {"effect-fun-poster", FunPoster},
    {"DIFFUSE", Diffuse},
    {"effect-x-diffusion", XDiffusion},
};

// A freshly loaded library: the generator starts at 0 in every case.
TEST(RandomSampling, MatchesTranscriptions) {
  for (const auto& effect : kEffects) {
    SCOPED_TRACE(effect.library);
    ExpectMatchesTranscription(effect.library, [t = effect.transcription](const Case& c) {
      return t(c, std::make_shared<Generator>());
    });
  }
}

// The second run of an activation continues the sequence of the first, which drew only
// for the selected pixels of its rectangle.
TEST(RandomSampling, SecondRunContinuesTheSequence) {
  std::mt19937 rng(12);
  const Image src = RandomImage(15, 11, rng, true);
  RunSetup setup;
  setup.masked = true;
  setup.rect = {2, 1, 12, 9};
  for (const auto& effect : kEffects) {
    SCOPED_TRACE(effect.library);
    const ParamValues values = Defaults(LibraryParams(effect.library));
    const Shared generator = std::make_shared<Generator>();
    const Transcription sharing = [&](const Case& c) { return effect.transcription(c, generator); };
    const Image first = Transcribe(sharing, src, values, setup);
    const Image second = Transcribe(sharing, src, values, setup);
    ASSERT_NE(first, second);
    EXPECT_EQ(RunEffect(effect.library, src, values, setup).dst, first);
    setup.earlier_runs = 1;
    EXPECT_EQ(RunEffect(effect.library, src, values, setup).dst, second);
    setup.earlier_runs = 0;
  }
}

// Radius 1 at a corner: two offsets of three leave the image; the draws go on until
// one stays inside, so the one-pixel image always samples itself.
TEST(RandomSampling, DiffuseKeepsDrawingUntilInside) {
  const Image src = UniformImage(1, 1, 0x02A0B0C0);
  for (int mode : {1, 2, 3}) {
    EXPECT_EQ(RunEffect("DIFFUSE", src, DefaultsWith("DIFFUSE", {{1, 1}, {2, mode}}), {}).dst, src);
  }
}

}  // namespace
