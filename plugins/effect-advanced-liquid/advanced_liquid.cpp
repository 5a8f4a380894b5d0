// Advanced Liquid: four samples displaced by the pixel's brightness, rippled by two
// waves driven by the red sum around the previous pixel of the row.
#include "frame/effect.h"
#include "frame/red_box_sums.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Advanced Liquid\rCopyright=Tessaline effects\rOpt=P\rHelp=ZDL.HLP,1000\r"
    "Par1=S,Rippler1,1,10,1\rPar2=S,Rippler2,1,10,4\rPar3=S,HiLite1,4,15,6\rPar4=S,HiLite2,4,20,"
    "10\r"
    "Par5=S,Blender,0,255,125\rPar6=S,Flooder,-10,100,50\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [rippler1, rippler2, hiLite1, hiLite2, blender, flooder] = values;

void Render() {
  const int32_t left = zdl::ProcessedRows().left;
  // What the two ripple waves take off the level for each carry: the same few values
  // for every pixel.
  static constexpr int32_t kCarries = 9 * 255 + 1;
  int32_t ripple[kCarries];
  for (int32_t c = 0; c < kCarries; ++c) {
    ripple[c] =
        zdl::Cos(int64_t{c} * rippler1) / hiLite1 + zdl::Cos(int64_t{c} * rippler2) / hiLite2;
  }
  // Neighbours outside the image count nothing.
  zdl::RedBoxSums<zdl::BoxEdge::Nothing> sums;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    // The ripple carry is the red sum around the previous pixel of the rectangle's
    // row, selected or not, and 0 at the row start; it depends on the source only.
    const int32_t carry = x == left ? 0 : sums.At(x - 1, y);
    const int32_t level =
        (3 * zdl::Red(source) + 6 * zdl::Green(source) + zdl::Blue(source)) / 10 - ripple[carry];
    const int32_t m = level * blender / 765 + level / 6 - flooder;
    return zdl::AverageOfFour(zdl::SampleClamped(x + m, y + m), zdl::SampleClamped(x - m, y + m),
                              zdl::SampleClamped(x - m, y - m), zdl::SampleClamped(x + m, y - m));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
