// Straight lines: Buffer::Line, Buffer::CopyLine and the exact clipping they share.
#include "buffer_line.h"

#include <algorithm>

#include "buffer_ink.h"
#include "rasterkit/buffer.h"

namespace rasterkit {

namespace {

using Wide = unsigned __int128;

// Minor-axis offset after k major steps: the carries out of acc0 + k * frac.
int64_t MinorOffset(uint32_t acc0, uint32_t frac, int64_t k) {
  // The 32-bit fraction is shifted out, leaving whole minor steps. With acc0 = 0x80000000 and frac
  // = 0x40000000, k = 1 gives 0 and k = 2 gives 1.
  return static_cast<int64_t>((Wide{acc0} + Wide(static_cast<uint64_t>(k)) * frac) >> 32);
}

// The first step k >= 0 at which the minor offset reaches m (frac > 0).
int64_t FirstStepReaching(uint32_t acc0, uint32_t frac, int64_t m) {
  if (m <= 0) return 0;
  // A clip edge can put m near 2^32, so the shifted target needs more than 64 bits.
  const Wide target = Wide(static_cast<uint64_t>(m)) << 32;
  if (target <= acc0) return 0;
  // Rounded up, because a step that falls short of the target has not carried yet. For m = 1, acc0
  // = 0x80000000 and frac = 0x40000000 the result is 2.
  return static_cast<int64_t>((target - acc0 + frac - 1) / frac);
}

// Steps k for which start + sign * offset(k) lies in lo..hi, given as an offset range.
void OffsetRange(int64_t start, int sign, int64_t lo, int64_t hi, int64_t& from, int64_t& to) {
  // For a falling coordinate the edges swap roles: start 10 with lo 2 and hi 7 is inside for
  // offsets 3 to 8.
  from = sign > 0 ? lo - start : start - hi;
  to = sign > 0 ? hi - start : start - lo;
}

}  // namespace

// Works on step numbers counted from a rather than moving the end points. Each axis narrows the
// range first..last, and the accumulator is then computed for first, so slope and rounding stay
// those of the whole line. run is written only when the result is true.
bool ClipLine(Pair<int> a, Pair<int> b, const Rect& clip, LineRun& run) {
  // The difference of two ints can need 33 bits.
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t majorDelta = xMajor ? dx : dy, minorDelta = xMajor ? dy : dx;
  const int64_t major = majorDelta < 0 ? -majorDelta : majorDelta;
  const int64_t minor = minorDelta < 0 ? -minorDelta : minorDelta;
  const int majorSign = majorDelta < 0 ? -1 : 1, minorSign = minorDelta < 0 ? -1 : 1;

  uint32_t frac, acc0;
  if (major == minor) {
    // The quotient would be 2^32, which does not fit in frac. Adding 0xFFFFFFFF instead lowers the
    // accumulator by one and carries for as long as it is not 0, hence the high start value.
    frac = 0xFFFFFFFFu;  // every step diagonal
    acc0 = 0xFFFFFFFEu;
  } else {
    frac =
        static_cast<uint32_t>((static_cast<uint64_t>(minor) << 32) / static_cast<uint64_t>(major));
    // Starting at one half rounds to the nearest pixel, with ties moving away from a. From (0,0)
    // to (4,1), y runs 0, 0, 1, 1, 1; drawn from the other end, the pixel at x = 2 gets y = 0
    // instead.
    acc0 = 0x80000000u;
  }

  const int64_t majorStart = xMajor ? a.x : a.y, minorStart = xMajor ? a.y : a.x;
  const int64_t majorLo = xMajor ? clip.left : clip.top,
                majorHi = xMajor ? clip.right : clip.bottom;
  const int64_t minorLo = xMajor ? clip.top : clip.left,
                minorHi = xMajor ? clip.bottom : clip.right;

  // Steps inside the clip along the major axis are a plain range.
  int64_t first, last;
  OffsetRange(majorStart, majorSign, majorLo, majorHi, first, last);
  first = std::max<int64_t>(first, 0);
  last = std::min(last, major);
  // Along the minor axis the offset grows monotonically with the step.
  int64_t minorFrom, minorTo;
  OffsetRange(minorStart, minorSign, minorLo, minorHi, minorFrom, minorTo);
  // The minor coordinate never turns back, so a line that starts past the far edge stays outside.
  if (minorTo < 0) return false;
  first = std::max(first, FirstStepReaching(acc0, frac, minorFrom));
  // The last usable step is the one before the offset exceeds minorTo.
  last = std::min(last, FirstStepReaching(acc0, frac, minorTo + 1) - 1);
  if (first > last) return false;

  const int64_t majorAt = majorStart + majorSign * first;
  const int64_t minorAt = minorStart + minorSign * MinorOffset(acc0, frac, first);
  run.x = static_cast<int32_t>(xMajor ? majorAt : minorAt);
  run.y = static_cast<int32_t>(xMajor ? minorAt : majorAt);
  run.count = last - first + 1;
  // Truncation to 32 bits drops the carries, which minorAt already contains.
  run.acc = static_cast<uint32_t>(acc0 + static_cast<uint64_t>(first) * frac);
  run.frac = frac;
  run.majorDx = xMajor ? majorSign : 0;
  run.majorDy = xMajor ? 0 : majorSign;
  run.minorDx = xMajor ? 0 : minorSign;
  run.minorDy = xMajor ? minorSign : 0;
  return true;
}

void Buffer::Line(Pair<int> a, Pair<int> b, uint32_t colour) {
  // Lines along an axis must not reach ClipLine: frac would be 0 and FirstStepReaching would
  // divide by it. A single point goes to VLine.
  if (a.x == b.x) {
    VLine(a.x, std::min(a.y, b.y), std::max(a.y, b.y), colour);
    return;
  }
  if (a.y == b.y) {
    Box(Rect(std::min(a.x, b.x), a.y, std::max(a.x, b.x), a.y), colour);
    return;
  }
  LineRun run;
  if (pixels == nullptr || !ClipLine(a, b, Bounds(), run)) return;
  const Ink ink(colour);
  uint32_t* p = &At(run.x, run.y);
  const ptrdiff_t major = run.majorDx + ptrdiff_t{run.majorDy} * stride;
  const ptrdiff_t minor = run.minorDx + ptrdiff_t{run.minorDy} * stride;
  // The major coordinate advances on every step, so no pixel is visited twice; with an XOR ink a
  // second visit would undo the first.
  WalkLine(
      run, [&] { ink.Apply(*p); }, [&](bool carry) { p += carry ? major + minor : major; });
}

void Buffer::CopyLine(Buffer& src, Pair<int> at, Pair<int> a, Pair<int> b) {
  if (a.x == b.x || a.y == b.y) {
    Buffer run(src,
               Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)),
               true);
    Copy(run, at, 0xFFFFFFFFu);
    return;
  }
  if (pixels == nullptr || src.pixels == nullptr) return;
  // Source pixels whose shifted position lies in this buffer.
  const int64_t clipLeft = std::max<int64_t>(src.left, int64_t{left} - at.x);
  const int64_t clipTop = std::max<int64_t>(src.top, int64_t{top} - at.y);
  const int64_t clipRight = std::min<int64_t>(src.right, int64_t{right} - at.x);
  // With rows 0 to 9 in both buffers and at.y = 4, source rows 0 to 5 remain and land on rows 4 to
  // 9.
  const int64_t clipBottom = std::min<int64_t>(src.bottom, int64_t{bottom} - at.y);
  // Past this test all four edges lie within src's own bounds, so the casts below lose nothing.
  if (clipRight < clipLeft || clipBottom < clipTop) return;
  const Rect clip(static_cast<int32_t>(clipLeft), static_cast<int32_t>(clipTop),
                  static_cast<int32_t>(clipRight), static_cast<int32_t>(clipBottom));
  LineRun run;
  if (!ClipLine(a, b, clip, run)) return;
  const uint32_t* from = &src.At(run.x, run.y);
  uint32_t* to =
      &At(static_cast<int32_t>(int64_t{run.x} + at.x), static_cast<int32_t>(int64_t{run.y} + at.y));
  // The two buffers may differ in stride, so the same step needs its own pointer distance in each.
  const ptrdiff_t fromMajor = run.majorDx + ptrdiff_t{run.majorDy} * src.stride;
  const ptrdiff_t fromMinor = run.minorDx + ptrdiff_t{run.minorDy} * src.stride;
  const ptrdiff_t toMajor = run.majorDx + ptrdiff_t{run.majorDy} * stride;
  const ptrdiff_t toMinor = run.minorDx + ptrdiff_t{run.minorDy} * stride;
  WalkLine(
      run, [&] { *to = *from; },
      [&](bool carry) {
        from += carry ? fromMajor + fromMinor : fromMajor;
        to += carry ? toMajor + toMinor : toMajor;
      });
}

}  // namespace rasterkit
