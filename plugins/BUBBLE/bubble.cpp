// Bubble: a round bubble magnifies the image under it and shades it between an inner
// and an outer radius. A click places the bubble.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Bubble\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,3200\r"
    "Par1=S,Inner Radius,0,255,132\rPar2=S,Outer Radius,4,255,135\rPar3=P,Center Pos,32768,32768\r"
    "Par4=S,Inner Shading,0,254,169\rPar5=S,Outer Shading,0,253,253\rPar6=S,X "
    "Distortion,0,255,255\r"
    "Par7=S,Y Distortion,0,255,251\r";

int32_t innerRadius, outerRadius, innerShading, outerShading, xDistortion, yDistortion;
int32_t qx, qy;  // the centre in 255ths of the image

void StoreParams(const zdl::Params& p) {
  innerRadius = p.Int(1);
  outerRadius = p.Int(2);
  const uint32_t point = static_cast<uint32_t>(p.Int(3));
  qx = static_cast<int32_t>((point & 0xFFFF) >> 8);
  qy = static_cast<int32_t>(point >> 24);
  innerShading = p.Int(4);
  outerShading = p.Int(5);
  xDistortion = p.Int(6);
  yDistortion = p.Int(7);
  // Equal shadings would leave the magnification without a divisor: the inner one moves
  // by 1 and its control follows.
  if (outerShading == innerShading) {
    innerShading += innerShading == 255 ? -1 : 1;
    zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(4, ZDLS_VALUE), innerShading);
  }
}

void Render() {
  const EffectRecord& r = zdl::Record();
  const int64_t half = zdl::HalfDiagonal();
  const int64_t ex = (static_cast<int64_t>(qx) * r.width) / 255,
                ey = (static_cast<int64_t>(qy) * r.height) / 255;
  const int64_t ri = (half * innerRadius) / 255, ro = (half * outerRadius) / 255;
  const int64_t xr = (half * xDistortion) / 255, yr = (half * yDistortion) / 255;
  const int64_t si = innerShading, so = outerShading;
  // A bubble without radius (tiny thumbnails) covers nothing.
  const int64_t cover = ro == 0 ? -1 : ro;

  zdl::PolarScan scan;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const zdl::Polar polar = scan.At(x - ex, y - ey);
    const int64_t v = polar.radius;
    if (v > cover) return source;
    const int64_t f = (so * (v - ri) - si * (v - ri - ro)) / ro;
    const int64_t k = f - si;
    const uint32_t sample =
        zdl::SampleClamped(ex + ((((k * xr) / (so - si)) * zdl::Cos(polar.angle)) >> 9),
                           ey + ((((k * yr) / (so - si)) * zdl::Sin(polar.angle)) >> 9));
    const int64_t lo = f >= 128 ? 2 * f - 255 : 0, hi = f >= 128 ? 255 : 2 * f;
    auto shade = [&](int32_t channel) { return lo + (channel * (hi - lo)) / 255; };
    return zdl::PackClamped(shade(zdl::Red(sample)), shade(zdl::Green(sample)),
                            shade(zdl::Blue(sample)));
  });
}

// A click on the image or the thumbnail moves the bubble there.
void Command(int32_t command, void* data) {
  if (command != ZDL_CLICK || data == nullptr) return;
  const EffectClick& click = *static_cast<const EffectClick*>(data);
  const uint32_t value =
      (static_cast<uint32_t>(click.x) << 16) | (static_cast<uint32_t>(click.y) & 0xFFFF);
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(3, ZDLS_VALUE), static_cast<int32_t>(value));
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = StoreParams, .run = Render, .command = Command};
