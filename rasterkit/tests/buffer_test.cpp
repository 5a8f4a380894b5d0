/*
 * Checks pixel ownership, views, drawing, copying and recolouring by comparing buffer contents
 * before and after a call. The allocation tests replace the shared Buffer::block_allocator with a
 * recording one, so that a release can be matched to the exact block handed out. Drawing tests
 * paint through a view set inside a larger buffer, where a stray write shows up as a changed
 * pixel. Line and line-copy tests take their expected pixels from a plain stepping model, clipped
 * afterwards. Snapshots and the model use 64-bit coordinates, so differences and offsets of int
 * values cannot overflow.
 */
#include "rasterkit/buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace rasterkit {

namespace {

using Point = std::pair<int64_t, int64_t>;

// Hands out blocks at a chosen address modulo 8 and records what is released.
struct TrackingAllocator {
  static inline bool misalign = false;
  static inline std::map<uint32_t*, uint32_t*> live;  // handed-out block -> real allocation
  static inline std::vector<uint32_t*> released;

  static uint32_t* Allocate(size_t words) {
    // The spare words keep the block inside the allocation when it is shifted by one word below.
    auto* real = new uint32_t[words + 2];
    uint32_t* block = real;
    const bool atFour = reinterpret_cast<uintptr_t>(real) % 8 == 4;
    // A uint32_t array starts at 0 or 4 modulo 8, so moving up by one word switches between the
    // two. With real at a multiple of 8 and misalign set, the caller gets real + 1.
    if (atFour != misalign) block = real + 1;
    live[block] = real;
    return block;
  }
  static void Release(uint32_t* block) {
    released.push_back(block);
    auto it = live.find(block);
    // ASSERT_NE returns from this function on failure, so an unknown pointer does not reach the
    // delete below.
    ASSERT_NE(it, live.end()) << "released a block that was never handed out";
    // The memory must be freed through the address that new returned, which may be one word before
    // the block.
    delete[] it->second;
    live.erase(it);
  }
};

class BufferAllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The allocator is shared by all buffers, so it is saved here and put back in TearDown for the
    // tests that follow.
    saved_ = Buffer::block_allocator;
    Buffer::block_allocator = {TrackingAllocator::Allocate, TrackingAllocator::Release};
    TrackingAllocator::released.clear();
    TrackingAllocator::misalign = false;
  }
  void TearDown() override {
    // Buffers local to a test body are destroyed before TearDown runs, so a block still listed
    // here was not released by its owner.
    EXPECT_TRUE(TrackingAllocator::live.empty()) << "leaked pixel blocks";
    Buffer::block_allocator = saved_;
  }
  Buffer::BlockAllocator saved_{};
};

void ExpectEmpty(const Buffer& b) {
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(b.stride, 0);
  // Right and bottom are inclusive, so -1 next to a left and top of 0 means zero width and height.
  EXPECT_EQ(b.Bounds(), Rect(0, 0, -1, -1));
  EXPECT_EQ(b.ownership, 0);
}

// Fills every pixel with a word unique to its position.
void Pattern(Buffer& b, uint32_t salt = 0) {
  // The row goes into bits 12 and up and the column below, so row 3, column 5 gives 0x3005. This
  // stays unique while the width is at most 4096. Different salts keep the pixels of two buffers
  // apart.
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x)
      b.At(x, y) = salt ^ (uint32_t(y - b.top) << 12 | uint32_t(x - b.left));
}

// All pixels of a buffer by coordinates.
std::map<Point, uint32_t> Snapshot(const Buffer& b) {
  std::map<Point, uint32_t> m;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) m[{x, y}] = b.At(x, y);
  return m;
}

