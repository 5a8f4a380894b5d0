// Radiate Outwards: rings and rays from the top-left corner, each channel with its own
// ring and ray period, taken as a distance from the pixel's own channel.
#include <cstdlib>

#include "frame/angle_steps.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/stepped_quotient.h"
#include "frame/whole_steps.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Radiate Outwards\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,500\r"
    "Par1=S,Radius 1,6,255,57\rPar2=S,Angle 1,1,255,66\rPar3=S,Radius 2,6,255,65\rPar4=S,Angle "
    "2,1,255,130\r"
    "Par5=S,Radius 3,6,255,81\rPar6=S,Angle 3,1,255,98\r";

struct Periods {
  int32_t ring, ray;
};
Periods periodsR, periodsG, periodsB;

void StoreParams(const zdl::Params& p) {
  periodsR = {p.Int(1), p.Int(2)};
  periodsG = {p.Int(3), p.Int(4)};
  periodsB = {p.Int(5), p.Int(6)};
}

int32_t Distance(int32_t h, int32_t g, const Periods& periods) {
  return std::abs(h % periods.ring - g % periods.ray);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t width = record.width, height = record.height;
  // Distance in the 640 × 480 reference frame, angle on the raw coordinates. Both change
  // only every few pixels along a row, and the ring and ray distances with them.
  zdl::SteppedQuotient referenceX(640, width);
  zdl::AngleSteps angles;
  struct {
    int32_t h = -1, g = 0;
    int32_t red = 0, green = 0, blue = 0;
  } known;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int32_t h =
        static_cast<int32_t>(zdl::RoundedRoot(referenceX.TruncatedAt(x), y * int64_t{480} / height));
    const int32_t g = angles.Of(double(y), double(x));
    if (h != known.h || g != known.g) {
      known = {h, g, Distance(h, g, periodsR), Distance(h, g, periodsG), Distance(h, g, periodsB)};
    }
    return zdl::Pack(std::abs(zdl::Red(source) - known.red),
                     std::abs(zdl::Green(source) - known.green),
                     std::abs(zdl::Blue(source) - known.blue));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
