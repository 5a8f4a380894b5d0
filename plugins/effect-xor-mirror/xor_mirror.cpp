// Quantelle's Mirror: swaps pixels by XOR-ing both coordinates with one key, which
// mirrors blocks of every power-of-two size into each other.
#include "frame/effect.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Quantelle's Mirror\rCopyright=Tessaline effects\rOpt=P\rHelp=ZDL2.HLP,500\r"
    "Par1=S,Uncertainty,0,255,14\r";

zdl::Values<int32_t> values;
auto& [key] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int32_t w = record.width, h = record.height;
  zdl::ForEachPixel(
      [=](int32_t x, int32_t y, uint32_t) { return zdl::Source((x ^ key) % w, (y ^ key) % h); });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
