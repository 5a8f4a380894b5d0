// Crystal Ball: a ball in the middle of the image refracts what lies under it and
// carries a highlight; outside it the image is blended towards a grey level. A click on
// the thumbnail places the highlight.
#include <cmath>
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Crystal Ball\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,1000\r"
    "Par1=P,Highlight Pos,36044,40960\rPar2=S,Size,0,255,76\rPar3=S,Distortion,0,255,192\r"
    "Par4=S,Radius,0,255,128\rPar5=S,Brightness,0,255,129\r";

// highlight: x in the low, y in the high 16 bits
zdl::Values<uint32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [highlight, size, distortion, radius, brightness] = values;

void Render() {
  const EffectRecord& r = zdl::Record();
  const int64_t half = zdl::HalfDiagonal();
  if (half == 0) return;
  const int64_t cx = r.width >> 1, cy = r.height >> 1;
  const int64_t spread = ((256 - size) * 512) / 255;
  const int64_t grey = std::abs((brightness * 256) / 255 - 128);  // C: how far the outside moves
  const int64_t hx = (static_cast<int64_t>(r.width - 1) * (highlight & 0xFFFF)) / 65535;
  const int64_t hy = (static_cast<int64_t>(r.height - 1) * (highlight >> 16)) / 65535;
  const int64_t ballRadius = (half * radius) / 255;
  const int64_t reach = half - half / ((distortion * 49) / 255 + 1);

  zdl::PolarScan scan;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const zdl::Polar polar = scan.At(x - cx, y - cy);
    if (polar.radius >= ballRadius) {
      auto outside = [&](int32_t channel) {
        return (channel * (128 - grey) + grey * brightness) / 128;
      };
      return zdl::PackClamped(outside(zdl::Red(source)), outside(zdl::Green(source)),
                              outside(zdl::Blue(source)));
    }
    const double hdx = static_cast<double>(hx - x), hdy = static_cast<double>(hy - y);
    const int64_t lightDistance = zdl::Nearest(std::sqrt(hdx * hdx + hdy * hdy));
    const int64_t z = zdl::Cos((static_cast<int64_t>(polar.radius) * 512) / half);
    const int64_t bend = reach + (-reach * (z + 512)) / 1024;
    const uint32_t sample = zdl::SampleClamped(cx + ((bend * zdl::Cos(polar.angle)) >> 9),
                                               cy + ((bend * zdl::Sin(polar.angle)) >> 9));
    const int64_t glow = 255 - (spread * lightDistance) / half;
    const int64_t shade = ((z + 256) * -255) / 768 + 255;
    const int64_t d = glow > 0 ? glow - shade : -shade;
    return zdl::PackClamped(zdl::Red(sample) + d, zdl::Green(sample) + d, zdl::Blue(sample) + d);
  });
}

// Only a click on the dialog's thumbnail moves the highlight.
void Command(int32_t command, void* data) {
  if (command != ZDL_CLICK || data == nullptr) return;
  const EffectClick& click = *static_cast<const EffectClick*>(data);
  if (click.on_thumbnail != 1) return;
  const uint32_t value =
      (static_cast<uint32_t>(click.x) << 16) | (static_cast<uint32_t>(click.y) & 0xFFFF);
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(1, ZDLS_VALUE), static_cast<int32_t>(value));
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
                               .params = zdl::Keep<kDescriptor, values>,
                               .run = Render,
                               .command = Command};
