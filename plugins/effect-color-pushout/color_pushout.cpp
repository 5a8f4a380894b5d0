// Color Pushout: each channel adds the pixel to two samples on its own ray, pushed in
// and out by a per-channel distance, and divides the sum.
#include "frame/effect.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Pushout\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,1800\r"
    "Par1=S,Red,0,255,236\rPar2=S,Green,0,255,157\rPar3=S,Blue,0,255,70\rPar4=S,Divider,1,5,3\r";

int32_t offsets[3];  // red, green, blue
int32_t divider;

void StoreParams(const zdl::Params& p) {
    for (int c = 0; c < 3; ++c) offsets[c] = p.Int(c + 1);
    divider = p.Int(4);
}

void Render() {
    const EffectRecord& record = zdl::Record();
    int64_t push[3];  // radial distance per channel, scaled by the image width
    for (int c = 0; c < 3; ++c) push[c] = int64_t{record.width} * (offsets[c] * 9 / 255 + 1) / 64;
    zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
        const zdl::Polar at = zdl::ToPolar(x - (record.width >> 1), y - (record.height >> 1));
        int32_t out[3];
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            const uint32_t outer = zdl::SampleOnRay(at.radius + push[c], at.angle);
            const uint32_t inner = zdl::SampleOnRay(at.radius - push[c], at.angle);
            out[c] = zdl::Clamp255(
                static_cast<int32_t>(((source >> shift) & 0xFF) + ((outer >> shift) & 0xFF) + ((inner >> shift) & 0xFF)) /
                divider);
        }
        return zdl::Pack(out[0], out[1], out[2]);
    });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
