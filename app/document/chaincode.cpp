// Writing, reading and rescaling the selection outline's chain code.
#include "document/chaincode.h"

#include <new>

using rasterkit::Pair;

// Shifts an unsigned copy, so the byte order is the same on any machine and -1 becomes four FF
// bytes.
void OutlineCursor::PutInt32(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) code_.push_back(static_cast<uint8_t>(bits >> shift));
}

void OutlineCursor::BeginContour(Pair<int32_t> start) {
  // Position and flag are set before any byte is written: if growing the code throws halfway,
  // Finish can still cut off the partial start.
  contourStart_ = code_.size();
  inContour_ = true;
  PutInt32(start.x);
  PutInt32(start.y);
}

// Writes the collected run in as few bytes as the format allows. 5000 steps right become AF FF
// (4111 steps) and A3 69 (873 + 16 = 889).
void OutlineCursor::Flush() {
  const auto head = static_cast<uint8_t>(RunDirection << 4);
  while (RunCount > kLongestRun) {
    code_.push_back(head | 0x8F);
    code_.push_back(0xFF);
    RunCount -= kLongestRun;
  }
  if (RunCount > 16) {
    const int64_t rest = RunCount - 16;
    code_.push_back(static_cast<uint8_t>(head | 0x80 | rest >> 8));
    code_.push_back(static_cast<uint8_t>(rest & 0xFF));
  } else if (RunCount > 0) {
    code_.push_back(static_cast<uint8_t>(head | (RunCount - 1)));
  }
  RunCount = 0;
}

void OutlineCursor::Steps(int direction, int64_t count) {
  // An empty run must not touch the direction: right 3, up 0, right 2 stays one run of 5.
  if (count == 0) return;
  // Flush writes with the old direction, so it has to come before the assignment.
  if (direction != RunDirection) Flush();
  RunDirection = direction;
  RunCount += count;
}

void OutlineCursor::EndContour() {
  Flush();
  code_.push_back(0x10);
  // No step has this direction, so the next contour starts a new run.
  RunDirection = kChainEnd;
  inContour_ = false;
}

void OutlineCursor::Finish() {
  // Dropping an unfinished contour frees at least its 8-byte start (once written), room
  // for the terminator without growing the block.
  if (inContour_) code_.resize(contourStart_);
  inContour_ = false;
  RunCount = 0;
  PutInt32(-1);
}

void EmitOutlineRun(OutlineCursor& cursor, int direction) {
  if (direction == kChainEnd)
    cursor.EndContour();
  else
    cursor.Steps(direction, 1);
}

bool ChainReader::NextContour(Pair<int32_t>& start) {
  // The first test keeps the unsigned subtraction from wrapping. A terminator at the very end has
  // only 4 bytes and already stops here.
  if (pos_ > code_.size() || code_.size() - pos_ < 8) return false;
  int32_t v[2];
  for (int32_t& word : v) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t{code_[pos_++]} << (8 * i);
    word = static_cast<int32_t>(bits);
  }
  if (v[0] == -1) return false;
  start = Pair<int32_t>(v[0], v[1]);
  return true;
}

bool ChainReader::NextRun(ChainRun& run) {
  if (pos_ >= code_.size()) return false;
  const uint8_t head = code_[pos_++];
  run.direction = head >> 4 & 7;
  if (run.direction == kChainEnd) return false;
  if ((head & 0x80) == 0) {
    run.length = (head & 0x0F) + 1;
  } else {
    if (pos_ >= code_.size()) return false;
    run.length = ((head & 0x0F) << 8 | code_[pos_++]) + 16;
  }
  return true;
}

ChainCode RescaleChainCode(const ChainCode& code, int32_t numerator, int32_t denominator) {
  ChainCode result;
  OutlineCursor out(result);
  // Avoids dividing by zero.
  if (denominator < 1) denominator = 1;
  try {
    result.reserve(8192);
    ChainReader in(code);
    // The fractional parts still owed, in units of 1 / denominator, signed like the runs
    // that left them. Closed contours bring them back to where they started.
    int64_t h = 0, v = 0;
    Pair<int32_t> start;
    while (in.NextContour(start)) {
      out.BeginContour(
          Pair<int32_t>(static_cast<int32_t>(int64_t{start.x} * numerator / denominator),
                        static_cast<int32_t>(int64_t{start.y} * numerator / denominator)));
      ChainRun run;
      while (in.NextRun(run)) {
        const bool horizontal = run.direction == kChainRight || run.direction == kChainLeft;
        const bool forward = run.direction == kChainRight || run.direction == kChainDown;
        int64_t& carry = horizontal ? h : v;
        // At 3 / 2, a run of 1 right gives carry 3, so 1 step with 1 left over; the next run of 1
        // gives 4, so 2 steps. Together that is the exact 3.
        carry += (forward ? run.length : -run.length) * numerator;
        const int64_t steps = carry / denominator;  // truncates toward zero
        carry -= steps * denominator;
        out.Steps(run.direction, steps < 0 ? -steps : steps);
      }
      out.EndContour();
    }
  } catch (const std::bad_alloc&) {
    // Keep what was scaled as far as the last whole contour.
  }
  out.Finish();
  return result;
}
