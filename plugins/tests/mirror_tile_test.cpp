// Effects that cut the image into pieces and reassemble it: Radial Slicer, Sectorize,
// Sector Mosaic, Quantelle's Mirror, Trisselan's Mirror, Patchwork, Circuit Weaver,
// Tiled Glass, Color Grid and Twins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <numbers>

#include "support/effect_properties.h"
#include "support/polar_reference.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;
using i64 = int64_t;

const bool registered = [] {
  const EffectSpec specs[] = {
      {.library = "effect-radial-slicer",
       .name = "Radial Slicer",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,4800",
       .params = {Slider("Rings", 1, 200, 20), Slider("Slices", 1, 500, 40)}},
      {.library = "SECTOR",
       .name = "Sectorize",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2100",
       .params = {Slider("Rings", 0, 128, 96), Slider("Slices", 0, 128, 96)}},
      {.library = "effect-sector-mosaic",
       .name = "Sector Mosaic",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2300",
       .params = {Slider("Rings", 0, 160, 140), Slider("Slices", 1, 255, 40)}},
      {.library = "effect-xor-mirror",
       .name = "Quantelle's Mirror",
       .version = "2.00",
       .opt = "P",
       .help = "ZDL2.HLP,500",
       .params = {Slider("Uncertainty", 0, 255, 14)}},
      {.library = "effect-gasket-mirror",
       .name = "Trisselan's Mirror",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,200",
       .params = {Slider("Scaling Factor", 0, 255, 41), Slider("Fractal Power", 0, 255, 17)}},
      {.library = "effect-patch-work",
       .name = "Patchwork",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,3000",
       .params = {Slider("Patch Size", 0, 255, 15)}},
      {.library = "CIRCUIT",
       .name = "Circuit Weaver",
       .version = "2.00",
       .opt = "P",
       .help = "ZDL.HLP,900",
       .params = {Slider("Break Up", 1, 255, 184), Slider("Weave", 0, 255, 168)}},
      {.library = "effect-tiled-glass",
       .name = "Tiled Glass",
       .version = "2.1",
       .opt = "PW",
       .help = "ZDL4.HLP,2000",
       .params = {Slider("Width", 1, 95, 75), Slider("Height", 1, 95, 75),
                  Slider("Transparency", 1, 255, 180)}},
      {.library = "effect-color-grid",
       .name = "Color Grid",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,3100",
       .params = {Slider("Red Displace", 0, 255, 177), Slider("Green Displace", 0, 255, 93),
                  Slider("Blue Displace", 0, 255, 111), Slider("Red Mod", 6, 255, 6),
                  Slider("Green Mod", 6, 255, 7), Slider("Blue Mod", 6, 255, 6)}},
      {.library = "TWINS",
       .name = "Twins",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,2500",
       .params = {Color("Color 1", 0x6DF592), Color("Color 2", 0xDC3FEA),
                  Slider("Twin Side", 0, 255, 119), Slider("Negative Twin", 0, 255, 178)}},
  };
  for (const EffectSpec& spec : specs) RegisterEffectProperties(spec);
  return true;
}();

i64 S(i64 a) { return Case::SinTable(a); }
i64 Co(i64 a) { return Case::CosTable(a); }
uint32_t At(const Case& c, i64 x, i64 y) { return c.Clamped(x, y) & 0xFFFFFF; }
// A remainder by a modulus that small images bring down to 0 is taken as 0.
i64 Mod(i64 p, i64 q) { return q == 0 ? 0 : p % q; }

PixelFn RadialSlicer(const Case& c) {
  const i64 g = std::max<i64>(HalfDiag(c), 1), slice = 1024000 / c.P(2), ring = g * 1000 / c.P(1);
  return [&c, slice, ring](int x, int y) {
    const i64 dx = Dx(c, x), dy = Dy(c, y);
    const i64 v = dx == 0 && dy == 0
                      ? 0
                      : Round(std::atan2(double(dy), double(dx)) * 512000.0 / std::numbers::pi);
    const i64 i = ((v + slice - 2 * ((v + 1024000) % slice)) / 1000) & 1023;
    i64 d = Round(Dist(c, x, y) * 1000.0);
    d = d + ring - 2 * (d % ring);
    i64 e = d / 1000;
    if (std::abs((e * Co(i)) >> 9) > c.width() / 2 || std::abs((e * S(i)) >> 9) > c.height() / 2)
      e /= 2;
    return OnRay(c, e, i);
  };
}

