// Mapping colours to their nearest palette entry, through a 16 x 16 x 16 grid of
// candidate lists, with optional error diffusion; an image whose colours are all in the
// palette is mapped by looking its colours up.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "colour_table.h"
#include "rasterkit/quant.h"

namespace rasterkit {

namespace {

constexpr int kNoDistance = 3 * 255 * 255 + 1;

struct Squares {
  std::array<int, 511> table{};
  Squares() {
    for (int d = -255; d <= 255; ++d) table[static_cast<size_t>(d + 255)] = d * d;
  }
  int operator()(int d) const { return table[static_cast<size_t>(d + 255)]; }
};
const Squares kSquare;

int Distance(int r, int g, int b, const uint8_t* entry) {
  return kSquare(r - entry[0]) + kSquare(g - entry[1]) + kSquare(b - entry[2]);
}

// The nearest of the listed entries; the first of equal distances wins.
uint8_t Nearest(int r, int g, int b, const uint8_t* palette, const uint8_t* list, size_t n) {
  int best = kNoDistance;
  uint8_t index = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = Distance(r, g, b, palette + 3 * list[i]);
    if (d < best) {
      best = d;
      index = list[i];
    }
  }
  return index;
}

// Candidate lists per grid cell. An entry is listed for a cell when its distance to the
// cell's centre is within sqrt(m) + 2h, m being the nearest entry's squared distance to
// the centre and h the largest distance from the centre to a colour of the cell: every
// entry that can be nearest (or tie) for some colour of the cell is then listed.
class Grid {
 public:
  Grid(const uint8_t* palette, int first, int count) {
    constexpr double kTwiceHalfDiagonal = 16 * 1.7320508075688772;  // 2 * sqrt(3 * 8^2)
    for (int cell = 0; cell < 4096; ++cell) {
      const int r = (cell >> 8) * 16 + 8, g = (cell >> 4 & 15) * 16 + 8, b = (cell & 15) * 16 + 8;
      int m = kNoDistance;
      for (int e = first; e < count; ++e) m = std::min(m, Distance(r, g, b, palette + 3 * e));
      const double reach = std::sqrt(static_cast<double>(m)) + kTwiceHalfDiagonal;
      const double bound = reach * reach + 1;  // + 1: rounding may only add candidates
      start_[static_cast<size_t>(cell)] = static_cast<uint32_t>(lists_.size());
      for (int e = first; e < count; ++e)
        if (Distance(r, g, b, palette + 3 * e) <= bound) lists_.push_back(static_cast<uint8_t>(e));
    }
    start_[4096] = static_cast<uint32_t>(lists_.size());
  }

  uint8_t Nearest(int r, int g, int b, const uint8_t* palette) const {
    const size_t cell = static_cast<size_t>((r >> 4) * 256 + (g >> 4) * 16 + (b >> 4));
    return rasterkit::Nearest(r, g, b, palette, lists_.data() + start_[cell],
                              start_[cell + 1] - start_[cell]);
  }

 private:
  std::array<uint32_t, 4097> start_{};
  std::vector<uint8_t> lists_;
};

bool Excluded(uint32_t pixel, uint32_t key) {
  if (key == kNoKey) return false;
  if (key < 0x1000000) return (pixel & 0xFFFFFF) == key;
  return (pixel & key) == 0;
}

// When every pixel that takes part has its colour among the entries first..count-1, each
// maps to the first entry of its colour: the one the search finds at distance 0, to which
// error diffusion adds nothing, as no error arises. False when some colour is not there;
// indices written until then are written again by the search, and an in-place mapping
// changes nothing, its colours being their entries' already.
bool MapExactColours(Buffer& image, const uint8_t* palette, int first, int count, uint32_t key,
                     uint8_t* out, int outStride) {
  ColourTable entries(256);
  for (int e = first; e < count; ++e) {
    const uint8_t* entry = palette + 3 * e;
    uint32_t* index = entries.Slot(uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2]);
    if (*index == 0) *index = static_cast<uint32_t>(e) + 1;  // the first of equal entries
  }
  const int width = image.Width();
  uint32_t last = 0xFFFFFFFF;  // no colour
  uint8_t lastIndex = 0;
  for (int y = image.top; y <= image.bottom; ++y) {
    const uint32_t* row = image.Row(y);
    uint8_t* outRow = out ? out + static_cast<ptrdiff_t>(y - image.top) * outStride : nullptr;
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];
      uint8_t index = 0;
      if (!Excluded(pixel, key)) {
        const uint32_t colour = pixel & 0xFFFFFF;
        if (colour != last) {
          const uint32_t* found = entries.Find(colour);
          if (found == nullptr) return false;
          last = colour;
          lastIndex = static_cast<uint8_t>(*found - 1);
        }
        index = lastIndex;
      }
      if (outRow) outRow[x] = index;
    }
  }
  return true;
}

}  // namespace

uint8_t Quantize(uint32_t colour, const uint8_t* palette, int count) {
  static const auto kAll = [] {
    std::array<uint8_t, 256> all{};
    std::iota(all.begin(), all.end(), 0);
    return all;
  }();
  count = std::min(count, 256);
  if (count <= 0) return 0;
  return Nearest(static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                 static_cast<int>(colour & 0xFF), palette, kAll.data(), static_cast<size_t>(count));
}

void Quantize(Buffer& image, const uint8_t* palette, int count, uint32_t key, bool dither,
              uint8_t* out, int outStride) {
  if (image.Empty()) return;
  count = std::min(count, 256);
  const int first = key < 0x1000000 ? 1 : 0;
  const int width = image.Width();
  if (first >= count) {  // no candidate: everything maps to index 0
    if (out)
      for (int y = 0; y < image.Height(); ++y)
        std::fill_n(out + static_cast<ptrdiff_t>(y) * outStride, width, 0);
    return;
  }
  if (MapExactColours(image, palette, first, count, key, out, outStride)) return;
  const Grid grid(palette, first, count);
  std::vector<int> below(dither ? static_cast<size_t>(width) * 3 : 0);  // error passed down
  for (int y = image.top; y <= image.bottom; ++y) {
    uint32_t* row = image.Row(y);
    uint8_t* outRow = out ? out + static_cast<ptrdiff_t>(y - image.top) * outStride : nullptr;
    int carry[3] = {0, 0, 0};  // error passed right: red, green, blue
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];
      int* err = dither ? &below[static_cast<size_t>(x) * 3] : nullptr;
      if (Excluded(pixel, key)) {
        if (outRow) outRow[x] = 0;
        if (dither) std::fill_n(carry, 3, 0), std::fill_n(err, 3, 0);
        continue;
      }
      int c[3] = {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                  static_cast<int>(pixel & 0xFF)};
      if (dither)
        for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k] + carry[k] + err[k], 0, 255);
      const uint8_t index = grid.Nearest(c[0], c[1], c[2], palette);
      const uint8_t* entry = palette + 3 * index;
      if (outRow)
        outRow[x] = index;
      else
        row[x] =
            (pixel & 0xFF000000) | uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2];
      if (dither)
        for (int k = 0; k < 3; ++k) {
          const int e = c[k] - entry[k];
          err[k] = e >> 1;
          carry[k] = e - (e >> 1);
        }
    }
  }
}

}  // namespace rasterkit
