// 50s Splash: a red level from the brightness, on a fixed green-blue ground.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=50s Splash\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2300\r"
    "Par1=S,Threshold,0,255,192\r";

zdl::Values<int32_t> values;
auto& [threshold] = values;

void Render() {
  zdl::ForEachPixel([](int32_t, int32_t, uint32_t source) {
    const int32_t v = zdl::Blue(source) + zdl::Red(source) + 2 * zdl::Green(source) - threshold;
    return zdl::Pack(zdl::Clamp255(v), 0x96, 0x96);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
