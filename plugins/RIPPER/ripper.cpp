// Ripper: each pixel keeps its column and takes a row displaced by a wave nested in a
// rotated wave field; the same wave brightens or darkens it.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Ripper\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,800\r"
    "Par1=S,Size,0,255,121\rPar2=S,Width,0,255,119\rPar3=S,Height,0,255,47\rPar4=S,Angle,0,255,57\r"
    "Par5=S,Depth,0,255,108\rPar6=S,Distortion,0,255,99\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [size, cellWidth, cellHeight, angle, depth, distortion] = values;

// A cell length between half and four times the image length `n`.
int64_t CellLength(int64_t slider, int64_t n) {
  return zdl::Nearest(slider * (4 * n - n / 2) / 255.0 + 0.5 + n / 2);
}

// The wave field coordinate of a column or row: -6144 .. 6144 across each cell.
int64_t FieldCoordinate(int64_t position, int64_t cell) {
  return cell == 0 ? 0 : ((position * 1024) / cell) * 12 - 6144;
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t depthSteps = zdl::Nearest(depth * 32 / 255.0 + 0.5);
  const int64_t turn = zdl::Nearest(angle * 8 / 255.0 + 0.5), rest = 8 - turn;  // eighths
  const int64_t cw = CellLength(cellWidth, record.width),
                ch = CellLength(cellHeight, record.height);
  const int64_t phaseDivisor = zdl::Nearest(size * 49 / 255.0 + 0.5 + 1);
  const int64_t shift = zdl::Nearest(record.height * distortion / 255.0 + 0.5);
  zdl::ForEachPixel([=](int32_t x, int32_t y, uint32_t) {
    const int64_t k = FieldCoordinate(x, cw), l = FieldCoordinate(y, ch);
    const int64_t c = zdl::Cos((k * rest - turn * l) / phaseDivisor);
    const int64_t m =
        c == 0 ? 0 : zdl::Sin((depthSteps * zdl::Sin((rest * l + turn * k) / phaseDivisor)) / c);
    const uint32_t sample = zdl::SampleClamped(x, ((m + 512) * 2 * shift) / 1024 - shift + y);
    const int64_t light = m >> 1;
    return zdl::PackClamped(zdl::Red(sample) + light, zdl::Green(sample) + light,
                            zdl::Blue(sample) + light);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