PixelFn Sectorize(const Case& c) {
  const i64 g = std::max<i64>((129 - c.P(1)) * HalfDiag(c) / 255, 1), sl = 129 - c.P(2);
  return [&c, g, sl](int x, int y) {
    const i64 v = Round(Dist(c, x, y)) % g + std::abs(Angle(c, x, y)) % sl;
    return At(c, std::abs(x + v), std::abs(y + v));
  };
}

PixelFn SectorMosaic(const Case& c) {
  const i64 b = std::max<i64>((160 - c.P(1)) * c.width() / 256, 1), slices = c.P(2);
  return [&c, b, slices](int x, int y) {
    const i64 i = ((((slices * (Angle(c, x, y) + 511)) & ~i64{1023}) / slices) - 511) & 1023;
    const i64 u = Round(Dist(c, x, y));
    return OnRay(c, u + b / 2 - u % b, i);
  };
}

PixelFn XorMirror(const Case& c) {
  return [&c](int x, int y) { return At(c, (x ^ c.P(1)) % c.width(), (y ^ c.P(1)) % c.height()); };
}

PixelFn GasketMirror(const Case& c) {
  const i64 m = c.P(1) * (c.width() / 2 - 1) / 255 + 1;
  return [&c, m](int x, int y) {
    const i64 e = Mod(i64(x & y) * c.P(2), m);
    return At(c, x - e, y - e);
  };
}

PixelFn Patchwork(const Case& c) {
  const i64 mx = c.P(1) * (c.width() / 2 - 1) / 255 + 1,
            my = c.P(1) * (c.height() / 2 - 1) / 255 + 1;
  return [&c, mx, my](int x, int y) {
    return At(c, x ^ Mod(std::abs(Dy(c, y)), mx), y ^ Mod(std::abs(Dx(c, x)), my));
  };
}

PixelFn CircuitWeaver(const Case& c) {
  const i64 mx = (c.width() ^ 2) * c.P(1) / 255, my = (c.width() ^ 1) * c.P(1) / 255;
  return [&c, mx, my](int x, int y) {
    const i64 t = i64(x ^ y) * c.P(2);
    return At(c, std::max<i64>(x - Mod(t, mx), 0), std::max<i64>(y - Mod(t, my), 0));
  };
}

PixelFn TiledGlass(const Case& c) {
  return [&c](int x, int y) {
    const i64 kx = 96 - c.P(1), ky = 96 - c.P(2);
    const i64 d = (i64(Case::TanTable((x * kx) & 1023)) - Case::TanTable((y * ky) & 1023)) / c.P(3);
    return At(c, x - d, y - d);
  };
}

PixelFn ColorGrid(const Case& c) {
  return [&c](int x, int y) {
    i64 out[3];
    for (int k = 0; k < 3; ++k) {
      const i64 d = c.width() * (c.P(1 + k) * 100 / 255 - 50) / 640, mod = c.P(4 + k);
      const bool offGrid = x % mod != 0 && y % mod != 0;
      out[k] = Chan(offGrid ? c.src.at(x, y) : At(c, x + d, y + d), k);
    }
    return Rgb(out);
  };
}

PixelFn Twins(const Case& c) {
  return [&c](int x, int y) {
    const uint32_t a = c.src.at(x, y), b = c.Clamped(c.width() - x, y);
    const i64 i = c.P(3), j = c.P(4) + 16;
    auto selected = [](uint32_t pixel, uint32_t colour, int k) {
      return Chan(pixel, int((510 - 2 * Chan(colour, k)) / 255));
    };
    i64 out[3];
    for (int k = 0; k < 3; ++k) {
      const i64 p = selected(a, uint32_t(c.P(1)), k), q = selected(b, uint32_t(c.P(2)), k);
      out[k] = (q * (j - i) + p * i) / j;
    }
    return Rgb(out);
  };
}

