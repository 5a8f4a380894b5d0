// Triangular Mosaic: square cells cut by their diagonals into four triangles, each
// filled from a point half a cell beyond the cell's corner.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/stepped_quotient.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Triangular Mosaic\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,2100\r"
    "Par1=S,Size,0,255,20\rPar2=S,Mode,0,255,42\r";

zdl::Values<int32_t, int32_t> values;
auto& [size, rotation] = values;

void Render() {
  const int64_t d = int64_t{size} * (zdl::Record().width - 1) / 255 + 1, half = d >> 1;
  const int32_t turn = rotation;  // in a local: a store to dst might alias the static
  // The remainders by the cell size carried from pixel to pixel instead of divided anew,
  // and the four sources of the cell in hand until the pixels reach the next cell: they
  // lie close together, so the reads are served by the cache as they come.
  zdl::SteppedQuotient column(1, d), row(1, d);
  const uint32_t* const src = zdl::Record().src;
  int64_t cellX = -1, cellY = -1;
  size_t from[4] = {};
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) {
    column.MoveTo(x);
    row.MoveTo(y);
    const int64_t rx = column.remainder(), ry = row.remainder(), kx = x - rx, ky = y - ry;
    if (kx != cellX || ky != cellY) {
      cellX = kx, cellY = ky;
      from[0] = zdl::ClampedIndex(kx, ky - half);
      from[1] = zdl::ClampedIndex(kx - half, ky);
      from[2] = zdl::ClampedIndex(kx, ky + half);
      from[3] = zdl::ClampedIndex(kx + half, ky);
    }
    return src[from[(turn + 2 * (d - rx < ry ? 1 : 0) + (rx < ry ? 1 : 0)) & 3]];
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
