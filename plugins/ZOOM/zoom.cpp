// Zoom: a lens in the middle of the image shows a magnified part of it inside a red rim.
// A click on the thumbnail chooses the magnified part.
#include <algorithm>
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Zoom\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,2200\r"
    "Par1=P,Position,2304,18944\rPar2=S,Zoom,2,32,2\rPar3=S,Circle Size,0,255,134\rPar4=S,Circle "
    "Edge,0,255,3\r";

int32_t qx, qy;  // the magnified part in 255ths of the image, qy counted from the bottom
int32_t zoom, circleSize, circleEdge;

void StoreParams(const zdl::Params& p) {
  const uint32_t point = static_cast<uint32_t>(p.Int(1));
  qx = static_cast<int32_t>((point & 0xFFFF) >> 8);
  qy = 255 - static_cast<int32_t>(point >> 24);
  zoom = p.Int(2);
  circleSize = p.Int(3);
  circleEdge = p.Int(4);
}

// The lens radius for a picture whose half diagonal is `half`.
int64_t LensRadius(int64_t half) { return half + (half * (circleSize - 255)) / 255; }

void Render() {
  const EffectRecord& r = zdl::Record();
  if (zoom < 1) return;  // no parameters yet
  const int64_t w = r.width, h = r.height;
  const int64_t lens = LensRadius(zdl::HalfDiagonal());
  const int64_t e = h * (zoom - 1);
  const int64_t shiftX = (w * (zoom - 1) * qx) / 255, shiftY = e + (qy * -e) / 255;

  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) -> uint32_t {
    const int64_t u = zdl::Nearest(zdl::CentreDistance(x, y));
    if (u > lens) return source;
    if (u > lens - circleEdge) return 0xFF0000;
    return zdl::SampleClamped((x + shiftX) / zoom, (y + shiftY) / zoom);
  });
}

// A click on the thumbnail picks the part to magnify so that it comes to lie under the
// lens; each half of the point stays within 0..65535 even for clicks near the edges.
void Command(int32_t command, void* data) {
  if (command != ZDL_CLICK || data == nullptr) return;
  const EffectClick& click = *static_cast<const EffectClick*>(data);
  if (click.on_thumbnail != 1) return;
  const double w = click.width, h = click.height;
  const int64_t half = zdl::Nearest(std::sqrt(w * w + h * h) * 0.5);
  const int64_t a = zoom * (LensRadius(half) - circleEdge);
  const int64_t x = std::clamp<int64_t>(click.x - (a * (click.width - 1)) / 65535, 0, 65535);
  const int64_t y = std::clamp<int64_t>(click.y - (a * (click.height - 1)) / 65535, 0, 65535);
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(1, ZDLS_VALUE),
            static_cast<int32_t>(static_cast<uint32_t>(x << 16 | y)));
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = StoreParams, .run = Render, .command = Command};
