// Strings: interwoven strings from two nested sine fields, with outlined edges and
// coloured bodies.
#include <algorithm>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

// StoreParams keeps the warps and the two colours, and Render computes each pixel from its
// coordinates alone, ignoring the source colour. Two wave differences, g and q, feed one last wave
// v, which drives both an outline level and a body level; the larger wins in each channel.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Strings\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2400\r"
    "Par1=S,Warp 1,0,255,94\rPar2=S,Warp 2,0,255,147\rPar3=O,Outline,CE95D9\rPar4=O,Body,CDBB67\r";

int64_t warp1, warp2;
int64_t outline[3], bodyInverted[3];  // red, green, blue; the body colour as 255 - channel

void StoreParams(const zdl::Params& p) {
  warp1 = p.Int(1);
  warp2 = p.Int(2);
  const uint32_t edge = static_cast<uint32_t>(p.Int(3)), body = static_cast<uint32_t>(p.Int(4));
  const int32_t edges[3] = {zdl::Red(edge), zdl::Green(edge), zdl::Blue(edge)};
  const int32_t bodies[3] = {zdl::Red(body), zdl::Green(body), zdl::Blue(body)};
  for (int k = 0; k < 3; ++k) {
    outline[k] = edges[k];
    bodyInverted[k] = 255 - bodies[k];
  }
}

void Render() {
  const int64_t w = zdl::Record().width, h = zdl::Record().height;
  zdl::ForEachPixel([=](int64_t x, int64_t y, uint32_t) {
    using zdl::Sin;
    // The two 265s cancel, so g is the plain gap between two waves, as q is with its 205s.
    // Dividing by w and h makes the pattern stretch with the image.
    const int64_t g =
        std::abs(Sin((y * warp1 * 16) / h + Sin((x * ((warp2 * 205) / 255 + 50) * 8) / w)) -
                 (Sin((-x * ((warp1 * 140) / 255 + 100) * 16) / w +
                      2 * Sin((y * ((warp2 * -170) / 255 + 170) * 8) / h)) -
                  265) -
                 265);
    const int64_t q = std::abs(
        Sin((y * warp1 * 16) / h + Sin((((warp2 * -140) / 255 + 220) * -x * 8) / w)) -
        (Sin((x * warp1 * 16) / w + 2 * Sin((-y * ((warp2 * 210) / 255 + 40) * 8) / h)) - 205) -
        205);
    const int64_t v = Sin(std::abs(g - q)) / 2;
    const int64_t a = (v * -118) / 255 + 188;
    // v = 0 gives a = 188, which wins; at v = 200 a is 96 but the other term 163, so the body
    // brightens again.
    const int64_t m = std::max(a, std::abs(a - v - 222) / 2);
    int64_t c[3];
    // For an outline channel of 206 and an inverted body of 50, v = 0 gives max(-9, 138), the
    // body; v = 200 gives max(191, 113), the outline.
    for (int k = 0; k < 3; ++k)
      c[k] = std::max((outline[k] * 305) / 255 + v - 255, m - bodyInverted[k]);
    return zdl::PackClamped(c[0], c[1], c[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