const std::pair<const char*, Transcription> kEffects[] = {
    {"effect-radial-slicer", RadialSlicer},
    {"SECTOR", Sectorize},
    {"effect-sector-mosaic", SectorMosaic},
    {"effect-xor-mirror", XorMirror},
    {"effect-gasket-mirror", GasketMirror},
    {"effect-patch-work", Patchwork},
    {"CIRCUIT", CircuitWeaver},
    {"effect-tiled-glass", TiledGlass},
    {"effect-color-grid", ColorGrid},
    {"TWINS", Twins},
};

TEST(MirrorTile, MatchesTranscriptions) {
  for (const auto& [library, transcription] : kEffects) {
    SCOPED_TRACE(library);
    ExpectMatchesTranscription(library, transcription);
  }
}

ParamValues With(const std::string& library, std::initializer_list<std::pair<int, int32_t>> set) {
  ParamValues values = Defaults(LibraryParams(library));
  for (const auto& [n, v] : set) values.ints.at(n) = v;
  return values;
}

Image Output(const std::string& library, const Image& src,
             std::initializer_list<std::pair<int, int32_t>> set) {
  return RunEffect(library, src, With(library, set), {}).dst;
}

// Settings at which the pattern moves nothing: every pixel keeps its word.
TEST(MirrorTile, NeutralSettingsLeaveTheImageUnchanged) {
  struct Neutral {
    const char* library;
    std::initializer_list<std::pair<int, int32_t>> set;
  };
  const Neutral cases[] = {
      {"effect-xor-mirror", {{1, 0}}},     // Uncertainty 0
      {"effect-patch-work", {{1, 0}}},     // Patch Size 0: both moduli are 1
      {"effect-gasket-mirror", {{2, 0}}},  // Fractal Power 0
      {"CIRCUIT", {{1, 255}, {2, 0}}},     // Weave 0
  };
  std::mt19937 rng(5);
  const Image src = RandomImage(37, 29, rng, false);
  for (const Neutral& neutral : cases) {
    SCOPED_TRACE(neutral.library);
    EXPECT_TRUE(Output(neutral.library, src, neutral.set) == src);
  }
}

// Small widths and heights bring the moduli to 0 (Patchwork and Trisselan's Mirror at
// factor 255 on one-pixel images, Circuit Weaver two pixels wide): the run completes and
// matches the transcription, which moves nothing along such an axis.
TEST(MirrorTile, ZeroModuliOnTinyImages) {
  struct Tiny {
    const char* library;
    Transcription transcription;
    std::initializer_list<std::pair<int, int32_t>> set;
  };
  const Tiny cases[] = {
      {"effect-patch-work", Patchwork, {{1, 255}}},
      {"effect-gasket-mirror", GasketMirror, {{1, 255}, {2, 255}}},
      {"CIRCUIT", CircuitWeaver, {{1, 1}, {2, 255}}},
  };
  std::mt19937 rng(6);
  for (const Tiny& tiny : cases) {
    for (const auto& [w, h] : {std::pair{1, 7}, {7, 1}, {2, 9}, {1, 1}}) {
      SCOPED_TRACE(std::string(tiny.library) + " " + std::to_string(w) + "x" + std::to_string(h));
      const Image src = RandomImage(w, h, rng, false);
      const ParamValues values = With(tiny.library, tiny.set);
      const Image expected = Transcribe(tiny.transcription, src, values, {});
      EXPECT_TRUE(RunEffect(tiny.library, src, values, {}).dst == expected);
    }
  }
}

// A written pixel keeps its own flag byte even where it samples a pixel with other
// flags: selection and transparency marks do not spread along the gasket.
TEST(GasketMirror, SamplesColourOnlyAndKeepsTheFlagByte) {
  const Image src = [] {
    Image image = PositionImage(64, 48);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x)
        image.at(x, y) |= (x + y) % 2 ? 0x04000000u : 0x01000000u;
    }
    return image;
  }();
  const Image out = Output("effect-gasket-mirror", src, {{1, 255}, {2, 255}});
  int foreignFlags = 0;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      const uint32_t own = src.at(x, y), written = out.at(x, y);
      ASSERT_EQ(written >> 24, own >> 24) << x << "," << y;
      const auto [sx, sy] = PositionOf(written);
      foreignFlags += (src.at(sx, sy) >> 24) != (own >> 24);
    }
  }
  EXPECT_GT(foreignFlags, 100);
}