// The pixels of the line a-b exactly as the stepping rule defines them, unclipped.
std::vector<Point> ReferenceLine(Pair<int> a, Pair<int> b) {
  std::vector<Point> pts;
  // The difference of two ints can need 33 bits with sign, so it is taken in 64.
  int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  // On a tie x counts as the major axis.
  bool xMajor = adx >= ady;
  int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  // frac is minor / major as a 32-bit fraction, and a carry out of acc moves one step along the
  // minor axis. Starting acc at one half rounds to the nearest row: from (0, 0) to (4, 1) frac is
  // 0x40000000, the carry comes after the second pixel, and the rows are 0, 0, 1, 1, 1.
  uint32_t frac = major == 0 ? 0 : uint32_t((uint64_t(minor) << 32) / uint64_t(major));
  uint32_t acc = 0x80000000u;
  // A slope of 1 would need 2^32, which does not fit in frac. With 0xFFFFFFFF instead, acc drops
  // by one per step and still carries until it reaches 0; starting near the top makes that last
  // for 2^32 - 2 steps.
  if (major == minor && major != 0) frac = 0xFFFFFFFFu, acc = 0xFFFFFFFEu;
  int64_t x = a.x, y = a.y;
  // The loop includes k == major, so both ends are drawn, and a line with equal ends gives one
  // pixel.
  for (int64_t k = 0; k <= major; ++k) {
    pts.push_back({x, y});
    uint64_t sum = uint64_t{acc} + frac;
    acc = uint32_t(sum);
    bool carry = sum >> 32;
    if (xMajor) {
      x += sx;
      if (carry) y += sy;
    } else {
      y += sy;
      if (carry) x += sx;
    }
  }
  return pts;
}

bool Inside(const Buffer& b, Point p) {
  return p.first >= b.left && p.first <= b.right && p.second >= b.top && p.second <= b.bottom;
}

TEST_F(BufferAllocTest, SizesBelowOneLeaveTheBufferEmptyAndReleaseTheOldBlock) {
  for (Pair<int> size :
       {Pair<int>(0, 5), Pair<int>(5, -1), Pair<int>(0, 0), Pair<int>(INT_MIN, 3)}) {
    Buffer b;
    // The first Alloc gives the buffer a block, so the failing size has something to release.
    b.Alloc(Pair<int>(4, 4));
    uint32_t* block = b.pixels;
    b.Alloc(size);
    ExpectEmpty(b);
    ASSERT_FALSE(TrackingAllocator::released.empty());
    EXPECT_EQ(TrackingAllocator::released.back(), block);
  }
}

TEST_F(BufferAllocTest, SizesBeyondTheImageLimitRaiseOutOfMemoryAndLeaveTheBufferEmpty) {
  const Pair<int> sizes[] = {
      {65536, 1}, {1, 65536}, {65535, 65535}, {INT_MAX, INT_MAX}, {16385, 16384}};
  for (Pair<int> size : sizes) {
    Buffer b;
    b.Alloc(Pair<int>(2, 2));
    // The old 2 x 2 block must be given back even though Alloc throws; otherwise TearDown reports
    // it as leaked.
    EXPECT_THROW(b.Alloc(size), std::bad_alloc) << size.x << "x" << size.y;
    ExpectEmpty(b);
  }
  Buffer ok;
  ok.Alloc(Pair<int>(1, 65535));  // a long thin image is allowed
  EXPECT_EQ(ok.Height(), 65535);
}

TEST_F(BufferAllocTest, OwnedBlockStartsOnAnEightByteBoundary) {
  for (bool misalign : {false, true}) {
    TrackingAllocator::misalign = misalign;
    Buffer b;
    b.Alloc(Pair<int>(7, 3));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.pixels) % 8, 0u);
    // Ownership -1 means that the owned block starts one word before pixels, and 0 that it starts
    // at pixels itself. A buffer with ownership 1 is a view.
    EXPECT_EQ(b.ownership, misalign ? -1 : 0);
    EXPECT_EQ(b.Bounds(), Rect(0, 0, 6, 2));
    EXPECT_EQ(b.stride, 7);
    // The block address has to be worked out before Free, which clears pixels and ownership.
    uint32_t* block = misalign ? b.pixels - 1 : b.pixels;
    b.Free();
    ExpectEmpty(b);
    ASSERT_EQ(TrackingAllocator::released.size(), 1u);
    EXPECT_EQ(TrackingAllocator::released[0], block);
    TrackingAllocator::released.clear();
  }
}

