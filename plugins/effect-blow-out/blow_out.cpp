// BlowOut: shifts each pixel diagonally by a sine wave of its angle about the centre,
// more the larger the image.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=BlowOut\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2700\r"
    "Par1=S,Frequency,0,255,128\rPar2=S,Amplitude,0,255,176\rPar3=S,Phase,0,255,0\r";

int32_t frequency;
int32_t phase;    // Phase × 4, in table steps
int32_t damping;  // 4096 (Amplitude 255) .. 65536 (Amplitude 0)

void StoreParams(const zdl::Params& p) {
  frequency = p.Int(1);
  damping = zdl::Nearest(-(p.Int(2) * 240) / 255.0 + 0.5 + 256.0) << 8;
  phase = p.Int(3) * 4;
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t halfDiagonal = zdl::HalfDiagonal();
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const int64_t a = scan.At(x - cx, y - cy).angle;
    // Scaled by H / damping in one step: the quotient damping / H alone is 0 on
    // large images.
    const int64_t d = zdl::Sin((a * frequency) / 4 + phase) * halfDiagonal / damping;
    return zdl::ClampedIndex(x + d, y + d);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