// Break Up 255 on a 640-pixel-wide image: Mx = 642, My = 641. At (322, 3) with Weave 2,
// t = (322 XOR 3) × 2 = 642, so the column stays and the row moves up by one.
TEST(CircuitWeaver, CellSizesComeFromTheWidth) {
  const Image out = Output("CIRCUIT", PositionImage(640, 4), {{1, 255}, {2, 2}});
  EXPECT_EQ(PositionOf(out.at(322, 3)), std::make_pair(322, 2));
  // t = (100 XOR 3) × 2 = 206 is below both cell sizes: both coordinates move by it.
  EXPECT_EQ(PositionOf(out.at(100, 3)), std::make_pair(0, 0));
}

TEST(SectorMosaic, EveryPolarCellHasOneColour) {
  const Image src = PositionImage(120, 90);
  const Image out = Output("effect-sector-mosaic", src, {{1, 100}, {2, 12}});
  const Case c{src, With("effect-sector-mosaic", {{1, 100}, {2, 12}}), {}};
  const i64 b = 60 * 120 / 256;
  std::map<std::pair<i64, i64>, uint32_t> cells;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      const i64 sector = (Angle(c, x, y) + 511) * 12 / 1024, ring = Round(Dist(c, x, y)) / b;
      const auto [it, fresh] = cells.emplace(std::pair{sector, ring}, out.at(x, y));
      EXPECT_EQ(out.at(x, y), it->second) << x << "," << y;
    }
  }
  EXPECT_GT(cells.size(), 24u);
  // The centre's cell reads at the middle of the first ring, B / 2 along its sector's
  // start angle: 12 × 511 = 6132 falls back to 5120, 5120 / 12 - 511 = -85.
  EXPECT_EQ(out.at(60, 45) & 0xFFFFFF, OnRay(c, b / 2, -85 & 1023));
}

// Near the tangent's poles the displacement is far larger than the image; the sample is
// pinned to the edge rather than read from outside. With Width and Height 95 the table
// index is the coordinate itself.
TEST(TiledGlass, PoleDisplacementsArePinnedToTheEdge) {
  const Image src = PositionImage(300, 2);
  const Image out = Output("effect-tiled-glass", src, {{1, 95}, {2, 95}, {3, 1}});
  EXPECT_EQ(PositionOf(out.at(256, 0)), std::make_pair(299, 1));  // tan[256] - tan[0] = -167766
  EXPECT_EQ(PositionOf(out.at(255, 1)), std::make_pair(0, 0));    // tan[255] - tan[1] = 167755
}

TEST(ColorGrid, PixelsOffEveryGridKeepTheirColour) {
  std::mt19937 rng(8);
  const Image src = RandomImage(90, 70, rng, false);
  const Image out = Output("effect-color-grid", src, {{4, 6}, {5, 7}, {6, 9}});
  int off = 0, changed = 0;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      const bool offGrid = x % 6 && y % 6 && x % 7 && y % 7 && x % 9 && y % 9;
      if (offGrid) {
        ++off;
        EXPECT_EQ(out.at(x, y), src.at(x, y)) << x << "," << y;
      } else {
        changed += out.at(x, y) != src.at(x, y);
      }
    }
  }
  EXPECT_GT(off, 1000);
  EXPECT_GT(changed, 1000);
}

// With colours whose components select red, green and blue in place, Twin Side 0 shows
// the left-right mirror alone (column 0 takes the last column) and Twin Side equal to
// Negative Twin + 16 shows the image alone.
TEST(Twins, ZeroOrEqualWeightsShowOneTwin) {
  std::mt19937 rng(9);
  const Image src = RandomImage(23, 11, rng, false);
  const Image mirror = Output("TWINS", src, {{1, 0x800100}, {2, 0x800100}, {3, 0}, {4, 100}});
  const Image itself = Output("TWINS", src, {{1, 0x800100}, {2, 0x800100}, {3, 116}, {4, 100}});
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      const int twin = std::min(src.width - x, src.width - 1);
      EXPECT_EQ(mirror.at(x, y), (src.at(x, y) & 0xFF000000u) | (src.at(twin, y) & 0xFFFFFF))
          << x << "," << y;
    }
  }
  EXPECT_TRUE(itself == src);
}

}  // namespace
