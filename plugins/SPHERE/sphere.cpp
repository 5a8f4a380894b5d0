// Sphere: a disc of the image seen as a spherical cap, magnified towards its centre and
// optionally shaded towards the rim; the rim pixels can be supersampled. A click places
// the sphere.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.20\rName=Sphere\rCopyright=Tessaline effects\rOpt=WP\rHelp=ZDL4.HLP,3600\r"
    "Par1=P,Center,32767,32767\rPar2=S,Size,0,100,60\rPar3=S,Depth,1,100,100\rPar4=S,Brightness,-"
    "100,100,0\r"
    "Par5=C,Shading,1\rPar6=L,Quality,3,Draft,Normal,High,1\r";

// centre: x in the low, y in the high 16 bits
zdl::Values<uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [centre, size, depth, brightness, shading, quality] = values;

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

  // The magnification k and the light factor at the distance j from the centre: the
  // same for every offset of that length.
  struct Radial {
    double k, factor;
  };
  Radial At(double j) const {
    Radial radial{0.0, shading == 0 ? 1.0 : light};
    if (j > 0.0) {
      const double q = j / sphereRadius;
      const double phi = std::atan2(q, std::sqrt(1.0 - q * q));
      radial.k = radius * phi / arc / j;
      if (shading != 0) {
        const double slope = q / std::cos(phi);
        radial.factor = light / std::sqrt(slope * slope + 1.0);
      }
    }
    return radial;
  }

  Sample Map(double dx, double dy) const { return Map(dx, dy, At(std::sqrt(dx * dx + dy * dy))); }
  Sample Map(double dx, double dy, const Radial& radial) const {
    return {zdl::Nearest(px + dx * radial.k + 0.5), zdl::Nearest(py + dy * radial.k + 0.5),
            radial.factor};
  }
};

// The source's colour at the sample, each channel times its light factor.
uint32_t Lit(uint32_t c, double factor) {
  return zdl::PackClamped(zdl::Nearest(zdl::Red(c) * factor), zdl::Nearest(zdl::Green(c) * factor),
                          zdl::Nearest(zdl::Blue(c) * factor));
}

// One sample per pixel. The pixels of a row lie in pairs about the centre's column, whose
// offsets differ in sign only: both share the radial terms, worked out once. The samples
// of a run of pairs are all located before the first of them is read, so that reads
// spread over many rows of a large image wait for memory together; the source and the
// destination are separate pictures, so reading after writing changes nothing.
void RenderDraft(const Cap& cap) {
  const EffectRecord& r = zdl::Record();
  const zdl::Rows rows = zdl::ProcessedRows();
  if (rows.empty) return;
  const bool masked = r.masked != 0;
  const uint32_t* const image = r.src;
  const int64_t centre = static_cast<int64_t>(cap.px);
  const int64_t nearest = centre < rows.left    ? rows.left - centre
                          : centre > rows.right ? centre - rows.right
                                                : 0;
  const int64_t farthest = std::max(centre - rows.left, rows.right - centre);
  constexpr int64_t kRun = 32;
  struct Pending {
    int64_t x;
    size_t from;
    double factor;
  } pending[2 * kRun];
  for (int32_t y = rows.top; y <= rows.bottom; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(r.width);
    const uint32_t* src = image + rowStart;
    uint32_t* dst = r.dst + rowStart;
    const double oy = y - cap.py;
    for (int64_t first = nearest; first <= farthest; first += kRun) {
      const int64_t end = std::min(farthest + 1, first + kRun);
      // The radial terms of the run first: they do not depend on one another.
      Cap::Radial radials[kRun];
      bool inside[kRun];
      for (int64_t offset = first; offset < end; ++offset) {
        const double ox = static_cast<double>(offset);
        const double j = std::sqrt(ox * ox + oy * oy);
        inside[offset - first] = j < cap.radius;
        if (inside[offset - first]) radials[offset - first] = cap.At(j);
      }
      int32_t count = 0;
      for (int64_t offset = first; offset < end; ++offset) {
        for (int32_t side = offset == 0 ? 1 : 0; side < 2; ++side) {
          const int64_t x = side == 0 ? centre - offset : centre + offset;
          if (x < rows.left || x > rows.right) continue;
          const uint32_t source = src[x];
          if (masked && (source & 0xFF000000u) == 0) continue;
          if (!inside[offset - first]) {
            dst[x] = source;
            continue;
          }
          const Cap::Radial& radial = radials[offset - first];
          const Sample s = cap.Map(x - cap.px, oy, radial);
          const size_t from = zdl::ClampedIndex(s.x, s.y);
          __builtin_prefetch(image + from);
          pending[count++] = {x, from, s.factor};
        }
      }
      for (int32_t i = 0; i < count; ++i) {
        const Pending& p = pending[i];
        dst[p.x] = (src[p.x] & 0xFF000000u) | Lit(image[p.from], p.factor);
      }
    }
    if (!zdl::RowFinished(y - rows.top + 1)) return;
  }
}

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
  if (quality <= 1) {
    RenderDraft(cap);
    return;
  }
  const int samples = quality;

  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) -> uint32_t {
    const double ox = x - cap.px, oy = y - cap.py;
    const double j = std::sqrt(ox * ox + oy * oy);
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

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
                               .params = zdl::Keep<kDescriptor, values>,
                               .run = Render,
                               .command = Command};
