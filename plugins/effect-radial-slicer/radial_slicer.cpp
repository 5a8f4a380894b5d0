// Radial Slicer: cuts the image into slices and rings about the centre and reflects the
// picture within each of them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Radial Slicer\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,4800\r"
    "Par1=S,Rings,1,200,20\rPar2=S,Slices,1,500,40\r";

// Angles in thousandths of a table step, radii in thousandths of a pixel.
constexpr int64_t kFineTurn = 1024000;
constexpr int64_t kFineHalfTurn = kFineTurn / 2;

zdl::Values<int32_t, int32_t> values;
auto& [rings, slices] = values;

// The fine angle of a direction: nearest(atan2 × 512000 / pi), -512000..512000.
int64_t FineAngle(int64_t dx, int64_t dy) {
  if (dx == 0 && dy == 0) return 0;
  return zdl::Nearest(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 512000.0 /
                      std::numbers::pi);
}

// The table step a fine angle v is reflected to within its slice.
int64_t SlicedAngle(int64_t v, int64_t sliceWidth) {
  return ((v + sliceWidth - 2 * ((v + kFineTurn) % sliceWidth)) / 1000) & 1023;
}

// The sliced angle of every pixel of a row without an arc tangent for each: the fine
// angles split into runs on which SlicedAngle is constant, and the pixels follow those
// runs as sectors of the turn. Pixels the sign tests cannot place take the exact path.
class SliceScan {
 public:
  explicit SliceScan(int64_t sliceWidth) : sliceWidth_(sliceWidth) {
    // Within a slice the reflected value g falls by one as v rises by one, and g / 1000
    // (rounded toward zero) holds on [1000q, 1000q + 999] for q > 0, on [-999, 999] and
    // on [1000q - 999, 1000q] for q < 0: a run ends where g leaves that or the slice ends.
    for (int64_t v = -kFineHalfTurn; v <= kFineHalfTurn;) {
      if (sectors_ == kMaxSectors) return;  // more runs than room: every pixel exact
      first_[sectors_] = static_cast<int32_t>(v);
      angle_[sectors_] = static_cast<int32_t>(SlicedAngle(v, sliceWidth));
      Ray(sectors_, v);
      ++sectors_;
      const int64_t u = (v + kFineTurn) % sliceWidth, g = v + sliceWidth - 2 * u;
      const int64_t q = g / 1000, lowest = q > 0 ? 1000 * q : 1000 * q - 999;
      v += std::min(g - lowest + 1, sliceWidth - u);
    }
    Ray(sectors_, kFineHalfTurn + 1);
    rays_ = {cos_.data(), sin_.data(), static_cast<int32_t>(sectors_)};
    usable_ = true;
  }

  int64_t At(int64_t dx, int64_t dy) {
    if (tracking_ && dy == dy_ && dx == dx_ + 1 &&
        zdl::FollowSector(rays_, static_cast<double>(dx), static_cast<double>(dy), sector_)) {
      dx_ = dx;
      return angle_[static_cast<size_t>(sector_)];
    }
    const int64_t v = FineAngle(dx, dy);
    dx_ = dx;
    dy_ = dy;
    // The centre row meets the turn's ends, where the sectors stop.
    tracking_ = usable_ && dy != 0;
    if (tracking_) {
      sector_ = static_cast<int32_t>(
          std::upper_bound(first_.begin(), first_.begin() + sectors_, v) - first_.begin() - 1);
    }
    return SlicedAngle(v, sliceWidth_);
  }

 private:
  // Runs of the fine angle: steps of 1000 and a cut at each slice edge, 1523 at most for
  // the slice counts 1..500.
  static constexpr size_t kMaxSectors = 1536;

  // The ray below the fine angle v: where nearest() turns from v - 1 to v.
  void Ray(size_t i, int64_t v) {
    const double b = (static_cast<double>(v) - 0.5) * std::numbers::pi / 512000.0;
    cos_[i] = std::cos(b);
    sin_[i] = std::sin(b);
  }

  int64_t sliceWidth_;
  size_t sectors_ = 0;
  bool usable_ = false;
  std::array<int32_t, kMaxSectors> first_{};  // the first fine angle of each sector
  std::array<int32_t, kMaxSectors> angle_{};  // the sliced angle of each sector
  std::array<double, kMaxSectors + 1> cos_{}, sin_{};
  zdl::Rays rays_{};
  bool tracking_ = false;
  int64_t dx_ = 0, dy_ = 0;
  int32_t sector_ = 0;
};

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t sliceWidth = kFineTurn / slices;
  const int64_t ringWidth = (int64_t{std::max(zdl::HalfDiagonal(), 1)} * 1000) / rings;
  SliceScan scan(sliceWidth);
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const int64_t angle = scan.At(x - cx, y - cy);
    int64_t fine = zdl::Nearest(zdl::CentreDistance(x, y) * 1000.0);
    fine += ringWidth - 2 * (fine % ringWidth);
    int64_t radius = fine / 1000;
    // A reflection that leaves the half-size box around the centre is pulled in once.
    const bool outside = std::abs((radius * zdl::Cos(angle)) >> 9) > cx ||
                         std::abs((radius * zdl::Sin(angle)) >> 9) > cy;
    if (outside) radius /= 2;
    return zdl::RayIndex(radius, angle);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
