// AutoRotate: finds a photograph scanned at a slant on a plain border when the effect
// starts, proposes its angle and crops, and straightens and cuts it out onto a new canvas.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "border_analysis.h"
#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.5\rName=AutoRotate\rCopyright=Tessaline effects\rOpt=PU\rHelp=ZDL4.HLP,5200\r"
    "Par1=F,Angle,2,1.0,-9999.99,9999.99,0.0\rPar2=S,Crop Left,-500,500,0\rPar3=S,Crop "
    "Right,-500,500,0\r"
    "Par4=S,Crop Top,-500,500,0\rPar5=S,Crop Bottom,-500,500,0\rPar6=T, \r";

// The new width travels in 16 bits of the request, and no image may be larger anyway.
constexpr int64_t kMaxSide = 65535;

double angle;  // degrees
int32_t cropLeft, cropRight, cropTop, cropBottom;
bool resetPending;
autorotate::Found found;
double foundDegrees;  // its address travels with the Angle control's value

// Shows the analysis in the dialog: the angle, the crops and the status line.
void SendFindings() {
  foundDegrees = found.found ? found.rotation * 180.0 / std::numbers::pi : 0.0;
  zdl::Send(ZDLM_SETCONTROL, ZDL_WPARAM(1, ZDLS_VALUE), reinterpret_cast<intptr_t>(&foundDegrees));
  zdl::Send(ZDLM_SETCONTROL, ZDL_WPARAM(2, ZDLS_VALUE), found.cropWidth);
  zdl::Send(ZDLM_SETCONTROL, ZDL_WPARAM(3, ZDLS_VALUE), found.cropWidth);
  zdl::Send(ZDLM_SETCONTROL, ZDL_WPARAM(4, ZDLS_VALUE), found.cropHeight);
  zdl::Send(ZDLM_SETCONTROL, ZDL_WPARAM(5, ZDLS_VALUE), found.cropHeight);
  static constexpr char kFound[] = "Status: Image Borders Found",
                        kNone[] = "Status: No Borders Found";
  zdl::Send(ZDLM_SETCONTROL, ZDL_WPARAM(6, ZDLS_TEXT),
            reinterpret_cast<intptr_t>(found.found ? kFound : kNone));
}

void StoreParams(const zdl::Params& p) {
  angle = p.Float(1);
  cropLeft = p.Int(2);
  cropRight = p.Int(3);
  cropTop = p.Int(4);
  cropBottom = p.Int(5);
  // After Preset the host has loaded the defaults: the findings come back instead.
  if (resetPending) {
    resetPending = false;
    SendFindings();
  }
}

// The source colour at (x, y), or the background outside the image.
uint32_t SourceOr(int64_t x, int64_t y, uint32_t background) {
  const EffectRecord& r = zdl::Record();
  if (x < 0 || y < 0 || x >= r.width || y >= r.height) return background;
  return r.services.GetSrcPixel(static_cast<int32_t>(y), static_cast<int32_t>(x)) & 0x00FFFFFFu;
}

// Bilinear sample at (m, n) in 1/8192 pixel.
uint32_t Bilinear(int64_t m, int64_t n, uint32_t background) {
  const int64_t x0 = m >> 13, y0 = n >> 13;
  const int64_t ax = m & 8191, ay = n & 8191, axy = (ax * ay) >> 13;
  const int64_t w[4] = {8192 - ax - ay + axy, ax - axy, ay - axy, axy};
  // A sample of weight 0 adds nothing: on whole pixels (an upright picture) one read of
  // the four is enough.
  const auto sample = [&](int i, int64_t x, int64_t y) {
    return w[i] != 0 ? SourceOr(x, y, background) : 0u;
  };
  const uint32_t p[4] = {sample(0, x0, y0), sample(1, x0 + 1, y0), sample(2, x0, y0 + 1),
                         sample(3, x0 + 1, y0 + 1)};
  int64_t channel[3] = {0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    channel[0] += w[i] * zdl::Red(p[i]);
    channel[1] += w[i] * zdl::Green(p[i]);
    channel[2] += w[i] * zdl::Blue(p[i]);
  }
  return zdl::Pack(channel[0] >> 13, channel[1] >> 13, channel[2] >> 13);
}

// Rotates the found rectangle by Angle about its centre onto a new canvas of its size
// less the crops; works from the record as it was at ZDL_BEGIN.
void Render() {
  const EffectRecord& r = zdl::Record();
  if (r.services.GetSrcPixel == nullptr || r.services.PutDstPixel == nullptr) return;
  const int64_t width = zdl::Nearest(found.width - cropLeft - cropRight);
  const int64_t height = zdl::Nearest(found.height - cropTop - cropBottom);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  const double radians = angle * std::numbers::pi / 180.0;
  const int64_t cs = zdl::Nearest(4096.0 * std::cos(radians)),
                sn = zdl::Nearest(4096.0 * std::sin(radians));
  const int64_t x0 = zdl::Nearest(8192.0 * found.cx), y0 = zdl::Nearest(8192.0 * found.cy);
  const int64_t ku = zdl::Nearest(found.width - 2.0 * cropLeft - 1.0);
  const int64_t kv = zdl::Nearest(found.height - 2.0 * cropTop - 1.0);
  if (zdl::Send(ZDLM_NEWCANVAS, ZDL_WPARAM(width, 0), static_cast<intptr_t>(height)) == 0) {
    zdl::Post(ZDLM_CANCEL, 0, 0);
    return;
  }
  const uint32_t background = static_cast<uint32_t>(r.back_color) & 0x00FFFFFFu;
  const int64_t limitX = static_cast<int64_t>(r.width) * 8192,
                limitY = static_cast<int64_t>(r.height) * 8192;
  for (int64_t i = 0; i < height; ++i) {
    for (int64_t j = 0; j < width; ++j) {
      const int64_t m = x0 + (2 * j - ku) * cs - (2 * i - kv) * sn - 4096;
      const int64_t n = y0 + (2 * j - ku) * sn + (2 * i - kv) * cs - 4096;
      const bool outside = m < -8191 || n < -8191 || m >= limitX || n >= limitY;
      r.services.PutDstPixel(outside ? background : Bilinear(m, n, background),
                             static_cast<int32_t>(i), static_cast<int32_t>(j));
    }
  }
  if (r.progress != 0) zdl::Send(ZDLM_PROGRESS, ZDL_WPARAM(768, 0), 0);
}

void Command(int32_t command, void*) {
  if (command == ZDL_BEGIN) {
    resetPending = false;
    found = autorotate::AnalyseBorders();
    SendFindings();
  } else if (command == ZDL_RESET) {
    resetPending = true;
  }
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
                               .params = StoreParams,
                               .run = Render,
                               .command = Command,
                               .extent = zdl::RecordExtent::ThroughServices,
                               .copy_at_begin = true,
                               .copy_at_run = false};
