// Diffuse: each pixel is replaced by a random neighbour within the radius, or keeps
// its colour when it is the darker or lighter of the two, as the mode asks.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/random_draws.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Diffuse\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,700\r"
    "Par1=S,Radius,1,24,4\rPar2=L,Mode,3,Darken,Normal,Lighten,2\r";

enum Mode { kDarken = 1, kNormal, kLighten };

zdl::Values<int32_t, int32_t> values;
auto& [radius, mode] = values;

uint32_t randomState = 0;  // the generator's state, kept from run to run

void Render() {
  const EffectRecord& record = zdl::Record();
  // Held in locals: a store to dst might alias the record or the statics for all the
  // compiler knows.
  const uint32_t* const src = record.src;
  const int32_t width = record.width, height = record.height, reach = radius;
  const bool darken = mode == kDarken, lighten = mode == kLighten;
  const int64_t choices = 2 * int64_t{reach} + 1;
  zdl::RandomDraws random(randomState);
  // A random offset -radius..radius that keeps `at` inside 0..size-1; one draw per try.
  const auto offsetInside = [&random, choices, reach](int32_t at, int32_t size) {
    for (;;) {
      const int32_t offset = static_cast<int32_t>(random.Next() * choices >> 15) - reach;
      if (at + offset >= 0 && at + offset < size) return offset;
    }
  };
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int32_t ox = offsetInside(x, width);
    const int32_t oy = offsetInside(y, height);
    const uint32_t other = src[static_cast<size_t>(y + oy) * static_cast<size_t>(width) +
                               static_cast<size_t>(x + ox)];
    const int32_t d = 3 * (zdl::Red(source) - zdl::Red(other)) +
                      6 * (zdl::Green(source) - zdl::Green(other)) +
                      (zdl::Blue(source) - zdl::Blue(other));
    // Without branches: the sign of d follows the picture, no predictor can guess it.
    const bool keep = (darken & (d < 0)) | (lighten & (d > 0));
    return keep ? source : other;
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