TEST_F(BufferAllocTest, AssignmentMovesOwnershipAndLeavesTheSourceAView) {
  for (bool misalign : {false, true}) {
    TrackingAllocator::misalign = misalign;
    TrackingAllocator::released.clear();
    Buffer a;
    a.Alloc(Pair<int>(5, 4));
    Pattern(a);
    // The value is saved now because the assignment below turns a into a view with ownership 1.
    const int own = a.ownership;
    uint32_t* px = a.pixels;
    {
      Buffer b;
      b = a;
      EXPECT_EQ(b.ownership, own);
      EXPECT_EQ(a.ownership, 1);
      EXPECT_EQ(a.pixels, px);  // a still shows the same pixels
      EXPECT_EQ(a.At(4, 3), b.At(4, 3));
      // Freeing a view must not release the block, which b still owns.
      a.Free();
      EXPECT_TRUE(TrackingAllocator::released.empty());
      Buffer c(b);  // the copy constructor moves ownership as well
      EXPECT_EQ(c.ownership, own);
      EXPECT_EQ(b.ownership, 1);
    }
    // Of the three buffers only c owned the block at the end of the scope, so it is released
    // exactly once.
    ASSERT_EQ(TrackingAllocator::released.size(), 1u);
    EXPECT_EQ(TrackingAllocator::released[0], misalign ? px - 1 : px);
  }
}

TEST_F(BufferAllocTest, SelfAssignmentKeepsThePixels) {
  Buffer a;
  a.Alloc(Pair<int>(3, 3));
  Pattern(a);
  auto before = Snapshot(a);
  Buffer& alias = a;
  // Treating this like a normal assignment would make a a view of its own block, leaving nobody to
  // release it.
  a = alias;
  EXPECT_EQ(a.ownership, 0);
  EXPECT_EQ(Snapshot(a), before);
  EXPECT_TRUE(TrackingAllocator::released.empty());
}

TEST_F(BufferAllocTest, AssigningAViewOfItsOwnBlockKeepsTheViewedPixels) {
  Buffer a;
  a.Alloc(Pair<int>(8, 6));
  Pattern(a);
  Buffer view(a, Rect(2, 1, 5, 3), false);
  auto expected = Snapshot(view);
  // The source lies in the block that a itself owns, so the viewed pixels must be saved before
  // that block is released.
  a = view;
  EXPECT_NE(a.ownership, 1);
  EXPECT_EQ(a.Bounds(), Rect(0, 0, 3, 2));
  EXPECT_EQ(Snapshot(a), expected);
  EXPECT_EQ(view.ownership, 1);
  EXPECT_EQ(view.pixels, a.pixels);  // the view now shows the kept pixels
  // The one release is that of the old 8 x 6 block.
  EXPECT_EQ(TrackingAllocator::released.size(), 1u);

  // The same through Alloc with itself as the source.
  Buffer b;
  b.Alloc(Pair<int>(8, 6));
  Pattern(b);
  Buffer expectView(b, Rect(3, 2, 7, 5), true);
  // The expected pixels are copied out before Alloc changes the block that expectView points into.
  expected = Snapshot(expectView);
  b.Alloc(b, Rect(3, 2, 7, 5), true);
  EXPECT_NE(b.ownership, 1);
  EXPECT_EQ(Snapshot(b), expected);
}

