// Zapper: each output channel picks a source channel and a gain, adds a ramp that
// grows with the distance from the centre and is scrambled by an exclusive or.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Zapper\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,3200\r"
    "Par1=S,Red Effect,0,255,69\rPar2=S,Green Effect,0,255,205\rPar3=S,Blue Effect,0,255,175\r"
    "Par4=S,Red On Off,0,255,170\rPar5=S,Green On Off,0,255,171\rPar6=S,Blue On Off,0,255,161\r"
    "Par7=S,View,0,255,58\rPar8=S,Factor,0,255,174\r";

struct Output {
  int32_t shift;  // of the chosen source channel: red 16, green 8, blue 0
  int32_t gain;   // 1 + on: 0, 1 or 2
};
Output outputs[3];
int32_t view, pattern;

void StoreParams(const zdl::Params& p) {
  for (int n = 0; n < 3; ++n) {
    outputs[n].shift = 16 - 8 * (2 * p.Int(1 + n) / 255);
    outputs[n].gain = 2 * p.Int(4 + n) / 255;
  }
  view = p.Int(7);
  pattern = p.Int(8) * 70 / 255;
}

void Render() {
  const int64_t ramp = static_cast<int64_t>(view) * zdl::Record().width / 640;
  zdl::ForEachPixel([ramp](int32_t x, int32_t y, uint32_t source) {
    const int64_t k = zdl::Nearest(zdl::CentreDistance(x, y)) * ramp / 255;
    auto channel = [&](const Output& o) {
      return zdl::Clamp255((o.gain * static_cast<int64_t>((source >> o.shift) & 0xFF) + k) ^
                           pattern);
    };
    return zdl::Pack(channel(outputs[0]), channel(outputs[1]), channel(outputs[2]));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
