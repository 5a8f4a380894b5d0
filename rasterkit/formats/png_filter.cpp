// Adaptive PNG row filtering. The magnitude sum is a cheap stand-in for how well deflate
// will code a row: small signed residuals cluster around zero and get short codes. Each
// filter is first only scored, then the winner alone is written out.
#include "png_filter.h"

#include <cstdlib>

namespace rasterkit {

namespace {

enum FilterType : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

inline unsigned Magnitude(uint8_t v) { return v < 128 ? v : 256u - v; }

inline uint8_t PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One filtered byte from the raw byte and its neighbours (0 outside the row).
template <FilterType type>
inline uint8_t Residual(int x, int left, int up, int upLeft) {
  switch (type) {
    case kNone:
      return static_cast<uint8_t>(x);
    case kSub:
      return static_cast<uint8_t>(x - left);
    case kUp:
      return static_cast<uint8_t>(x - up);
    case kAverage:
      return static_cast<uint8_t>(x - ((left + up) >> 1));
    case kPaeth:
      return static_cast<uint8_t>(x - PaethPredictor(left, up, upLeft));
  }
  return 0;
}

// Applies `use` to every filtered byte; the first pixel apart, so that the loop over the
// rest has no branch on the position and vectorises.
template <FilterType type, typename Use>
inline void ForEachResidual(const uint8_t* raw, const uint8_t* above, size_t n, size_t bpp,
                            Use use) {
  size_t i = 0;
  for (; i < n && i < bpp; ++i) use(i, Residual<type>(raw[i], 0, above[i], 0));
  for (; i < n; ++i) use(i, Residual<type>(raw[i], raw[i - bpp], above[i], above[i - bpp]));
}

// A 32-bit sum vectorises best; it holds rows of up to 2^25 bytes (128 per byte).
template <FilterType type>
uint32_t Score(const uint8_t* raw, const uint8_t* above, size_t n, size_t bpp) {
  uint32_t sum = 0;
  ForEachResidual<type>(raw, above, n, bpp, [&sum](size_t, uint8_t v) { sum += Magnitude(v); });
  return sum;
}

template <FilterType type>
void Write(const uint8_t* raw, const uint8_t* above, size_t n, size_t bpp, uint8_t* out) {
  ForEachResidual<type>(raw, above, n, bpp, [out](size_t i, uint8_t v) { out[i] = v; });
}

}  // namespace

uint8_t FilterRowAdaptive(const uint8_t* raw, const uint8_t* above, size_t n, int bpp,
                          uint8_t* out) {
  const size_t step = static_cast<size_t>(bpp);
  const uint32_t scores[5] = {Score<kNone>(raw, above, n, step), Score<kSub>(raw, above, n, step),
                              Score<kUp>(raw, above, n, step), Score<kAverage>(raw, above, n, step),
                              Score<kPaeth>(raw, above, n, step)};
  uint8_t best = 0;
  for (uint8_t t = 1; t < 5; ++t)
    if (scores[t] < scores[best]) best = t;
  out[0] = best;
  switch (best) {
    case kNone:
      Write<kNone>(raw, above, n, step, out + 1);
      break;
    case kSub:
      Write<kSub>(raw, above, n, step, out + 1);
      break;
    case kUp:
      Write<kUp>(raw, above, n, step, out + 1);
      break;
    case kAverage:
      Write<kAverage>(raw, above, n, step, out + 1);
      break;
    default:
      Write<kPaeth>(raw, above, n, step, out + 1);
      break;
  }
  return best;
}

}  // namespace rasterkit
