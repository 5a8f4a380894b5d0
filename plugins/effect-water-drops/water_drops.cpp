// Waterdrops: disc-shaped drops scattered over the image without overlapping; inside
// each the image is seen turned about the drop's centre and lit by a highlight. The
// drops depend only on the parameters and the image size, never on earlier runs.
#include <cmath>
#include <cstdint>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Waterdrops\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,300\r"
    "Par1=S,Drop Number,1,255,50\rPar2=S,Highlight X,0,255,192\rPar3=S,Highlight Y,0,255,64\r"
    "Par4=S,Highlight Size,0,300,130\rPar5=S,Distortion,1,60,5\rPar6=S,Drop Size,1,100,32\r";

constexpr int kMaxDrops = 255;
constexpr int kAttempts = 20;
constexpr int64_t kSpace = 32767;  // drops are placed across this many units of the width

struct Drop {
  int64_t x, y, radius;
};

Drop drops[kMaxDrops];
int32_t dropCount;  // the drops placed, at most Drop Number
int32_t highlightX, highlightY, highlightSize, distortion;

double Distance(int64_t dx, int64_t dy) {
  return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

// Places the drops for the image size of the latest record copy, from a fresh generator.
void PlaceDrops(int32_t wanted, int32_t dropSize) {
  const EffectRecord& r = zdl::Record();
  // An image one pixel wide has no horizontal room: its drops scale to nothing anyway.
  const int64_t across = r.width > 1 ? r.width - 1 : 1;
  zdl::SeedRandom(0);
  dropCount = 0;
  for (int32_t j = 0; j < wanted && j < kMaxDrops; ++j) {
    bool placed = false;
    for (int attempt = 0; attempt < kAttempts && !placed; ++attempt) {
      const int64_t d = (dropSize + 1) * (((zdl::Random() * 48) >> 15) + 16);
      const int64_t x = d + ((zdl::Random() * (kSpace - 2 * d)) >> 15);
      const int64_t yRange = (static_cast<int64_t>(r.height - 1) * kSpace) / across - 2 * d;
      const int64_t draw = zdl::Random();
      // A negative range wraps as an unsigned 32-bit product and lands the drop below
      // the image, where it draws nothing.
      const int64_t y =
          d + (yRange >= 0 ? (draw * yRange) >> 15
                           : static_cast<int64_t>(static_cast<uint32_t>(draw * yRange) >> 15));
      placed = true;
      for (int32_t k = 0; k < j && placed; ++k) {
        placed = drops[k].radius + d < zdl::Nearest(Distance(drops[k].x - x, drops[k].y - y));
      }
      if (placed) drops[j] = {x, y, d};
    }
    if (!placed) break;
    dropCount = j + 1;
  }
}

void StoreParams(const zdl::Params& p) {
  highlightX = p.Int(2);
  highlightY = p.Int(3);
  highlightSize = p.Int(4);
  distortion = p.Int(5);
  PlaceDrops(p.Int(1), p.Int(6));
}

void Render() {
  const EffectRecord& r = zdl::Record();
  const zdl::Rows rows = zdl::ProcessedRows();
  if (rows.empty) return;
  const int64_t w1 = r.width - 1;
  const int64_t g = zdl::Nearest(Distance(r.width, r.height)) >> 1;
  const int64_t depth = ((g * distortion) / 130 - g) * 3;
  for (int32_t i = 0; i < dropCount; ++i) {
    const Drop& drop = drops[i];
    const int64_t ex = (w1 * drop.x) / kSpace, ey = (w1 * drop.y) / kSpace,
                  v = (w1 * drop.radius) / kSpace;
    const int64_t hx = (2 * v * highlightX) / 255 + ex - v,
                  hy = (2 * v * highlightY) / 255 + ey - v;
    const int64_t spot = ((highlightSize + 10) * 131072) / drop.radius;
    for (int64_t y = ey - v > rows.top ? ey - v : rows.top; y <= ey + v && y <= rows.bottom; ++y) {
      for (int64_t x = ex - v > rows.left ? ex - v : rows.left; x <= ex + v && x <= rows.right;
           ++x) {
        const size_t at =
            static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x);
        const uint32_t source = r.src[at];
        if (r.masked != 0 && (source & 0xFF000000u) == 0) continue;
        const zdl::Polar polar = zdl::ToPolar(x - ex, y - ey);
        const int64_t radius = polar.radius, angle = polar.angle;
        if (radius >= v) continue;
        const int64_t glint = 224 - (zdl::Nearest(Distance(hx - x, hy - y)) * spot) / g;
        const int64_t lit = glint > 0 ? glint : 0;
        const int64_t z = zdl::Cos((radius * 512) / g);
        const int64_t m = depth + (-depth * (z + 512)) / 1024;
        const uint32_t sample = zdl::SampleClamped(ex + ((m * zdl::Cos(angle)) >> 9),
                                                   ey + ((m * zdl::Sin(angle)) >> 9));
        const int64_t shift = lit - (-65280 - z * 255) / 768 - 255;
        r.dst[at] = (source & 0xFF000000u) |
                    zdl::PackClamped(zdl::Red(sample) + shift, zdl::Green(sample) + shift,
                                     zdl::Blue(sample) + shift);
      }
    }
    if (!zdl::RowFinished(
            static_cast<int32_t>((static_cast<int64_t>(i) * (r.bottom - r.top)) / dropCount))) {
      return;
    }
  }
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = StoreParams, .run = Render, .copy_at_begin = true};
