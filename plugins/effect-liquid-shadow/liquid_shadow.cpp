// Liquid Shadow: a kernel sum divided by the distance of the brightness from a level
// shifts five diagonal samples that are blurred together.
#include <algorithm>
#include <cstdlib>

#include "frame/clamped_rows.h"
#include "frame/effect.h"
#include "frame/neighbourhood.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Liquid Shadow\rCopyright=Tessaline effects\rOpt=P\rHelp=ZDL.HLP,3100\r"
    "Par1=S,Translation 1,0,255,219\rPar2=S,Translation 2,0,255,210\rPar3=S,Edges,0,255,91\r"
    "Par4=S,Fluid,0,255,48\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t> values;
auto& [translation1, translation2, edges, fluid] = values;

// Per channel (13 a + 32 b + 38 c + 32 d + 13 e) >> 7. Red and blue are summed together
// in 16-bit lanes, green on its own: a channel's sum stays below 128 × 256, so no lane
// carries into the next.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  constexpr uint32_t kRedBlue = 0xFF00FF, kGreen = 0xFF00;
  const uint32_t redBlue = 13 * ((a & kRedBlue) + (e & kRedBlue)) +
                           32 * ((b & kRedBlue) + (d & kRedBlue)) + 38 * (c & kRedBlue);
  const uint32_t green =
      13 * ((a & kGreen) + (e & kGreen)) + 32 * ((b & kGreen) + (d & kGreen)) + 38 * (c & kGreen);
  return ((redBlue >> 7) & kRedBlue) | ((green >> 7) & kGreen);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t width = record.width, height = record.height;
  // Each weight is within -200..200, so the kernel sum (nine reds) and the level's
  // distance from the brightness (-255..2500) fit 32 bits, where the quotient is the same
  // and the division quicker.
  const int32_t k1 = 400 * translation1 / 255 - 200;
  const int32_t k2 = 400 * translation2 / 255 - 200;
  const int32_t k3 = 400 * edges / 255 - 200;
  const int32_t level = (-2500 * fluid) / 255 + 2500;
  const uint32_t* const src = record.src;
  const uint32_t *above = nullptr, *row = nullptr, *below = nullptr;  // rows y - 1, y, y + 1
  int64_t rowsOf = -1, rowMargin = 0;
  zdl::ForEachPixel([&](int64_t x, int64_t y, uint32_t source) {
    using zdl::Red;
    if (y != rowsOf) {
      above = zdl::ClampedRow(y - 1);
      row = src + y * width;
      below = zdl::ClampedRow(y + 1);
      rowMargin = std::min(y, height - 1 - y);
      rowsOf = y;
    }
    const int32_t m = level - zdl::Luminance(source);
    int64_t d = 0;
    if (m != 0) {
      const int64_t w = zdl::Held(x - 1, width), e = zdl::Held(x + 1, width);
      const int32_t sum = k3 * Red(above[w]) + k3 * Red(above[x]) + k2 * Red(above[e]) +
                          k1 * Red(row[w]) + Red(source) + k1 * Red(row[e]) + k2 * Red(below[w]) -
                          k3 * Red(below[x]) - k3 * Red(below[e]);
      d = sum / m;
    }
    // Samples at most |d| + 2 away in each direction: inside the image they need no
    // clamping, and lie about the rows y + d and y - d.
    if (std::abs(d) + 2 <= std::min({rowMargin, x, width - 1 - x})) {
      const uint32_t* onward = src + (y + d) * width + x + d;
      const uint32_t* back = src + (y - d) * width + x + d;
      return Blend(onward[-2 * width - 2 * d - 2], onward[-width - 1], back[0], back[width + 1],
                   onward[2 * width + 2]);
    }
    return Blend(zdl::SampleClamped(x - d - 2, y + d - 2), zdl::SampleClamped(x + d - 1, y + d - 1),
                 zdl::SampleClamped(x + d, y - d), zdl::SampleClamped(x + d + 1, y - d + 1),
                 zdl::SampleClamped(x + d + 2, y + d + 2));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
