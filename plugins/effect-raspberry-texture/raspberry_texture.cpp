// Raspberry Texture: rings about the four corners, their remainders summed and taken
// away from a colour.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/stepped_quotient.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Raspberry Texture\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,2600\r"
    "Par1=S,Upleft,1,255,1\rPar2=S,Bottomright,1,255,143\rPar3=S,Upright,1,255,143\rPar4=S,"
    "Bottomleft,1,255,1\r"
    "Par5=O,Color,E8863F\r";

int64_t upLeft, bottomRight, upRight, bottomLeft, colour[3];

void StoreParams(const zdl::Params& p) {
  upLeft = p.Int(1);
  bottomRight = p.Int(2);
  upRight = p.Int(3);
  bottomLeft = p.Int(4);
  const uint32_t c = static_cast<uint32_t>(p.Int(5));
  colour[0] = zdl::Red(c);
  colour[1] = zdl::Green(c);
  colour[2] = zdl::Blue(c);
}

int64_t Distance(int64_t a, int64_t b) {
  const double x = static_cast<double>(a), y = static_cast<double>(b);
  return zdl::Nearest(std::sqrt(x * x + y * y));
}

// The sum of the four ring remainders. The parts about the left corners depend on the
// column's distance from the left edge and the row's from the top and bottom, the parts
// about the right corners on the distance from the right edge and the same two: each is
// kept for every distance 0..640 while the row's distances stay the same, which on
// images wider than 640 pixels is for several columns and rows.
class Rings {
 public:
  void StartRow(int64_t top, int64_t bottom) {
    if (top == top_ && bottom == bottom_) return;
    top_ = top;
    bottom_ = bottom;
    ++generation_;
  }

  int64_t At(int64_t left, int64_t right) {
    if (left_[left].generation != generation_) {
      left_[left] = {generation_,
                     Distance(left, top_) % upLeft + Distance(bottom_, left) % bottomLeft};
    }
    if (right_[right].generation != generation_) {
      right_[right] = {generation_,
                       Distance(right, bottom_) % bottomRight + Distance(top_, right) % upRight};
    }
    return left_[left].rings + right_[right].rings;
  }

 private:
  struct Known {
    int64_t generation, rings;
  };
  int64_t top_ = -1, bottom_ = -1, generation_ = 0;
  Known left_[641] = {}, right_[641] = {};
};

void Render() {
  const int64_t w = zdl::Record().width, h = zdl::Record().height;
  // Distances from the four edges in 640ths of the width.
  zdl::SteppedQuotient fromLeft(640, w), fromRight(640, w);
  Rings rings;
  int64_t ringsOf = -1;
  zdl::ForEachPixel([&](int64_t x, int64_t y, uint32_t) {
    if (y != ringsOf) {
      rings.StartRow((y * 640) / w, ((h - y) * 640) / w);
      ringsOf = y;
    }
    fromLeft.MoveTo(x);
    fromRight.MoveTo(w - x);
    const int64_t m = rings.At(fromLeft.quotient(), fromRight.quotient());
    int64_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::min<int64_t>(std::abs(colour[k] - m), 255);
    return zdl::Pack(c[0], c[1], c[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
