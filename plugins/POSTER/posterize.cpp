// Posterize: keeps the top bits of each channel and repeats them down through the
// byte, so that full white stays 255.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Posterize\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,300\r"
    "Par1=S,Bits/Channel,1,8,7\r";

int32_t bits, mask;

void StoreParams(const zdl::Params& p) {
  bits = p.Int(1);
  mask = ((1 << bits) - 1) << (8 - bits);
}

int32_t Posterized(int32_t c) {
  int32_t v = 0;
  for (int32_t k = 0; k < 8; k += bits) v = (v >> bits) | (c & mask);
  return v;
}

void Render() {
  zdl::ForEachPixel([](int32_t, int32_t, uint32_t source) {
    return zdl::Pack(Posterized(zdl::Red(source)), Posterized(zdl::Green(source)),
                     Posterized(zdl::Blue(source)));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
