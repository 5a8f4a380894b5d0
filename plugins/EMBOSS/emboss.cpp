// Emboss: relief from the difference of two samples on either side of the pixel along
// the light direction, on grey or on the image itself.
#include <cmath>
#include <numbers>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

// Each run turns angle and depth into one whole-pixel offset, shared by all pixels, then adds the
// strength-scaled difference of two opposite samples to a base, channel by channel.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Emboss\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,600\r"
    "Par1=S,Angle,0,359,0\rPar2=S,Depth,1,10,1\rPar3=S,Strength,1,600,100\rPar4=C,Gray "
    "Background,1\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t> values;
auto& [angle, depth, strength, grayBackground] = values;

void Render() {
  const double radians = angle * std::numbers::pi / 180.0;
  // Floor after adding 0.5 also rounds negatives properly: at 180 degrees and depth 1, -0.5 floors
  // to -1, where a bare cast would give 0 and lose the offset.
  const int32_t ox = static_cast<int32_t>(std::floor(std::cos(radians) * depth + 0.5));
  const int32_t oy =
      -static_cast<int32_t>(std::floor(std::sin(radians) * depth + 0.5));  // y grows downward
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const uint32_t lit = zdl::SampleClamped(x + ox, y + oy),
                   shaded = zdl::SampleClamped(x - ox, y - oy);
    auto relief = [&](int shift) {
      const int32_t base =
          grayBackground != 0 ? 127 : static_cast<int32_t>((source >> shift) & 0xFF);
      const int32_t difference = static_cast<int32_t>((lit >> shift) & 0xFF) -
                                 static_cast<int32_t>((shaded >> shift) & 0xFF);
      // Multiplying first keeps small differences: 3 at strength 50 gives 1, not 0. Equal samples
      // leave the base, and sums outside 0..255 wait for the clamped packing.
      return base + difference * strength / 100;
    };
    return zdl::PackClamped(relief(16), relief(8), relief(0));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
