// Buffer: allocation, views, ownership transfer, fills, copies and recolouring.
#include "rasterkit/buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "buffer_ink.h"

namespace rasterkit {

namespace {

// Default allocator pair. The array comes uninitialised, so a freshly allocated buffer holds
// unspecified pixels until something draws into it.
uint32_t* NewBlock(size_t words) { return new uint32_t[words]; }
void DeleteBlock(uint32_t* block) { delete[] block; }

// The owned block that holds b's pixels, or null for a view or an empty buffer.
uint32_t* OwnedBlock(const Buffer& b) {
  // ownership has three states: 1 is a view that releases nothing, 0 owns a block starting at
  // pixels, and -1 owns a block starting one word before pixels, the step Alloc takes for
  // alignment.
  if (b.pixels == nullptr || b.ownership == 1) return nullptr;
  return b.ownership == -1 ? b.pixels - 1 : b.pixels;
}

// True when p points into the block that b owns.
bool OwnsAddress(const Buffer& b, const uint32_t* p) {
  const uint32_t* block = OwnedBlock(b);
  if (block == nullptr) return false;
  // An owned block has stride == width, plus four spare words.
  auto words = static_cast<uintptr_t>(int64_t{b.Width()} * b.Height() + 4);
  auto begin = reinterpret_cast<uintptr_t>(block);
  auto at = reinterpret_cast<uintptr_t>(p);
  // Half-open range test on addresses. A 10 x 3 buffer has 34 words, so offsets 0 to 135 bytes
  // from the block start count as inside.
  return at >= begin && at < begin + words * sizeof(uint32_t);
}

}  // namespace

int32_t Buffer::default_x = 256;
int32_t Buffer::default_y = 192;
// Built ahead of the library start routine, which fills it.
__attribute__((init_priority(101))) std::string Buffer::config_file;
// Free releases through whichever pair is installed at that moment, so a replacement must be able
// to release blocks that live buffers already hold.
Buffer::BlockAllocator Buffer::block_allocator = {NewBlock, DeleteBlock};

int Buffer::GetDefaultX() { return default_x; }
int Buffer::GetDefaultY() { return default_y; }
void Buffer::SetDefaultX(int x) { default_x = x; }
void Buffer::SetDefaultY(int y) { default_y = y; }
const std::string& Buffer::GetConfigFile() { return config_file; }

// Copying hands over the block instead of duplicating pixels. Ownership starts at 1 so that the
// Free inside the assignment finds nothing to release.
Buffer::Buffer(Buffer& src) : ownership(1) { *this = src; }

Buffer::Buffer(Buffer& src, Rect r, bool keepCoords) : ownership(1) { Alloc(src, r, keepCoords); }

// Same transfer as the copy constructor: the source is not emptied but stays behind as a view of
// the pixels.
Buffer::Buffer(Buffer&& src) : Buffer(static_cast<Buffer&>(src)) {}

Buffer::~Buffer() { Free(); }

Buffer& Buffer::operator=(Buffer&& src) { return *this = static_cast<Buffer&>(src); }

// Takes over src's pixels and its ownership state, and leaves src a view. src must then not be
// used after this buffer frees the block. If src was only a view, this buffer becomes a view too
// and the real owner must outlive both.
Buffer& Buffer::operator=(Buffer& src) {
  if (&src == this) return *this;
  if (src.pixels != nullptr && OwnsAddress(*this, src.pixels)) {
    // src shows part of the block this buffer is about to release (a crop of itself):
    // keep those pixels in a fresh block, and let src show that block instead.
    Buffer copy;
    // Allocated before anything is released, so a bad_alloc here leaves both buffers as they were.
    copy.Alloc(Pair<int>(src.Width(), src.Height()));
    for (int32_t y = 0; y < src.Height(); ++y)
      std::memcpy(copy.Row(y), src.Row(src.top + y),
                  sizeof(uint32_t) * static_cast<size_t>(src.Width()));
    Free();
    pixels = src.pixels = copy.pixels;
    stride = src.stride = copy.stride;
    ownership = copy.ownership;
    src.ownership = 1;
    // The local must give up the block, or its destructor would release the pixels both buffers
    // now show.
    copy.ownership = 1;
    left = src.left, top = src.top, right = src.right, bottom = src.bottom;
    return *this;
  }
  Free();
  ownership = src.ownership;
  src.ownership = 1;
  pixels = src.pixels;
  stride = src.stride;
  left = src.left, top = src.top, right = src.right, bottom = src.bottom;
  return *this;
}

// Returns the buffer to the empty state: null pixels and right and bottom at -1, one less than
// left and top. Calling it again is harmless because OwnedBlock gives null for null pixels.
void Buffer::Free() {
  if (uint32_t* block = OwnedBlock(*this)) block_allocator.release(block);
  pixels = nullptr;
  stride = 0;
  left = top = 0;
  right = bottom = -1;
  ownership = 0;
}

void Buffer::Alloc(Pair<int> size) {
  // The old block goes first, so a size below 1 or a bad_alloc leaves the buffer empty, not
  // unchanged.
  Free();
  if (size.x < 1 || size.y < 1) return;
  if (!ImageSizeAllowed(size.x, size.y)) throw std::bad_alloc();
  // Four spare words let the first pixel sit on an 8-byte boundary.
  uint32_t* block =
      block_allocator.allocate(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) + 4);
  if (reinterpret_cast<uintptr_t>(block) % 8 == 4) {
    pixels = block + 1;
    // Records the one-word shift so that OwnedBlock can give the allocator back the address it
    // returned. In the other branch ownership stays 0 from Free.
    ownership = -1;
  } else {
    pixels = block;
  }
  stride = size.x;
  right = size.x - 1;
  bottom = size.y - 1;
}

