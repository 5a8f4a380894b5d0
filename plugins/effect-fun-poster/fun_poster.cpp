// Fun Poster: an inverted poster from XOR-masked channels, mixed with randomly offset
// samples and random noise.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/random_draws.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Fun Poster\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,1100\r"
    "Par1=S,Red,0,255,47\rPar2=S,Green,0,255,219\rPar3=S,Blue,0,255,133\rPar4=S,Red "
    "Random,0,255,60\r"
    "Par5=S,Green Random,0,255,130\rPar6=S,Blue Random,0,255,194\rPar7=S,Mix,0,255,94\rPar8=S,Mix "
    "A,1,255,207\r";

zdl::Values<int32_t[3], int32_t[3], int32_t, int32_t> values;
auto& [masks, noise, mix, mixDivisor] = values;  // masks and noise: red, green, blue
uint32_t randomState = 0;                        // kept from run to run

void Render() {
  zdl::RandomDraws random(randomState);
  zdl::ForEachPixel([&random](int32_t x, int32_t y, uint32_t source) {
    const int32_t poster = (zdl::Green(source) ^ masks[1]) & (zdl::Red(source) ^ masks[0]) &
                           (zdl::Blue(source) ^ masks[2]);
    int32_t out[3];
    // Red, green, blue: a sample 0..9 pixels right and down (y drawn first), then the
    // noise draw.
    for (int c = 0; c < 3; ++c) {
      const int64_t dy = int64_t{random.Next()} * 10 >> 15;
      const int64_t dx = int64_t{random.Next()} * 10 >> 15;
      const int32_t sample =
          static_cast<int32_t>((zdl::SampleClamped(x + dx, y + dy) >> (16 - 8 * c)) & 0xFF);
      const int32_t noisy = poster + static_cast<int32_t>(int64_t{noise[c]} * random.Next() >> 15);
      // The mixed value stays within 255 x 510 in size, so the division is done on 32 bits.
      out[c] = zdl::Clamp255(255 - (mix * noisy + (mixDivisor - mix) * sample) / mixDivisor);
    }
    return zdl::Pack(out[0], out[1], out[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
