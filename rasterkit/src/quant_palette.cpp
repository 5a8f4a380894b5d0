// Palette creation: a variance-minimising split of colour boxes, driven by per-channel
// histograms of the pixels each box holds. An image of few distinct colours is split as its
// list of colours with their pixel counts, which gives the same histograms at a fraction of
// the work.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "colour_table.h"
#include "rasterkit/quant.h"

namespace rasterkit {

namespace {

// One channel of a box: its value interval, mean, and the best split with its gain.
struct Channel {
  int lo = 0, hi = 255;
  int mean = 0;
  int split = 0;
  double gain = 0;
};

// A box owns the work pixels begin..end-1; channels are blue, green, red (bytes 0..2).
struct Box {
  size_t begin = 0, end = 0;
  Channel ch[3];
};

int ChannelValue(uint32_t pixel, int c) { return static_cast<int>(pixel >> (8 * c) & 0xFF); }

// The work items: pixels, each counting once, or distinct colours with their pixel counts.
struct CountedColour {
  uint32_t colour, count;
};
uint32_t ColourOf(uint32_t pixel) { return pixel; }
uint32_t CountOf(uint32_t) { return 1; }
uint32_t ColourOf(const CountedColour& item) { return item.colour; }
uint32_t CountOf(const CountedColour& item) { return item.count; }

void EvaluateChannel(const uint32_t* hist, Channel& ch) {
  double n = 0, s1 = 0, s2 = 0;
  for (int v = ch.lo; v <= ch.hi; ++v) {
    n += hist[v];
    s1 += static_cast<double>(v) * hist[v];
    s2 += static_cast<double>(v) * v * hist[v];
  }
  ch.gain = 0;
  ch.split = ch.lo;
  if (n == 0) {  // no pixels: a defined (black) mean instead of 0/0
    ch.mean = 0;
    return;
  }
  const double mean = std::floor((s1 + std::floor(n / 2)) / n);
  ch.mean = static_cast<int>(mean);
  const double error = s2 - 2 * mean * s1 + n * mean * mean;
  double t = 0, s1low = 0;
  for (int j = ch.lo; j < ch.hi; ++j) {
    t += hist[j];
    s1low += static_cast<double>(j) * hist[j];
    if (t == n) break;
    if (t == 0) continue;
    const double u = n - t;
    const double b = std::floor((s1low + std::floor(t / 2)) / t);
    const double a = std::floor((s1 - s1low + std::floor(u / 2)) / u);
    const double c = s2 - 2 * b * s1low + t * b * b - 2 * a * (s1 - s1low) + u * a * a;
    const double gain = error - c;
    if (gain > ch.gain) {
      ch.gain = gain;
      ch.split = std::max(j, static_cast<int>(std::floor((a + b) / 2)));
    }
  }
}

template <class Item>
void EvaluateBox(const Item* work, Box& box) {
  uint32_t hist[3][256] = {};
  for (size_t i = box.begin; i < box.end; ++i)
    for (int c = 0; c < 3; ++c) hist[c][ChannelValue(ColourOf(work[i]), c)] += CountOf(work[i]);
  for (int c = 0; c < 3; ++c) EvaluateChannel(hist[c], box.ch[c]);
}

// Splits the kept work items into at most wanted boxes, in creation order.
template <class Item>
std::vector<Box> SplitBoxes(Item* work, size_t kept, int wanted) {
  std::vector<Box> boxes(1);
  boxes.reserve(static_cast<size_t>(wanted));
  boxes[0].end = kept;
  EvaluateBox(work, boxes[0]);
  while (static_cast<int>(boxes.size()) < wanted) {
    size_t bi = 0;
    int bc = 0;
    double best = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (int c = 0; c < 3; ++c)
        if (boxes[i].ch[c].gain > best) {
          best = boxes[i].ch[c].gain;
          bi = i;
          bc = c;
        }
    if (best == 0) break;
    Box& box = boxes[bi];
    const int split = box.ch[bc].split;
    // Partition: values <= split stay in front.
    size_t lo = box.begin, hi = box.end;
    while (lo < hi) {
      if (ChannelValue(ColourOf(work[lo]), bc) <= split)
        ++lo;
      else
        std::swap(work[lo], work[--hi]);
    }
    Box upper = box;
    upper.begin = lo;
    upper.ch[bc].lo = split + 1;
    box.end = lo;
    box.ch[bc].hi = split;
    EvaluateBox(work, box);
    EvaluateBox(work, upper);
    boxes.push_back(upper);
  }
  return boxes;
}

bool TakesPart(uint32_t pixel, uint32_t key) {
  if (key == kNoKey) return true;
  if (key < 0x1000000) return (pixel & 0xFFFFFF) != key;
  return (pixel & key) != 0;
}

// The scratch buffer serves only when its pixels form one contiguous block that is
// large enough and does not overlap the image.
bool ScratchUsable(const Buffer* scratch, const Buffer& image, size_t count) {
  if (!scratch || scratch->Empty()) return false;
  const size_t w = static_cast<size_t>(scratch->Width()),
               h = static_cast<size_t>(scratch->Height());
  if ((h > 1 && static_cast<size_t>(scratch->stride) != w) || w * h < count) return false;
  if (image.Empty()) return true;
  const uint32_t* s0 = scratch->pixels;
  const uint32_t* s1 = s0 + w * h;
  const uint32_t* i0 = image.pixels;
  const uint32_t* i1 = image.Row(image.bottom) + image.Width();
  return s1 <= i0 || i1 <= s0;
}

// Above this many distinct colours the pixels themselves are split.
constexpr size_t kFewColours = 4096;

// The distinct colours of the pixels that take part, with their pixel counts; nothing when
// there are more than kFewColours.
std::optional<std::vector<CountedColour>> FewColours(const Buffer& image, uint32_t key) {
  ColourTable table(kFewColours);
  if (!image.Empty()) {
    const size_t width = static_cast<size_t>(image.Width());
    uint32_t last = 0xFFFFFFFF;  // no colour
    uint32_t* count = nullptr;
    for (int32_t y = image.top; y <= image.bottom; ++y) {
      const uint32_t* row = image.Row(y);
      for (size_t x = 0; x < width; ++x) {
        if (!TakesPart(row[x], key)) continue;
        const uint32_t colour = row[x] & 0xFFFFFF;
        if (colour != last) {
          count = table.Slot(colour);
          if (count == nullptr) return std::nullopt;
          last = colour;
        }
        ++*count;
      }
    }
  }
  std::vector<CountedColour> colours;
  colours.reserve(table.Size());
  table.ForEach([&](uint32_t colour, uint32_t count) { colours.push_back({colour, count}); });
  return colours;
}

}  // namespace

int CreatePalette(Buffer& image, uint8_t* palette, int count, uint32_t key, Buffer* scratch) {
  const bool reserved = key < 0x1000000;
  count = std::clamp(count, reserved ? 2 : 1, 256);
  const size_t width = image.Empty() ? 0 : static_cast<size_t>(image.Width());
  const size_t height = image.Empty() ? 0 : static_cast<size_t>(image.Height());
  const size_t total = width * height;

  std::vector<Box> boxes;
  const int wanted = count - (reserved ? 1 : 0);
  if (std::optional<std::vector<CountedColour>> colours = FewColours(image, key)) {
    boxes = SplitBoxes(colours->data(), colours->size(), wanted);
  } else {
    std::unique_ptr<uint32_t[]> owned;
    uint32_t* work = nullptr;
    if (ScratchUsable(scratch, image, total)) {
      work = scratch->pixels;
    } else {
      owned.reset(new uint32_t[std::max<size_t>(total, 1)]);
      work = owned.get();
    }
    for (size_t y = 0; y < height; ++y)
      std::memcpy(work + y * width, image.Row(image.top + static_cast<int32_t>(y)), width * 4);

    size_t kept = total;
    for (size_t i = 0; i < kept;) {
      if (TakesPart(work[i], key))
        ++i;
      else
        work[i] = work[--kept];
    }
    boxes = SplitBoxes(work, kept, wanted);
  }

  std::memset(palette, 0, static_cast<size_t>(count) * 3);
  uint8_t* entry = palette;
  if (reserved) {
    *entry++ = static_cast<uint8_t>(key >> 16);
    *entry++ = static_cast<uint8_t>(key >> 8);
    *entry++ = static_cast<uint8_t>(key);
  }
  for (const Box& box : boxes) {
    *entry++ = static_cast<uint8_t>(box.ch[2].mean);
    *entry++ = static_cast<uint8_t>(box.ch[1].mean);
    *entry++ = static_cast<uint8_t>(box.ch[0].mean);
  }
  return static_cast<int>(boxes.size()) + (reserved ? 1 : 0);
}

}  // namespace rasterkit