void Buffer::Alloc(Buffer& src, Rect r, bool keepCoords) {
  // The view is worked out completely before anything is released, because src may be
  // this buffer or a view of its block.
  Buffer view;
  // Only the part of r inside src can be shown. If nothing remains, view stays empty and the
  // closing assignment empties this buffer as well.
  Rect part = Intersection(r, src.Bounds());
  if (src.pixels != nullptr && !part.Empty()) {
    int64_t dx = 0, dy = 0;
    if (!keepCoords) {
      // Left -2147483647 asks for the view to start at 0, 0.
      const bool ownOrigin = r.left == -2147483647;
      // Coordinates are counted from the corner of r, not of the clipped part. With src starting
      // at 0 and r running from -5 to 9, part.left is 0, dx is -5 and the view spans 5 to 14, so
      // pixels keep their place within the requested rectangle.
      dx = ownOrigin ? part.left : r.left;
      dy = ownOrigin ? part.top : r.top;
    }
    // Computed in 64 bits. The upper ends alone need a check, since part lies within r and a
    // re-based left or top cannot fall below 0.
    const int64_t newRight = part.right - dx, newBottom = part.bottom - dy;
    // A re-based rectangle that no longer fits the coordinate range gives no view.
    if (newRight <= INT32_MAX && newBottom <= INT32_MAX) {
      view.pixels = &src.At(part.left, part.top);
      view.stride = src.stride;
      view.ownership = 1;
      view.left = static_cast<int32_t>(part.left - dx);
      view.top = static_cast<int32_t>(part.top - dy);
      view.right = static_cast<int32_t>(newRight);
      view.bottom = static_cast<int32_t>(newBottom);
    }
  }
  *this = view;
}

// Shows caller-owned memory, which must stay alive while it is in use and must not lie in this
// buffer's own block, because that is released first. rowStride counts 32-bit words, not bytes; 0
// means rows follow each other without gaps.
void Buffer::Alloc(Pair<int> size, uint32_t* memory, int rowStride) {
  Free();
  if (memory == nullptr || size.x < 1 || size.y < 1) return;
  pixels = memory;
  stride = rowStride != 0 ? rowStride : size.x;
  ownership = 1;
  right = size.x - 1;
  bottom = size.y - 1;
}

void Buffer::PutPixel(Pair<int> p, uint32_t colour) {
  if (pixels == nullptr || p.x < left || p.x > right || p.y < top || p.y > bottom) return;
  Ink(colour).Apply(At(p.x, p.y));
}