TEST(Buffer, ViewsRebaseOrKeepCoordinates) {
  Buffer src;
  src.Alloc(Pair<int>(15, 15));
  Pattern(src);
  struct Case {
    Rect r;
    bool keep;
    Rect expect;
    Pair<int> sourceOfFirst;  // source pixel at the view's (left, top)
  };
  // Without keepCoords the rectangle's own corner becomes (0, 0). For {-5, 3, 6, 40} source column
  // 0 therefore gets number 5 and the seven visible columns run 5..11. From -2147483647 the right
  // edge would pass INT_MAX, and the expected view is numbered from 0 on both axes instead.
  const Case cases[] = {
      {{10, 10, 19, 19}, false, {0, 0, 4, 4}, {10, 10}},
      {{10, 10, 19, 19}, true, {10, 10, 14, 14}, {10, 10}},
      {{-5, 3, 6, 40}, false, {5, 0, 11, 11}, {0, 3}},
      {{-2147483647, 3, 6, 40}, false, {0, 0, 6, 11}, {0, 3}},
      {{-2147483647, -9, 100, 2}, false, {0, 0, 14, 2}, {0, 0}},
  };
  for (const Case& c : cases) {
    Buffer v(src, c.r, c.keep);
    EXPECT_EQ(v.ownership, 1);
    EXPECT_EQ(v.stride, 15);
    EXPECT_EQ(v.Bounds(), c.expect);
    // Comparing addresses shows that the view shares the source's memory, with the first visible
    // pixel at its corner.
    EXPECT_EQ(v.pixels, &src.At(c.sourceOfFirst.x, c.sourceOfFirst.y));
  }
  // Misses, and re-based rectangles that cannot be represented, give empty views.
  for (Rect r :
       {Rect(15, 0, 20, 5), Rect(3, 3, 2, 8), Rect(-10, -10, -1, -1), Rect(INT_MIN, 0, 5, 5)}) {
    Buffer v(src, r, false);
    ExpectEmpty(v);
  }
  Buffer none;
  Buffer v(none, Rect(0, 0, 5, 5), true);
  ExpectEmpty(v);
}

TEST(Buffer, ViewOnCallerMemory) {
  uint32_t memory[40] = {};
  Buffer b;
  b.Alloc(Pair<int>(4, 3), memory, 10);
  EXPECT_EQ(b.ownership, 1);
  EXPECT_EQ(b.stride, 10);
  // With a stride of 10, pixel (2, 1) is word 1 * 10 + 2. A stride of 0 below stands for the
  // width.
  EXPECT_EQ(&b.At(2, 1), memory + 12);
  b.Alloc(Pair<int>(4, 3), memory, 0);
  EXPECT_EQ(b.stride, 4);
  b.Alloc(Pair<int>(4, 3), nullptr, 0);
  ExpectEmpty(b);
  b.Alloc(Pair<int>(0, 3), memory, 0);
  ExpectEmpty(b);
}

// A view with keepCoords on a larger buffer, so that writes outside it show up as damage.
struct Framed {
  // outer is declared first and so destroyed last, which keeps its pixels alive as long as the
  // view inner.
  Buffer outer;
  Buffer inner;
  Framed() {
    outer.Alloc(Pair<int>(20, 16));
    Pattern(outer);
    inner.Alloc(outer, Rect(4, 3, 13, 10), true);
  }
  // Checks that exactly the pixels in `changed` differ from `before`, with new values
  // given by change(old).
  template <class F>
  void Expect(const std::map<Point, uint32_t>& before, const std::set<Point>& changed,
              F change) const {
    for (const auto& [p, old] : before) {
      // Clipping happens here, so callers may pass a whole unclipped shape in changed.
      bool hit = changed.count(p) && Inside(inner, p);
      EXPECT_EQ(outer.At(int(p.first), int(p.second)), hit ? change(old) : old)
          << p.first << "," << p.second;
    }
  }
};

std::set<Point> RectPixels(int64_t l, int64_t t, int64_t r, int64_t b) {
  std::set<Point> s;
  for (int64_t y = t; y <= b; ++y)
    for (int64_t x = l; x <= r; ++x) s.insert({x, y});
  return s;
}

