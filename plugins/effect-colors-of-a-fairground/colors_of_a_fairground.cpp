// Colors of a Fairground: each channel averages four samples spread around the pixel
// in angle and radius, each channel with its own spread.
#include "frame/effect.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Colors of a Fairground\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2200\r"
    "Par1=S,Red X,0,255,35\rPar2=S,Red Y,0,255,21\rPar3=S,Green X,0,255,21\rPar4=S,Green Y,0,255,24\r"
    "Par5=S,Blue X,0,255,25\rPar6=S,Blue Y,0,255,31\r";

// Angular and radial spread of one channel.
struct Spread {
    int32_t angle, radius;
};
Spread spreads[3];  // red, green, blue

void StoreParams(const zdl::Params& p) {
    for (int c = 0; c < 3; ++c) spreads[c] = {p.Int(2 * c + 1), p.Int(2 * c + 2)};
}

// The channel (shift 16, 8 or 0) averaged over its four samples about (r, a).
int32_t Channel(int32_t r, int32_t a, int32_t spread, int32_t q, int shift) {
    const uint32_t average = zdl::AverageOfFour(zdl::SampleOnRay(r + q, a + spread), zdl::SampleOnRay(r - q, a - spread),
                                                zdl::SampleOnRay(r + q, a - spread), zdl::SampleOnRay(r - q, a + spread));
    return static_cast<int32_t>((average >> shift) & 0xFF);
}

void Render() {
    const EffectRecord& record = zdl::Record();
    int32_t reach[3];  // radial spread scaled from the 640 reference width by the height
    for (int c = 0; c < 3; ++c) reach[c] = static_cast<int32_t>(int64_t{spreads[c].radius} * record.height / 640);
    zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) {
        const zdl::Polar at = zdl::ToPolar(x - (record.width >> 1), y - (record.height >> 1));
        return zdl::Pack(Channel(at.radius, at.angle, spreads[0].angle, reach[0], 16),
                         Channel(at.radius, at.angle, spreads[1].angle, reach[1], 8),
                         Channel(at.radius, at.angle, spreads[2].angle, reach[2], 0));
    });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
