// Radiate Outwards: rings and rays from the top-left corner, each channel with its own
// ring and ray period, taken as a distance from the pixel's own channel.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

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

int32_t Channel(int32_t c, int32_t h, int32_t g, const Periods& periods) {
  return std::abs(c - std::abs(h % periods.ring - g % periods.ray));
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t width = record.width, height = record.height;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    // Distance in the 640 × 480 reference frame, angle on the raw coordinates.
    const double nx = static_cast<double>(x * int64_t{640} / width),
                 ny = static_cast<double>(y * int64_t{480} / height);
    const int32_t h = zdl::Nearest(std::sqrt(nx * nx + ny * ny));
    const int32_t g =
        x == 0 && y == 0
            ? 0
            : zdl::Nearest(std::atan2(double(y), double(x)) * 512.0 / std::numbers::pi);
    return zdl::Pack(Channel(zdl::Red(source), h, g, periodsR),
                     Channel(zdl::Green(source), h, g, periodsG),
                     Channel(zdl::Blue(source), h, g, periodsB));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
