// Resize Canvas: margins of the background colour are added around the image, or cut
// off where negative, on a new canvas that the host allocates.
#include <cstdint>

#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.5\rName=Resize Canvas\rCopyright=Tessaline effects\rContact=Tessaline "
    "developers\rOpt=PU\r"
    "Help=ZDL4.HLP,5300\rPar1=S,Left,-4000,4000,0\rPar2=S,Right,-4000,4000,0\rPar3=S,Top,-4000,"
    "4000,0\r"
    "Par4=S,Bottom,-4000,4000,0\r";

// The new width travels in 16 bits of the request, and no image may be larger anyway.
constexpr int64_t kMaxSide = 65535;

zdl::Values<int32_t, int32_t, int32_t, int32_t> values;
auto& [marginLeft, marginRight, marginTop, marginBottom] = values;

// Works from the record as it was at ZDL_BEGIN and writes through the put services.
void Render() {
  const EffectRecord& r = zdl::Record();
  const EffectServices& services = r.services;
  if (services.GetSrcPixel == nullptr || services.PutDstPixel == nullptr) return;
  const int64_t width = static_cast<int64_t>(r.width) + marginLeft + marginRight;
  const int64_t height = static_cast<int64_t>(r.height) + marginTop + marginBottom;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  if (zdl::Send(ZDLM_NEWCANVAS, ZDL_WPARAM(width, 0), static_cast<intptr_t>(height)) == 0)
    return;  // refused
  const uint32_t background = static_cast<uint32_t>(r.back_color) & 0x00FFFFFFu;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t sy = y - marginTop;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t sx = x - marginLeft;
      const bool inside = sx >= 0 && sx < r.width && sy >= 0 && sy < r.height;
      services.PutDstPixel(inside ? services.GetSrcPixel(sy, sx) : background, y, x);
    }
    if (!zdl::RowFinished(
            static_cast<int32_t>((static_cast<int64_t>(y) * (r.bottom - r.top)) / height)))
      return;
  }
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
                               .params = zdl::Keep<kDescriptor, values>,
                               .run = Render,
                               .extent = zdl::RecordExtent::ThroughServices,
                               .copy_at_begin = true,
                               .copy_at_run = false};
