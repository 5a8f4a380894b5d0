// Ringmaster: rings of one colour, fading to black at their rims, on spiral arms about
// the centre; everything else black.
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/polar_cells.h"
#include "frame/rows.h"

namespace {

// Twists each pixel's polar position, assigns it to one of the evenly spaced arms and colours it
// by its distance from the ring centre on that arm. StoreParams fills the settings that Render
// reads, so it has to run first. Angles count 1024 steps to a turn, and one colour is cached per
// polar cell.
constexpr char kDescriptor[] =
    "Ver=2.1\rName=Ringmaster\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,4700\r"
    "Par1=S,Arms,1,16,3\rPar2=S,Radius,0,255,56\rPar3=S,Thickness,0,255,128\rPar4=S,Twist,0,255,"
    "64\r"
    "Par5=O,Color,C03033\r";

int32_t arms, radius, thickness, twist, colourR, colourG, colourB;
zdl::PolarCells<uint32_t> colours;  // of the cells met in this run

void StoreParams(const zdl::Params& p) {
  arms = p.Int(1);
  radius = p.Int(2);
  thickness = p.Int(3);
  twist = p.Int(4);
  const uint32_t colour = static_cast<uint32_t>(p.Int(5));
  colourR = zdl::Red(colour);
  colourG = zdl::Green(colour);
  colourB = zdl::Blue(colour);
}

void Render() {
  const int64_t h = zdl::HalfDiagonal();
  const int64_t sector = 1024 / arms, halfSector = sector / 2;
  const int64_t ringRadius = zdl::Nearest(static_cast<double>(h) * thickness / 255.0 + 0.5);
  const int64_t armRadius =
      zdl::Nearest(zdl::Nearest(static_cast<double>(h) * 1.5) * radius / 255.0 + 0.5);
  const int64_t sectorShift = zdl::Nearest(static_cast<double>(sector) * twist / 255.0 + 0.5);
  // Cached colours depend on the sliders and the image size, so they are dropped before the first
  // Get.
  colours.Forget();
  zdl::ForEachPolarPixel([&](const zdl::Polar& cell) {
    return colours.Get(cell, [&](const zdl::Polar& at) -> uint32_t {
      const int64_t u = at.radius;
      // The twist is zero at radius h and grows inwards: twist 64 gives 64 * 256 / 10 = 1638 steps
      // at the centre. Adding 1024 keeps negative angles from making the remainder below negative.
      const int64_t c = at.angle + 1024 + (twist * (((h - u) * 256) / h)) / 10;
      const int64_t arm =
          (halfSector + c - ((sectorShift + c) % sector)) & 1023;  // the owning arm's direction
      const double q =
          static_cast<double>(((u * zdl::Cos(c)) >> 9) - ((armRadius * zdl::Cos(arm)) >> 9));
      const double s =
          static_cast<double>(((u * zdl::Sin(c)) >> 9) - ((armRadius * zdl::Sin(arm)) >> 9));
      const int64_t fromRing = zdl::Nearest(std::sqrt(q * q + s * s));
      // As fromRing is never negative, a ringRadius of 0 always returns here, before fade could
      // divide by it.
      if (fromRing >= ringRadius) return 0u;
      auto fade = [&](int64_t k) { return k - (k * fromRing) / ringRadius; };
      return zdl::PackClamped(fade(colourR), fade(colourG), fade(colourB));
    });
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
