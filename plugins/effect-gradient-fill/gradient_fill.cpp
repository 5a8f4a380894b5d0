// Gradient Fill: the drawing colour blends into the background colour between two
// points, along their axis or in circles about them; clicks place the points, which the
// thumbnail marks with crosses.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.30\rName=Gradient Fill\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,100\r"
    "Par1=L,Mode,2,Linear,Circular,1\rPar2=C,One Point Only,0\rPar3=P,Pos 1,16384,16384\r"
    "Par4=P,Pos 2,49152,49152\rPar5=C,Extrapolate,0\r";

constexpr int32_t kCircular = 2;

// The positions: x in the low, y in the high 16 bits.
zdl::Values<int32_t, int32_t, uint32_t, uint32_t, int32_t> values;
auto& [mode, onePointOnly, position1, position2, extrapolate] = values;

struct Point {
  int64_t x, y;
};

Point Pixel(uint32_t position) {
  const EffectRecord& r = zdl::Record();
  return {((position & 0xFFFF) * static_cast<int64_t>(r.width - 1)) / 65535,
          (static_cast<int64_t>(r.height - 1) * (position >> 16)) / 65535};
}

// Each channel (first × c1 + second × c2) / total. Where both points coincide the total
// is 0 and the first colour holds.
uint32_t Mix(uint32_t c1, uint32_t c2, int64_t first, int64_t second, int64_t total) {
  if (total == 0) return c1;
  auto channel = [&](int32_t a, int32_t b) { return (first * a + second * b) / total; };
  return zdl::Pack(channel(zdl::Red(c1), zdl::Red(c2)), channel(zdl::Green(c1), zdl::Green(c2)),
                   channel(zdl::Blue(c1), zdl::Blue(c2)));
}

int64_t Distance(int64_t dx, int64_t dy) {
  return zdl::Nearest(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// Inverts two 7-pixel diagonals through the point; the point itself is inverted twice.
void MarkCross(Point p) {
  const EffectRecord& r = zdl::Record();
  auto invert = [&r](int64_t x, int64_t y) {
    if (x < 0 || x >= r.width || y < 0 || y >= r.height) return;
    r.dst[static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)] ^=
        0x00FFFFFFu;
  };
  for (int64_t i = -3; i <= 3; ++i) {
    invert(p.x + i, p.y + i);
    invert(p.x + i, p.y - i);
  }
}

void Render() {
  const EffectRecord& r = zdl::Record();
  const Point p1 = Pixel(position1), p2 = Pixel(position2);
  const int64_t diagonal = Distance(r.width, r.height);
  const uint32_t c1 = static_cast<uint32_t>(r.fore_color) & 0x00FFFFFFu;
  const uint32_t c2 = static_cast<uint32_t>(r.back_color) & 0x00FFFFFFu;
  const int64_t dx = p2.x - p1.x, dy = p2.y - p1.y;
  // The axis is normalised in single precision; without length it stays as it is.
  const float length = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  const double norm = length == 0.0f ? 1.0 : static_cast<double>(length);

  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) -> uint32_t {
    if (mode == kCircular) {
      const int64_t k = Distance(x - p1.x, y - p1.y);
      if (onePointOnly != 0) return Mix(c1, c2, diagonal - k, k, diagonal);
      const int64_t m = Distance(x - p2.x, y - p2.y);
      return Mix(c1, c2, m, k, k + m);
    }
    int64_t a = zdl::Nearest(static_cast<double>((x - p1.x) * dx + (y - p1.y) * dy) / norm);
    if (onePointOnly != 0) {
      a = std::abs(a);
      return Mix(c1, c2, diagonal - a, a, diagonal);
    }
    int64_t b = zdl::Nearest(static_cast<double>((p2.x - x) * dx + (p2.y - y) * dy) / norm);
    if (extrapolate == 0 && (a < 0 || b < 0)) return a < 0 ? c1 : c2;
    a = std::abs(a);
    b = std::abs(b);
    return Mix(c1, c2, b, a, a + b);
  });
  if (r.thumbnail != 0) {
    MarkCross(p1);
    MarkCross(p2);
  }
}

// A left click places the first point, a right click the second.
void Command(int32_t command, void* data) {
  if (command != ZDL_CLICK || data == nullptr) return;
  const EffectClick& click = *static_cast<const EffectClick*>(data);
  const uint32_t value =
      (static_cast<uint32_t>(click.x) << 16) | (static_cast<uint32_t>(click.y) & 0xFFFF);
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(click.right_button != 0 ? 4 : 3, ZDLS_VALUE),
            static_cast<int32_t>(value));
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
                               .params = zdl::Keep<kDescriptor, values>,
                               .run = Render,
                               .command = Command,
                               .extent = zdl::RecordExtent::ThroughThumbnail,
                               .copy_at_begin = true};