TEST(Buffer, DrawingClipsAndHonoursXorColours) {
  // A colour with the top bit set is XORed into the old pixel, and that bit itself is not applied:
  // 0x80F0F0F0 changes pixels by 0x00F0F0F0.
  const uint32_t kStore = 0x00ABCDEF, kXor = 0x80F0F0F0;
  auto storeFn = [](uint32_t) { return kStore; };
  auto xorFn = [](uint32_t old) { return old ^ 0x00F0F0F0u; };
  struct Shape {
    const char* name;
    std::function<void(Buffer&, uint32_t)> draw;
    std::set<Point> pixels;
  };
  const std::vector<Shape> shapes = {
      {"pixel inside",
       [](Buffer& b, uint32_t c) {
         b.PutPixel({4, 3}, c);
       },
       {{4, 3}}},
      {"pixel outside",
       [](Buffer& b, uint32_t c) {
         b.PutPixel({3, 3}, c);
       },
       {}},
      {"vline clipped", [](Buffer& b, uint32_t c) { b.VLine(6, -100, 100, c); },
       RectPixels(6, 3, 6, 10)},
      {"vline reversed ends", [](Buffer& b, uint32_t c) { b.VLine(6, 8, 5, c); }, {}},
      {"vline outside", [](Buffer& b, uint32_t c) { b.VLine(14, 3, 10, c); }, {}},
      {"box clipped",
       [](Buffer& b, uint32_t c) {
         b.Box({0, 9, 100, 100}, c);
       },
       RectPixels(4, 9, 13, 10)},
      {"box extreme",
       [](Buffer& b, uint32_t c) {
         // The width of this box does not fit in an int, so clipping has to come before any size
         // is computed.
         b.Box({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, c);
       },
       RectPixels(4, 3, 13, 10)},
      {"rectangle",
       [](Buffer& b, uint32_t c) {
         b.Rectangle({5, 4, 9, 8}, c);
       },
       [] {
         auto s = RectPixels(5, 4, 9, 8);
         // Removing the interior leaves the one-pixel frame.
         for (auto p : RectPixels(6, 5, 8, 7)) s.erase(p);
         return s;
       }()},
      {"rectangle clipped",
       [](Buffer& b, uint32_t c) {
         // The left, top and bottom edges fall outside the view, so just the right edge at column
         // 8 is left, clipped to rows 3..10.
         b.Rectangle({0, 0, 8, 100}, c);
       },
       RectPixels(8, 3, 8, 10)},
      {"rectangle one row",
       [](Buffer& b, uint32_t c) {
         // Top and bottom edge are the same row here. Drawing it twice would go unnoticed when
         // storing, but would cancel itself under XOR.
         b.Rectangle({5, 4, 9, 4}, c);
       },
       RectPixels(5, 4, 9, 4)},
      {"rectangle two rows",
       [](Buffer& b, uint32_t c) {
         b.Rectangle({5, 4, 9, 5}, c);
       },
       RectPixels(5, 4, 9, 5)},
      {"rectangle one column",
       [](Buffer& b, uint32_t c) {
         b.Rectangle({5, 4, 5, 8}, c);
       },
       RectPixels(5, 4, 5, 8)},
      {"rectangle empty",
       [](Buffer& b, uint32_t c) {
         b.Rectangle({5, 4, 4, 8}, c);
       },
       {}},
      {"line both ends left",
       [](Buffer& b, uint32_t c) {
         // Both ends lie left of column 4, where the view begins.
         b.Line({-5, 0}, {3, 20}, c);
       },
       {}},
      {"line diagonal",
       [](Buffer& b, uint32_t c) {
         b.Line({4, 3}, {7, 6}, c);
       },
       {{4, 3}, {5, 4}, {6, 5}, {7, 6}}},
      {"line horizontal",
       [](Buffer& b, uint32_t c) {
         b.Line({20, 5}, {-20, 5}, c);
       },
       RectPixels(4, 5, 13, 5)},
      {"line vertical",
       [](Buffer& b, uint32_t c) {
         b.Line({7, 20}, {7, -20}, c);
       },
       RectPixels(7, 3, 7, 10)},
  };
  for (const Shape& s : shapes) {
    for (uint32_t colour : {kStore, kXor}) {
      SCOPED_TRACE(s.name);
      Framed f;
      auto before = Snapshot(f.outer);
      s.draw(f.inner, colour);
      if (colour == kStore)
        f.Expect(before, s.pixels, storeFn);
      else
        f.Expect(before, s.pixels, xorFn);
      s.draw(f.inner, colour);
      if (colour == kXor) {
        EXPECT_EQ(Snapshot(f.outer), before);  // XOR twice restores
      }
    }
  }
}

TEST(Buffer, LinesMatchTheReferenceAndClipExactly) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 400; ++i) {
    // Mostly short lines around the buffer, some long ones.
    int range = i % 10 == 0 ? 5000 : 40;
    std::uniform_int_distribution<int> d(-range, range);
    Pair<int> a(d(rng), d(rng)), b(d(rng), d(rng));
    Framed f;
    auto before = Snapshot(f.outer);
    // XOR also exposes a pixel drawn twice, since it would return to its old value.
    f.inner.Line(a, b, 0x80FFFFFFu);
    auto pts = ReferenceLine(a, b);
    std::set<Point> expected(pts.begin(), pts.end());
    SCOPED_TRACE(testing::Message() << a.x << "," << a.y << " - " << b.x << "," << b.y);
    f.Expect(before, expected, [](uint32_t old) { return old ^ 0x00FFFFFFu; });
    // The same line into the whole buffer agrees with the sub-view on the overlap.
    Framed g;
    // Clipping to the larger buffer must select the same line pixels, so the stepping may not
    // depend on where the line enters the clip area.
    g.outer.Line(a, b, 0x00123456u);
    for (const auto& p : expected) {
      if (Inside(g.outer, p)) {
        EXPECT_EQ(g.outer.At(int(p.first), int(p.second)), 0x00123456u);
      }
    }
  }
}

