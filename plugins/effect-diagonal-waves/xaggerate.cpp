// Xaggerate: shifts columns to the right and rows upwards by remainders of squares
// along the two diagonals.
#include "frame/effect.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Xaggerate\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,3200\r"
    "Par1=S,\\ Waves,1,300,24\rPar2=S,/ Waves,1,300,24\r";

int32_t backslashWaves, slashWaves;

void StoreParams(const zdl::Params& p) {
  backslashWaves = p.Int(1);
  slashWaves = p.Int(2);
}

void Render() {
  // Both moduli scale with the width, also for tall images. The squares of photo-sized
  // sums pass 32 bits, so everything here is 64-bit.
  const int64_t w1 = zdl::Record().width - 1;
  const int64_t columnModulus = (backslashWaves * w1) / 255 + 1,
                rowModulus = (w1 * slashWaves) / 255 + 1;
  // Sources lie up to a column modulus to the right and a row modulus above.
  zdl::ForEachDisplacedPixelInStrips(columnModulus, rowModulus, [=](int32_t x, int32_t y, uint32_t) {
    const int64_t across = int64_t{x} - y, along = int64_t{x} + y;
    return zdl::ClampedIndex(x - (across * -across) % columnModulus,
                             y - (along * along) % rowModulus);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
