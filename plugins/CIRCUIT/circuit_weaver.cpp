// Circuit Weaver: pulls each pixel up and to the left by remainders of its XOR-ed
// coordinates, which weaves the image into circuit-like cells.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Circuit Weaver\rCopyright=Tessaline effects\rOpt=P\rHelp=ZDL.HLP,900\r"
    "Par1=S,Break Up,1,255,184\rPar2=S,Weave,0,255,168\r";

zdl::Values<int32_t, int32_t> values;
auto& [breakUp, weave] = values;

// Both cell sizes come from the width, a little apart, so the weave is not square.
void Render() {
  const int64_t w = zdl::Record().width;
  const int64_t mx = ((w ^ 2) * breakUp) / 255, my = ((w ^ 1) * breakUp) / 255;
  zdl::ForEachDisplacedPixel([=](int32_t x, int32_t y, uint32_t) {
    const int64_t t = int64_t{x ^ y} * weave;
    return zdl::ClampedIndex(x - zdl::RemainderOrZero(t, mx), y - zdl::RemainderOrZero(t, my));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