TEST(Buffer, LinesWithExtremeEndsKeepTheirPixels) {
  Buffer b;
  b.Alloc(Pair<int>(11, 11));
  Buffer v(b, Rect(0, 0, 10, 10), false);
  // Renumbering the view leaves its memory alone: (-5, -5) is now the first pixel, and zero falls
  // in the middle.
  v.left = v.top = -5, v.right = v.bottom = 5;  // coordinates -5..5
  auto run = [&](Pair<int> p, Pair<int> q, auto expect) {
    v.Box(v.Bounds(), 0);
    v.Line(p, q, 1);
    for (int y = -5; y <= 5; ++y)
      for (int x = -5; x <= 5; ++x) EXPECT_EQ(v.At(x, y), expect(x, y) ? 1u : 0u) << x << "," << y;
  };
  // Major delta 2^32 - 1, one minor step, which happens exactly at x == 0.
  run({INT_MIN, 0}, {INT_MAX, 1}, [](int x, int y) { return y == (x < 0 ? 0 : 1); });
  // The fraction here is 1, so the carry from one half takes 2^31 steps. Going down from INT_MAX
  // that ends at x = -1, which gives the same pixels as the forward line.
  run({INT_MAX, 1}, {INT_MIN, 0}, [](int x, int y) { return y == (x < 0 ? 0 : 1); });
  // The major delta is 2^32 - 2, exactly the number of carries that the diagonal start value in
  // ReferenceLine provides.
  run({INT_MIN + 1, INT_MIN + 1}, {INT_MAX, INT_MAX}, [](int x, int y) { return x == y; });
  run({INT_MAX, INT_MIN + 1}, {INT_MIN + 1, INT_MAX}, [](int x, int y) { return x == -y; });
  run({0, INT_MIN}, {1, INT_MAX}, [](int x, int y) { return x == (y < 0 ? 0 : 1); });
}

TEST(Buffer, CopyWithinOneBufferInEveryDirection) {
  const Pair<int> shifts[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-2, -3}, {2, -1}, {-3, 1}};
  for (Pair<int> at : shifts) {
    for (bool viaView : {false, true}) {
      Buffer b;
      b.Alloc(Pair<int>(9, 7));
      Pattern(b);
      auto before = Snapshot(b);
      if (viaView) {
        // Overlap cannot be found by comparing buffer objects here, because v and b differ but
        // share their pixels.
        Buffer v(b, b.Bounds(), true);  // a second buffer on the same memory
        b.Copy(v, at, 0xFFFFFFFFu);
      } else {
        // Source and target overlap, so the order of copying matters: shifting by (1, 0) from left
        // to right would spread the first pixel over the whole row.
        b.Copy(b, at, 0xFFFFFFFFu);
      }
      for (const auto& [p, old] : before) {
        // A pixel receives what was at its position minus the shift; where that lies outside the
        // buffer, it keeps its old value.
        Point from{p.first - at.x, p.second - at.y};
        uint32_t want = before.count(from) ? before[from] : old;
        EXPECT_EQ(b.At(int(p.first), int(p.second)), want) << at.x << "," << at.y;
      }
    }
  }
}

