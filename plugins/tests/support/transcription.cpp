// Random cases for transcription comparisons.
#include "support/transcription.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tables/trig_tables.h"

namespace zdltest {

// Builds the expected image of a run from a transcription and compares it with what the library
// really paints. ExpectMatchesTranscription draws an image, a setup and parameters from a fixed
// seed, so a failing case number can be repeated. Transcribe then asks the pixel function for
// colours, and this lookup and the tables below serve those functions. Coordinates are clamped as
// 64-bit values before they are narrowed to int.
uint32_t Case::Clamped(int64_t x, int64_t y) const {
  return src.at(int(std::clamp<int64_t>(x, 0, src.width - 1)),
                int(std::clamp<int64_t>(y, 0, src.height - 1)));
}

// The mask wraps negative angles as well: -1 reads row 1023.
int32_t Case::SinTable(int64_t i) { return zdl::SineTable()[i & 1023]; }
// The mask comes before the shift, so the highest index is 1023 + 256 = 1279, beyond one full
// turn.
int32_t Case::CosTable(int64_t i) { return zdl::SineTable()[(i & 1023) + 256]; }
int32_t Case::TanTable(int64_t i) { return zdl::TangentTable()[i & 1023]; }

Image Transcribe(const Transcription& transcription, const Image& src, const ParamValues& values,
                 const RunSetup& setup) {
  Image expected = src;
  const Rect r = setup.rect.right < setup.rect.left ? WholeImage(src) : setup.rect;
  // Pixel functions may keep a reference to this Case, so it has to outlive the loops.
  const Case c{src, values, setup};
  PixelFn pixel = transcription(c);
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      const uint32_t s = src.at(x, y);
      // A skipped pixel never reaches the pixel function, so state carried from pixel to pixel
      // does not advance here.
      if (setup.masked && (s >> 24) == 0) continue;
      expected.at(x, y) = (s & 0xFF000000u) | (pixel(x, y) & 0x00FFFFFFu);
    }
  }
  return expected;
}

void ExpectMatchesTranscription(const std::string& library, const Transcription& transcription,
                                int cases) {
  const std::vector<ParamSpec> specs = LibraryParams(library);
  std::mt19937 rng(20240611);
  static constexpr int kSizes[][2] = {{1, 1}, {1, 9},   {9, 1},   {2, 2},
                                      {3, 5}, {17, 11}, {24, 24}, {40, 7}};
  for (int i = 0; i < cases; ++i) {
    const auto& size = kSizes[i % std::size(kSizes)];
    const bool selection = i % 3 == 1;
    const Image src = RandomImage(size[0], size[1], rng, selection);
    RunSetup setup;
    setup.masked = selection;
    setup.progress = i % 2 == 0;
    setup.rect = i % 4 == 3 ? RandomRect(src, rng) : WholeImage(src);
    setup.fore_color = rng() & 0xFFFFFF;
    setup.back_color = rng() & 0xFFFFFF;
    // The first three cases pin the defaults and both extremes; only later ones are random.
    const ParamValues values = i == 0   ? Defaults(specs)
                               : i == 1 ? Extremes(specs, false)
                               : i == 2 ? Extremes(specs, true)
                                        : RandomValues(specs, rng);
    const Image expected = Transcribe(transcription, src, values, setup);
    const Image actual = RunEffect(library, src, Pack(specs, values), setup).dst;
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
    for (size_t p = 0; p < expected.pixels.size(); ++p) {
      if (actual.pixels[p] != expected.pixels[p]) {
        std::string params;
        // Parameters are numbered from 1, the specs vector from 0.
        for (size_t n = 1; n <= specs.size(); ++n) {
          params += " P" + std::to_string(n) + "=" +
                    (specs[n - 1].type == ParFloat ? std::to_string(values.F(int(n)))
                                                   : std::to_string(values.P(int(n))));
        }
        FAIL() << library << " case " << i << " (" << src.width << "x" << src.height << params
               << ") pixel (" << p % size_t(src.width) << ", " << p / size_t(src.width)
               << "): got 0x" << std::hex << actual.pixels[p] << ", transcription 0x"
               << expected.pixels[p];
      }
    }
  }
}

}  // namespace zdltest
