// Two Lens: the interference rings of two radial fields, one about each lens centre;
// a click places a lens.
#include <cmath>
#include <cstdlib>

#include "frame/angle_steps.h"
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/messages.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Two Lens\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1900\r"
    "Par1=S,Size 1,0,255,45\rPar2=P,Pos 1,24576,32768\rPar3=S,Size 2,0,255,62\rPar4=P,Pos "
    "2,32768,32768\r"
    "Par5=S2,Exposition,0,255,0\rPar6=S,Shade,0,255,175\r";

struct Lens {
  int32_t size;
  uint32_t position;  // x in the low, y in the high 16 bits, in 65536ths of the image
};

Lens lens1, lens2;
int32_t exposure, shade;  // exposure = 255 - Exposition

void StoreParams(const zdl::Params& p) {
  lens1 = {p.Int(1), static_cast<uint32_t>(p.Int(2))};
  lens2 = {p.Int(3), static_cast<uint32_t>(p.Int(4))};
  exposure = 255 - p.Int(5);
  shade = p.Int(6);
}

// The field of one lens at a pixel: its squared distance from the centre minus the
// squared lens size. Squares of photo-sized distances need 64 bits.
struct Field {
  int64_t cx, cy, size2;

  static Field Of(const Lens& lens, int64_t width, int64_t height, int64_t halfDiagonal) {
    // The centre sits where the position points, rows counted from the top like the
    // click that set it.
    return {(width * (lens.position & 0xFFFF)) >> 16, ((lens.position >> 16) * height) >> 16,
            (halfDiagonal * halfDiagonal * lens.size) / 255};
  }
  int64_t At(int64_t x, int64_t y) const {
    return (y - cy) * (y - cy) + (x - cx) * (x - cx) - size2;
  }
};

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t halfDiagonal = zdl::HalfDiagonal();
  const Field field1 = Field::Of(lens1, record.width, record.height, halfDiagonal);
  const Field field2 = Field::Of(lens2, record.width, record.height, halfDiagonal);
  const int32_t rowStart = zdl::ProcessedRows().left;
  // Along a row both angles move slowly: each follows its own last value, and the terms
  // that depend on one angle alone are kept while that angle stays. The sliders are held
  // in locals, as a store to the destination might alias them for all the compiler knows.
  const int64_t exposed = exposure, shaded = shade;
  const int64_t greenLift = (shade * 25) / 255, blueLift = (shade * -50) / 255;
  zdl::AngleSteps fieldAngles, ringAngles;
  struct {
    int64_t e = INT64_MIN, spread = 0;
  } fieldTerms;
  struct {
    int64_t hq = INT64_MIN, red = 0, green = 0, blue = 0;
  } ringTerms;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) {
    // Each pixel sees the fields of its left neighbour; the first of a row sees none.
    const double b = x == rowStart ? 0.0 : static_cast<double>(field1.At(x - 1, y));
    const double q = x == rowStart ? 0.0 : static_cast<double>(field2.At(x - 1, y));
    const int64_t e = fieldAngles.Of(q, b);
    const double f = std::nearbyint(std::sqrt(b * b + q * q));
    const int64_t s = zdl::Sin(static_cast<int64_t>(f));
    const int64_t hq = ringAngles.Of(q, f);
    if (e != fieldTerms.e) fieldTerms = {e, ((e + e / 7) * exposed) / 255};
    if (hq != ringTerms.hq) {
      ringTerms = {hq, (shaded * (176 - hq)) / 255 + hq + 54, (shaded * (191 - hq)) / 255 + hq + 24,
                   (shaded * (90 - hq)) / 255 + hq + 165};
    }
    const int64_t g = std::abs(e + ((((e * s) >> 9) - e) * exposed) / 255 + e - fieldTerms.spread);
    const int64_t red = std::abs(g - ringTerms.red) + 75;
    const int64_t green = std::abs(g - ringTerms.green) + greenLift;
    const int64_t blue = std::abs(g - ringTerms.blue) + blueLift;
    return zdl::PackClamped(red, green, blue);
  });
}

// A click places the first lens, a right click the second.
void Command(int32_t command, void* data) {
  if (command != ZDL_CLICK || data == nullptr) return;
  const EffectClick& click = *static_cast<const EffectClick*>(data);
  const int32_t parameter = click.right_button != 0 ? 4 : 2;
  const uint32_t value =
      (static_cast<uint32_t>(click.x) << 16) | (static_cast<uint32_t>(click.y) & 0xFFFF);
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(parameter, ZDLS_VALUE), static_cast<int32_t>(value));
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = StoreParams, .run = Render, .command = Command};