void Buffer::VLine(int x, int y1, int y2, uint32_t colour) {
  if (pixels == nullptr || x < left || x > right) return;
  y1 = std::max(y1, top);
  y2 = std::min(y2, bottom);
  if (y1 > y2) return;
  const Ink ink(colour);
  uint32_t* p = &At(x, y1);
  for (int32_t n = y2 - y1;; --n, p += stride) {
    ink.Apply(*p);
    // Leaves before the step, so p is not moved beyond the last row drawn.
    if (n == 0) break;
  }
}

void Buffer::Box(Rect r, uint32_t colour) {
  const Rect part = Intersection(r, Bounds());
  if (pixels == nullptr || part.Empty()) return;
  const Ink ink(colour);
  const auto width = static_cast<size_t>(int64_t{part.right} - part.left + 1);
  for (int32_t y = part.top;; ++y) {
    uint32_t* row = &At(part.left, y);
    if (ink.IsXor())
      for (size_t i = 0; i < width; ++i) ink.Apply(row[i]);
    else
      std::fill_n(row, width, colour);
    // Testing for equality before the increment keeps y from overflowing when bottom is the
    // largest int32_t.
    if (y == part.bottom) break;
  }
}

// Draws each outline pixel exactly once, since an XOR ink applied twice would restore the old
// pixel. For 0,0 to 3,2 the rows at y 0 and 2 take 4 pixels each and the sides only y 1, 10 in
// all. The early returns cover one row, two rows and a single column.
void Buffer::Rectangle(Rect r, uint32_t colour) {
  if (r.Empty()) return;
  Box(Rect(r.left, r.top, r.right, r.top), colour);
  if (r.top == r.bottom) return;
  Box(Rect(r.left, r.bottom, r.right, r.bottom), colour);
  if (int64_t{r.bottom} - r.top + 1 <= 2) return;
  VLine(r.left, r.top + 1, r.bottom - 1, colour);
  if (r.left == r.right) return;
  VLine(r.right, r.top + 1, r.bottom - 1, colour);
}

void Buffer::Copy(Buffer& src, Pair<int> at, uint32_t key) {
  if (pixels == nullptr || src.pixels == nullptr) return;
  // The overlap, in this buffer's coordinates.
  const int64_t l = std::max<int64_t>(int64_t{src.left} + at.x, left);
  const int64_t t = std::max<int64_t>(int64_t{src.top} + at.y, top);
  const int64_t r = std::min<int64_t>(int64_t{src.right} + at.x, right);
  const int64_t b = std::min<int64_t>(int64_t{src.bottom} + at.y, bottom);
  if (r < l || b < t) return;
  const auto width = static_cast<size_t>(r - l + 1);
  const int64_t rows = b - t + 1;
  uint32_t* to = &At(static_cast<int32_t>(l), static_cast<int32_t>(t));
  const uint32_t* from = &src.At(static_cast<int32_t>(l - at.x), static_cast<int32_t>(t - at.y));
  // When source and target share memory, copying away from the source's side never
  // reads a word that has already been overwritten.
  const bool backwards = reinterpret_cast<uintptr_t>(from) < reinterpret_cast<uintptr_t>(to);
  const ptrdiff_t toStep = backwards ? -ptrdiff_t{stride} : stride;
  const ptrdiff_t fromStep = backwards ? -ptrdiff_t{src.stride} : src.stride;
  // Start at the last row and walk up; the keyed loop below likewise runs right to left.
  if (backwards) {
    to += (rows - 1) * ptrdiff_t{stride};
    from += (rows - 1) * ptrdiff_t{src.stride};
  }
  for (int64_t y = 0;; ++y) {
    // Without a key whole rows move, and memmove copes with overlap inside a row. With a key, the
    // comparison takes in all 32 bits, flag byte included.
    if (key == 0xFFFFFFFFu) {
      std::memmove(to, from, width * sizeof(uint32_t));
    } else if (backwards) {
      for (size_t i = width; i-- > 0;)
        if (from[i] != key) to[i] = from[i];
    } else {
      for (size_t i = 0; i < width; ++i)
        if (from[i] != key) to[i] = from[i];
    }
    if (y == rows - 1) break;
    to += toStep;
    from += fromStep;
  }
}

