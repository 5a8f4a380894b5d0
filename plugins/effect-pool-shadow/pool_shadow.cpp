// Pool Shadow: five sine waves (diagonal, radial, anti-diagonal, vertical, horizontal)
// summed into a brightness factor, like light through moving water.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

// Brightens or darkens each source pixel by one factor shared by its three channels, so black
// stays black. Render builds five phases from the pixel's position and the bound parameters, then
// Scaled applies the summed waves.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Pool Shadow\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,2100\r"
    "Par1=S,Wave 1,0,255,151\rPar2=S,Radius,0,255,208\rPar3=S,Vertical "
    "1,0,255,118\rPar4=S,Angle,0,255,146\r"
    "Par5=S,Vertical 2,0,255,79\rPar6=S,Wave "
    "2,0,255,192\rPar7=S,Shadow,0,255,131\rPar8=S,Brightness,0,255,147\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [wave1, radius, vertical1, angle, vertical2, wave2, shadow, brightness] = values;

// (c × F) >> 8, 0 when negative, 255 beyond 0xFFFF.
int32_t Scaled(int64_t c, int64_t factor) { return zdl::Clamp255((c * factor) >> 8); }

void Render() {
  const int64_t d = zdl::HalfDiagonal();
  zdl::ForEachPixel([d](int32_t x, int32_t y, uint32_t source) {
    const int64_t r = zdl::Nearest(zdl::CentreDistance(x, y));
    // Dividing by the half diagonal ties the phase to the image size, so a larger image shows
    // about the same number of waves.
    const int64_t t = zdl::Sin((int64_t{x} + y) * wave1 * 16 / d);
    const int64_t u = zdl::Sin((2 * r + 8 * int64_t{y} * vertical1) / d);
    const int64_t v = zdl::Sin(r * radius * 16 / d);
    // The inner cosine shifts the outer one's phase, which bends the anti-diagonal bands along x.
    const int64_t w =
        zdl::Cos((int64_t{x} - y) * angle * 16 / d - zdl::Cos(int64_t{x} * wave2 * 16 / d + wave1));
    const int64_t a = zdl::Cos(int64_t{y} * vertical2 * 16 / d);
    // A factor of 256 leaves a channel unchanged. A wave sum of 512 with shadow 131 and brightness
    // 147 gives 147 + 65 + 128 = 340, which lifts a channel of 100 to 132.
    const int64_t factor = brightness + (((w + v + t + u - a) * 32 * shadow) >> 15) + 128;
    return zdl::Pack(Scaled(zdl::Red(source), factor), Scaled(zdl::Green(source), factor),
                     Scaled(zdl::Blue(source), factor));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