TEST(Buffer, CopySkipsTheKeyColour) {
  for (uint32_t key : {0x00FF00FFu, 0xFFFFFFFFu}) {
    Buffer src, dst;
    src.Alloc(Pair<int>(4, 4));
    dst.Alloc(Pair<int>(6, 6));
    Pattern(src, 0x00110000);
    src.At(1, 1) = src.At(2, 3) = 0x00FF00FF;
    // This pixel must be copied in both rounds, even when the key argument is the same word.
    src.At(0, 0) = 0xFFFFFFFF;
    Pattern(dst, 0x00220000);
    auto before = Snapshot(dst);
    dst.Copy(src, {3, 3}, key);  // only the top-left 3 x 3 of src lands
    for (const auto& [p, old] : before) {
      Point from{p.first - 3, p.second - 3};
      uint32_t want = old;
      if (Inside(src, from)) {
        uint32_t w = src.At(int(from.first), int(from.second));
        if (key == 0xFFFFFFFFu || w != key) want = w;  // 0xFFFFFFFF means no key
      }
      EXPECT_EQ(dst.At(int(p.first), int(p.second)), want);
    }
  }
}

TEST(Buffer, CopyLineCopiesTheLinePixels) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> d(-15, 25), s(-6, 6);
  for (int i = 0; i < 300; ++i) {
    Pair<int> a(d(rng), d(rng)), b(d(rng), d(rng)), at(s(rng), s(rng));
    // Multiples of 7 give horizontal lines and multiples of 11 vertical ones; a multiple of both
    // gives a single point.
    if (i % 7 == 0) b.y = a.y;
    if (i % 11 == 0) b.x = a.x;
    Buffer src, dst;
    src.Alloc(Pair<int>(12, 10));
    Pattern(src, 0x00330000);
    dst.Alloc(Pair<int>(14, 9));
    Pattern(dst, 0x00440000);
    auto before = Snapshot(dst);
    dst.CopyLine(src, at, a, b);
    std::map<Point, uint32_t> expected = before;
    for (const Point& p : ReferenceLine(a, b)) {
      Point to{p.first + at.x, p.second + at.y};
      // The line is in source coordinates and at moves it into dst. A pixel is copied only if it
      // is inside src before the move and inside dst after it.
      if (Inside(src, p) && Inside(dst, to)) expected[to] = src.At(int(p.first), int(p.second));
    }
    EXPECT_EQ(Snapshot(dst), expected)
        << a.x << "," << a.y << " - " << b.x << "," << b.y << " at " << at.x << "," << at.y;
  }
}

TEST(Buffer, SwapExchangesTheOverlap) {
  Buffer a, b;
  a.Alloc(Pair<int>(5, 5));
  b.Alloc(Pair<int>(3, 8));
  Pattern(a, 0x00100000);
  Pattern(b, 0x00200000);
  // Both snapshots are taken before the swap, because afterwards each buffer holds the other's
  // pixels in the 3 x 5 overlap.
  auto sa = Snapshot(a), sb = Snapshot(b);
  a.Swap(b);
  for (const auto& [p, v] : sa)
    EXPECT_EQ(a.At(int(p.first), int(p.second)), Inside(b, p) ? sb[p] : v);
  for (const auto& [p, v] : sb)
    EXPECT_EQ(b.At(int(p.first), int(p.second)), Inside(a, p) ? sa[p] : v);
}