// Exchanges the pixels at coordinates both buffers have; nothing is shifted to align them. The two
// must not share memory there, as swap_ranges needs separate ranges.
void Buffer::Swap(Buffer& other) {
  const Rect part = Intersection(Bounds(), other.Bounds());
  if (pixels == nullptr || other.pixels == nullptr || part.Empty()) return;
  const auto width = static_cast<size_t>(int64_t{part.right} - part.left + 1);
  for (int32_t y = part.top;; ++y) {
    uint32_t* a = &At(part.left, y);
    uint32_t* b = &other.At(part.left, y);
    std::swap_ranges(a, a + width, b);
    if (y == part.bottom) break;
  }
}

namespace {

// Calls f(row, width, rowIndex) for every row of b.
template <class F>
void ForEachRow(const Buffer& b, F f) {
  if (b.pixels == nullptr) return;
  const auto width = static_cast<size_t>(b.Width());
  // The index passed on counts from 0 whatever top is.
  for (int32_t y = 0; y < b.Height(); ++y) f(b.Row(b.top + y), width, y);
}

}  // namespace

void Buffer::ChColor(uint32_t from, uint32_t to) {
  ForEachRow(*this, [&](uint32_t* row, size_t width, int32_t) {
    std::replace(row, row + width, from, to);
  });
}

void Buffer::XChColor(uint32_t a, uint32_t b) {
  ForEachRow(*this, [&](uint32_t* row, size_t width, int32_t) {
    for (size_t i = 0; i < width; ++i) {
      // Both tests are made in one pass with else, so a pixel just changed from a to b is not
      // changed back.
      if (row[i] == a)
        row[i] = b;
      else if (row[i] == b)
        row[i] = a;
    }
  });
}

// Stops at the first pixel that has at least one of the mask bits; a mask of 0 gives false.
bool Buffer::CheckMask(uint32_t mask) {
  if (pixels == nullptr) return false;
  for (int32_t y = top; y <= bottom; ++y) {
    const uint32_t* row = Row(y);
    for (int32_t i = 0; i < Width(); ++i)
      if (row[i] & mask) return true;
  }
  return false;
}

void Buffer::Bool(int op, uint32_t value) {
  auto apply = [this](auto f) {
    ForEachRow(*this, [&](uint32_t* row, size_t width, int32_t) {
      for (size_t i = 0; i < width; ++i) row[i] = f(row[i]);
    });
  };
  switch (op) {
    case 1:
      apply([value](uint32_t p) { return p & value; });
      break;
    case 2:
      apply([value](uint32_t p) { return p | value; });
      break;
    case 3:
      apply([value](uint32_t p) { return p ^ value; });
      break;
    case 4: {
      // value is a signed count: positive shifts left, negative shifts right (logical),
      // both modulo 32.
      if (static_cast<int32_t>(value) > 0) {
        // Shifting a 32-bit value by 32 or more is undefined, hence the reduction: 33 shifts by 1
        // and 32 leaves pixels as they are.
        const uint32_t n = value & 31;
        apply([n](uint32_t p) { return p << n; });
      } else if (static_cast<int32_t>(value) < 0) {
        // Negating as unsigned also works for the most negative count. A value of -40 gives 40 &
        // 31, a right shift by 8.
        const uint32_t n = (0u - value) & 31;
        apply([n](uint32_t p) { return p >> n; });
      }
      break;
    }
    default:
      break;
  }
}

void Buffer::VClr(int v) {
  // Only the low four bits of v count, and they land in the top four bits of the flag byte: 3
  // gives 0x30000000, 17 gives 0x10000000.
  const uint32_t flags = (static_cast<uint32_t>(v) * 16u & 0xFFu) << 24;
  ForEachRow(*this, [&](uint32_t* row, size_t width, int32_t r) {
    const uint32_t green = static_cast<uint32_t>(r) & 0xFFu;
    const uint32_t redBase = static_cast<uint32_t>(r) >> 8;
    for (size_t c = 0; c < width; ++c) {
      // The old low byte, halved, is all that survives of the pixel; the rest is built from its
      // position. At row 300, column 5, with low byte 0x80, green is 0x2C, red 5 + 1 = 6 and blue
      // 0x40, giving 0x062C40 below the flags.
      const uint32_t blue = (row[c] & 0xFFu) >> 1;
      const uint32_t red = (static_cast<uint32_t>(c) + redBase) & 0xFFu;
      row[c] = flags | red << 16 | green << 8 | blue;
    }
  });
}

}  // namespace rasterkit
