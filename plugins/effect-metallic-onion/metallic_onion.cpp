// Metallic Onion: the brightness folded into bands by a remainder, mixed with a share
// of the pixel's colour.
#include "frame/effect.h"
#include "frame/neighbourhood.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Metallic Onion\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,1900\r"
    "Par1=S,Corrosion,0,254,177\rPar2=S,Color,0,255,53\r";

zdl::Values<int32_t, int32_t> values;
auto& [corrosion, colour] = values;

// The channel value for each brightness and channel, filled per run on pictures with many
// more pixels than it has entries; smaller ones (thumbnails) work each pixel out afresh.
uint8_t results[256][256];
constexpr int64_t kTableWorth = 4 * 256 * 256;

void Render() {
  // 255.5 - corrosion rounded to the even neighbour: 2 .. 256, never 0.
  const int32_t bands = zdl::Nearest(255.0 + (-255 * corrosion / 255.0 + 0.5));
  // The band level of each brightness, so that no pixel divides by the band count.
  int32_t level[256];
  for (int32_t lum = 0; lum < 256; ++lum) level[lum] = lum % bands * 255 / bands;
  const int32_t share = colour;  // in a local: a store to dst might alias the static
  const auto channel = [share, &level](int32_t lum, int32_t c) {
    const int32_t g = level[lum];
    const int32_t h = g * (255 - share);
    return zdl::Clamp255((h + share * (c * g / 255)) / 255);
  };
  const EffectRecord& record = zdl::Record();
  if (int64_t{record.width} * record.height < kTableWorth) {
    zdl::ForEachPixel([channel](int32_t, int32_t, uint32_t source) {
      const int32_t lum = zdl::Luminance(source);
      return zdl::Pack(channel(lum, zdl::Red(source)), channel(lum, zdl::Green(source)),
                       channel(lum, zdl::Blue(source)));
    });
    return;
  }
  for (int32_t lum = 0; lum < 256; ++lum)
    for (int32_t c = 0; c < 256; ++c) results[lum][c] = static_cast<uint8_t>(channel(lum, c));
  zdl::ForEachPixel([](int32_t, int32_t, uint32_t source) {
    const uint8_t* row = results[zdl::Luminance(source)];
    return zdl::Pack(row[zdl::Red(source)], row[zdl::Green(source)], row[zdl::Blue(source)]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
