// Grades of Color: per channel, a blend across the row between two levels lit by sine
// rings about the centre, taken as a distance from the pixel's own channel.
#include <cmath>
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Grades of Color\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2900\r"
    "Par1=S,Red X,0,255,104\rPar2=S,Red Y,0,255,76\rPar3=S,Green X,0,255,105\rPar4=S,Green "
    "Y,0,255,83\r"
    "Par5=S,Blue X,0,255,123\rPar6=S,Blue Y,0,255,84\r";

struct Levels {
  int32_t right, left;  // X and Y of a channel
};
Levels levelsR, levelsG, levelsB;

void StoreParams(const zdl::Params& p) {
  levelsR = {p.Int(1), p.Int(2)};
  levelsG = {p.Int(3), p.Int(4)};
  levelsB = {p.Int(5), p.Int(6)};
}

void Render() {
  const double width = zdl::Record().width;
  // The weights of a channel for every sine magnitude l = 0..512.
  struct Weights {
    int64_t a[513], b[513];
  };
  Weights weights[3];
  const Levels* levels[3] = {&levelsR, &levelsG, &levelsB};
  for (int k = 0; k < 3; ++k) {
    for (int32_t l = 0; l <= 512; ++l) {
      weights[k].a[l] = zdl::Nearest(std::sqrt(static_cast<double>(l * levels[k]->left)));
      weights[k].b[l] = zdl::Nearest(std::sqrt(static_cast<double>(l * levels[k]->right)));
    }
  }
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int32_t l = std::abs(zdl::Sin(zdl::Nearest(zdl::CentreDistance(x, y) * 640.0 / width)));
    const int64_t c = static_cast<int64_t>(y) + 1 - x;
    auto channel = [&](const Weights& w, int32_t own) {
      return std::abs((c * w.a[l] + x * w.b[l]) / (y + 1) - own);
    };
    return zdl::PackClamped(channel(weights[0], zdl::Red(source)),
                            channel(weights[1], zdl::Green(source)),
                            channel(weights[2], zdl::Blue(source)));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
