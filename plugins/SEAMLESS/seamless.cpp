// Seamless Tile: blends the image with itself shifted by half its size, so that
// opposite edges match when the result is tiled.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Seamless Tile\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,900\r"
    "Par1=S,Transition,1,100,20\rPar2=L,Mode,4,Vertical,Horizontal,Both Dir,Diamond,3\r";

enum Mode { kVertical = 1, kHorizontal, kBothDirections, kDiamond };

zdl::Values<int32_t, int32_t> values;
auto& [transition, mode] = values;

// The blend band over a span h: a margin v on each side of the blend of length f.
struct Band {
  int64_t h, v, f;
  explicit Band(int64_t span)
      : h(span), v((100 - transition) * span / 200), f(h - 2 * v < 1 ? 1 : h - 2 * v) {}

  // The channel at coordinate c from the pixels h ahead, at c and h behind.
  int64_t Profile(int64_t c, int64_t ahead, int64_t own, int64_t behind) const {
    if (c < v) return ahead;
    if (c < h - v) return ((f + v - c) * ahead + (c - v) * own) / f;
    if (c < h + v) return own;
    if (c < 2 * h - v) return ((h + f + v - c) * own + (c - h - v) * behind) / f;
    return behind;
  }

  // The pixel at distance k from its quadrant's outer corner, blended with its shifted twin.
  int64_t Corner(int64_t k, int64_t shifted, int64_t own) const {
    if (k < v) return shifted;
    if (k >= h - v) return own;
    return ((f + v - k) * shifted + (k - v) * own) / f;
  }
};

uint32_t Profile(const Band& band, int64_t c, uint32_t ahead, uint32_t own, uint32_t behind) {
  return zdl::Pack(band.Profile(c, zdl::Red(ahead), zdl::Red(own), zdl::Red(behind)),
                   band.Profile(c, zdl::Green(ahead), zdl::Green(own), zdl::Green(behind)),
                   band.Profile(c, zdl::Blue(ahead), zdl::Blue(own), zdl::Blue(behind)));
}

// Rows blended with the rows half the height ahead and behind, from the source.
bool VerticalPass(int32_t (*reported)(int32_t rows)) {
  const Band band(zdl::Record().height / 2);
  return zdl::ForEachPixelReporting(
      [&band](int32_t x, int32_t y, uint32_t source) {
        const uint32_t ahead =
            y + band.h < zdl::Record().height ? zdl::Source(x, y + band.h) : source;
        const uint32_t behind = y >= band.h ? zdl::Source(x, y - band.h) : source;
        return Profile(band, y, ahead, source, behind);
      },
      reported);
}

// Columns blended with the columns half the width ahead and behind, read from `image`.
// Reading the destination makes the pass work in place: pixels to the left are already
// blended when they are read.
bool HorizontalPass(const uint32_t* image, int32_t (*reported)(int32_t rows)) {
  const EffectRecord& record = zdl::Record();
  const Band band(record.width / 2);
  return zdl::ForEachPixelReporting(
      [&](int32_t x, int32_t y, uint32_t) {
        const uint32_t* row = image + static_cast<size_t>(y) * static_cast<size_t>(record.width);
        const uint32_t ahead = x + band.h < record.width ? row[x + band.h] : row[x];
        const uint32_t behind = x >= band.h ? row[x - band.h] : row[x];
        return Profile(band, x, ahead, row[x], behind);
      },
      reported);
}

void DiamondPass() {
  const EffectRecord& record = zdl::Record();
  const int32_t hx = record.width / 2, hy = record.height / 2;
  const Band band(int64_t{hx} + hy);
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const bool left = x < hx, top = y < hy;
    const uint32_t shifted = zdl::Source(left ? x + hx : x - hx, top ? y + hy : y - hy);
    const int64_t k = (left ? x : record.width - x) + (top ? y : record.height - y);
    return zdl::Pack(band.Corner(k, zdl::Red(shifted), zdl::Red(source)),
                     band.Corner(k, zdl::Green(shifted), zdl::Green(source)),
                     band.Corner(k, zdl::Blue(shifted), zdl::Blue(source)));
  });
}

int32_t RowsFinished(int32_t rows) { return rows; }

// The two passes of "Both Dir" share one progress range: the first reports up to half
// the rows, the second from there up to all of them.
int32_t FirstHalf(int32_t rows) { return rows / 2; }
int32_t SecondHalf(int32_t rows) {
  const zdl::Rows r = zdl::ProcessedRows();
  return (r.bottom - r.top + 1 + rows) / 2;
}

void Render() {
  switch (mode) {
    case kVertical:
      VerticalPass(RowsFinished);
      break;
    case kHorizontal:
      HorizontalPass(zdl::Record().src, RowsFinished);
      break;
    case kBothDirections:
      // A stop during the first pass still starts the second, which ends at its
      // first progress report.
      VerticalPass(FirstHalf);
      HorizontalPass(zdl::Record().dst, SecondHalf);
      break;
    default:
      DiamondPass();
      break;
  }
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
