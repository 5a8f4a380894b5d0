// Triangular Mosaic: square cells cut by their diagonals into four triangles, each
// filled from a point half a cell beyond the cell's corner.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Triangular Mosaic\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,2100\r"
    "Par1=S,Size,0,255,20\rPar2=S,Mode,0,255,42\r";

int32_t size, rotation;

void StoreParams(const zdl::Params& p) {
  size = p.Int(1);
  rotation = p.Int(2);
}

void Render() {
  const int64_t d = int64_t{size} * (zdl::Record().width - 1) / 255 + 1, half = d >> 1;
  zdl::ForEachDisplacedPixel([d, half](int32_t x, int32_t y, uint32_t) {
    const int64_t rx = x % d, ry = y % d, kx = x - rx, ky = y - ry;
    const int triangle = (rotation + 2 * (d - rx < ry ? 1 : 0) + (rx < ry ? 1 : 0)) & 3;
    switch (triangle) {
      case 0:
        return zdl::ClampedIndex(kx, ky - half);
      case 1:
        return zdl::ClampedIndex(kx - half, ky);
      case 2:
        return zdl::ClampedIndex(kx, ky + half);
      default:
        return zdl::ClampedIndex(kx + half, ky);
    }
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
