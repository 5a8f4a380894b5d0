// Wind Blow: streaks toward a wind centre, blending the pixel with four samples at
// growing distances along the line to the centre.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Wind Blow\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,3000\r"
    "Par1=S,X,0,255,128\rPar2=S,Y,0,255,128\rPar3=S,Speed,0,255,255\rPar4=S,Strength,0,255,196\r";

// The centre is mirrored: X = 0 puts it at the right edge, 255 at the left.
int32_t centreX, centreY, speed, strength;

void StoreParams(const zdl::Params& p) {
  centreX = 255 - p.Int(1);
  centreY = 255 - p.Int(2);
  speed = p.Int(3);
  strength = p.Int(4);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  // Weights of the four samples, each a further share of the strength; the own pixel
  // weighs 128.
  const int64_t w1 = strength * 128 / 384, w2 = w1 * strength / 384, w3 = w2 * strength / 384,
                w4 = strength * w3 / 384;
  const int64_t total = w1 + w2 + w3 + w4 + 128;
  const int64_t windX = int64_t{record.width} * centreX / 255,
                windY = int64_t{record.height} * centreY / 255;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int64_t tx = speed * (windX - x), ty = speed * (windY - y);
    const uint32_t s1 = zdl::SampleClamped(x + tx / 2048, y + ty / 2048);
    const uint32_t s2 = zdl::SampleClamped(x + tx / 1024, y + ty / 1024);
    const uint32_t s3 = zdl::SampleClamped(x + tx / 512, y + ty / 512);
    const uint32_t s4 = zdl::SampleClamped(x + tx / 256, y + ty / 256);
    auto blend = [&](int shift) {
      auto c = [shift](uint32_t p) { return static_cast<int64_t>((p >> shift) & 0xFF); };
      return (w1 * c(s1) + 128 * c(source) + w2 * c(s2) + w3 * c(s3) + w4 * c(s4)) / total;
    };
    return zdl::PackClamped(blend(16), blend(8), blend(0));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
