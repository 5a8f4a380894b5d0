// Sphere: a disc of the image seen as a spherical cap, magnified towards its centre and
// optionally shaded towards the rim; the rim pixels can be supersampled. A click places
// the sphere.
#include <cmath>
#include <numbers>

#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.20\rName=Sphere\rCopyright=Tessaline effects\rOpt=WP\rHelp=ZDL4.HLP,3600\r"
    "Par1=P,Center,32767,32767\rPar2=S,Size,0,100,60\rPar3=S,Depth,1,100,100\rPar4=S,Brightness,-"
    "100,100,0\r"
    "Par5=C,Shading,1\rPar6=L,Quality,3,Draft,Normal,High,1\r";

uint32_t centre;  // x in the low, y in the high 16 bits
int32_t size, depth, brightness, shading, quality;

void StoreParams(const zdl::Params& p) {
  centre = static_cast<uint32_t>(p.Int(1));
  size = p.Int(2);
  depth = p.Int(3);
  brightness = p.Int(4);
  shading = p.Int(5);
  quality = p.Int(6);
}

// Where an offset from the sphere's centre finds its source, and how much light it gets.
struct Sample {
  int64_t x, y;
  double factor;
};

struct Cap {
  double px, py;        // the centre, whole pixels
  double radius;        // R
  double sphereRadius;  // R / sin t
  double arc;           // t, the cap's arc angle
  double light;         // the factor at the centre

  Sample Map(double dx, double dy) const {
    const double j = std::sqrt(dx * dx + dy * dy);
    double k = 0.0, factor = light;
    if (j > 0.0) {
      const double q = j / sphereRadius;
      const double phi = std::atan2(q, std::sqrt(1.0 - q * q));
      k = radius * phi / arc / j;
      const double slope = q / std::cos(phi);
      factor = light / std::sqrt(slope * slope + 1.0);
    }
    if (shading == 0) factor = 1.0;
    return {zdl::Nearest(px + dx * k + 0.5), zdl::Nearest(py + dy * k + 0.5), factor};
  }
};

void Render() {
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(4, ZDLS_ENABLED), shading != 0 ? 1 : 0);
  const EffectRecord& r = zdl::Record();
  const double w = r.width, h = r.height;
  const double gain = brightness >= 0 ? 1.0 + brightness / 100.0 : 1.0 / (1.0 - brightness / 100.0);
  const double arc = depth * std::numbers::pi / 200.0;
  const int32_t radius = zdl::Nearest(std::sqrt(w * w + h * h) * size / 200.0);
  if (radius == 0) return;
  const Cap cap{static_cast<double>((static_cast<int64_t>(r.width) * (centre & 0xFFFF)) / 65535),
                static_cast<double>((static_cast<int64_t>(r.height) * (centre >> 16)) / 65535),
                static_cast<double>(radius),
                radius / std::sin(arc),
                arc,
                (depth * 0.5707963267948966 / 100.0 + 1.0) * gain};
  const int samples = quality <= 1 ? 1 : quality;

  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) -> uint32_t {
    const double ox = x - cap.px, oy = y - cap.py;
    const double j = std::sqrt(ox * ox + oy * oy);
    if (samples == 1) {
      if (j >= cap.radius) return source;
      const Sample s = cap.Map(ox, oy);
      const uint32_t c = zdl::SampleClamped(s.x, s.y);
      return zdl::PackClamped(zdl::Nearest(zdl::Red(c) * s.factor),
                              zdl::Nearest(zdl::Green(c) * s.factor),
                              zdl::Nearest(zdl::Blue(c) * s.factor));
    }
    if (j - cap.radius >= 1.0) return source;
    int64_t sum[3] = {0, 0, 0};
    for (int i = 0; i < samples; ++i) {
      for (int k = 0; k < samples; ++k) {
        const double dy = y - 0.5 + (i + 0.5) / samples - cap.py;
        const double dx = x - 0.5 + (k + 0.5) / samples - cap.px;
        const bool outside = std::sqrt(dx * dx + dy * dy) >= cap.radius;
        const Sample s =
            outside ? Sample{zdl::Nearest(cap.px + dx + 0.5), zdl::Nearest(cap.py + dy + 0.5), 1.0}
                    : cap.Map(dx, dy);
        const uint32_t c = zdl::SampleClamped(s.x, s.y);
        const int32_t channels[3] = {zdl::Red(c), zdl::Green(c), zdl::Blue(c)};
        for (int n = 0; n < 3; ++n) {
          sum[n] = outside ? sum[n] + channels[n] : zdl::Nearest(sum[n] + s.factor * channels[n]);
        }
      }
    }
    const int64_t count = samples * samples;
    return zdl::PackClamped(sum[0] / count, sum[1] / count, sum[2] / count);
  });
}

// A click on the image or the thumbnail moves the sphere there.
void Command(int32_t command, void* data) {
  if (command != ZDL_CLICK || data == nullptr) return;
  const EffectClick& click = *static_cast<const EffectClick*>(data);
  const uint32_t value =
      (static_cast<uint32_t>(click.x) << 16) | (static_cast<uint32_t>(click.y) & 0xFFFF);
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(1, ZDLS_VALUE), static_cast<int32_t>(value));
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = StoreParams, .run = Render, .command = Command};
