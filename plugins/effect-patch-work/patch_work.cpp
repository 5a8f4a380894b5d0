// Patchwork: XORs each coordinate with the other axis' distance from the centre, taken
// modulo a patch size, which sews the image into shifted patches.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Patchwork\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,3000\r"
    "Par1=S,Patch Size,0,255,15\r";

zdl::Values<int32_t> values;
auto& [patchSize] = values;

int64_t PatchModulus(int32_t extent) { return (int64_t{patchSize} * (extent / 2 - 1)) / 255 + 1; }

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t mx = PatchModulus(record.width), my = PatchModulus(record.height);
  zdl::ForEachDisplacedPixel([=](int32_t x, int32_t y, uint32_t) {
    return zdl::ClampedIndex(x ^ zdl::RemainderOrZero(std::abs(y - cy), mx),
                             y ^ zdl::RemainderOrZero(std::abs(x - cx), my));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