TEST(Buffer, Recolouring) {
  uint32_t px[6] = {1, 2, 3, 1, 0x80000001u, 2};
  Buffer b;
  b.Alloc(Pair<int>(3, 2), px, 0);
  b.ChColor(1, 7);
  // 0x80000001 stays because the comparison uses all 32 bits.
  EXPECT_EQ(std::vector<uint32_t>(px, px + 6), (std::vector<uint32_t>{7, 2, 3, 7, 0x80000001u, 2}));
  // The two colours trade places in one call. Two ChColor calls in a row would merge them, as the
  // second would also change the pixels just recoloured.
  b.XChColor(7, 2);
  EXPECT_EQ(std::vector<uint32_t>(px, px + 6), (std::vector<uint32_t>{2, 7, 3, 2, 0x80000001u, 7}));
  EXPECT_TRUE(b.CheckMask(0x80000000u));
  // The pixels use bits 0..2 and bit 31, none of which is in this mask.
  EXPECT_FALSE(b.CheckMask(0x7FFFFFF0u));
  Buffer empty;
  EXPECT_FALSE(empty.CheckMask(0xFFFFFFFFu));
}

TEST(Buffer, BoolOperations) {
  // The top bit is set so that an arithmetic right shift would differ: p >> 31 must be 1, not all
  // ones.
  const uint32_t p = 0x8123ABCDu;
  struct Case {
    int op;
    uint32_t value, expect;
  };
  // Operations 1, 2 and 3 are AND, OR and XOR. Operation 4 shifts by a signed count modulo 32,
  // left when positive and right when negative, so 33 shifts left by 1 and 0x80000001, which is
  // -(2^31 - 1), shifts right by 31. Operations 0 and 5 leave the pixels alone.
  const Case cases[] = {
      {1, 0x00FF00FFu, p & 0x00FF00FFu},
      {2, 0x0F000000u, p | 0x0F000000u},
      {3, 0xFFFFFFFFu, ~p},
      {4, 0, p},
      {4, 8, p << 8},
      {4, uint32_t(-8), p >> 8},
      {4, 32, p},
      {4, 33, p << 1},
      {4, uint32_t(-33), p >> 1},
      {4, 0x80000000u, p},  // INT_MIN: count 0 modulo 32
      {4, 0x80000001u, p >> 31},
      {5, 0xFFFFFFFFu, p},
      {0, 0, p},
  };
  for (const Case& c : cases) {
    uint32_t px[2] = {p, p};
    Buffer b;
    b.Alloc(Pair<int>(1, 2), px, 0);
    b.Bool(c.op, c.value);
    EXPECT_EQ(px[0], c.expect) << c.op << " " << c.value;
    EXPECT_EQ(px[1], c.expect);
  }
}

TEST(Buffer, VClrTestPattern) {
  Buffer b;
  b.Alloc(Pair<int>(300, 600));
  Buffer v(b, Rect(10, 5, 299, 599), true);
  b.Box(b.Bounds(), 0x000000FF);
  v.VClr(0x13);
  // Rows and columns count from the view's corner. The positions cross the wrap at 256 and include
  // the last column, 289, and the last row, 594.
  for (auto [r, c] : {std::pair{0, 0}, {1, 2}, {255, 289}, {256, 289}, {594, 100}}) {
    // The column byte moves on by one for every 256 rows: row 256, column 289 gives (289 + 1) %
    // 256 = 0x22 and a row byte of 0, so the word is 0x3022007F.
    uint32_t want =
        0x30000000u | uint32_t((c + r / 256) % 256) << 16 | uint32_t(r % 256) << 8 | 0x7F;
    EXPECT_EQ(v.At(10 + c, 5 + r), want) << r << "," << c;
  }
  // This pixel is just left of the view and must keep the earlier fill.
  EXPECT_EQ(b.At(9, 5), 0x000000FFu);
}

TEST(Buffer, DefaultsAndConfigAccessors) {
  // The defaults are shared by the whole program, so they are saved here and restored below for
  // later tests.
  const int x = Buffer::GetDefaultX(), y = Buffer::GetDefaultY();
  Buffer::SetDefaultX(640);
  Buffer::SetDefaultY(480);
  EXPECT_EQ(Buffer::default_x, 640);
  EXPECT_EQ(Buffer::GetDefaultY(), 480);
  Buffer::SetDefaultX(x);
  Buffer::SetDefaultY(y);
  // Equal addresses show that the accessor returns the shared object itself and not a copy.
  EXPECT_EQ(&Buffer::GetConfigFile(), &Buffer::config_file);
}

}  // namespace

}  // namespace rasterkit
