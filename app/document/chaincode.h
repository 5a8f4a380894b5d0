// The selection outline's chain code: contours of unit steps along pixel edges, stored as
// runs of steps in one direction; written, read back run by run, and rescaled.
//
// Layout: per contour int32 x, int32 y (little-endian, the start corner), then run bytes:
// bits 4-6 the direction (0 up, 2 right, 4 down, 6 left; 1 ends the contour, byte 0x10),
// bit 7 clear: length = bits 0-3 + 1; bit 7 set: a second byte follows and length =
// (bits 0-3 << 8 | second byte) + 16. After the last contour int32 -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterkit/geometry.h"

using ChainCode = std::vector<uint8_t>;

inline constexpr int kChainUp = 0, kChainRight = 2, kChainDown = 4, kChainLeft = 6;
inline constexpr int kChainEnd = 1;           // direction value that ends a contour
inline constexpr int64_t kLongestRun = 4111;  // one two-byte run

// Appends contours to a chain code; consecutive steps in one direction become one run.
class OutlineCursor {
 public:
  explicit OutlineCursor(ChainCode& code) : code_(code) {}

  void BeginContour(rasterkit::Pair<int32_t> start);
  // count unit steps in direction (0, 2, 4, 6); 0 steps write nothing.
  void Steps(int direction, int64_t count);
  void EndContour();
  // Writes the terminator after the last complete contour, dropping an unfinished one.
  void Finish();
  // Where the contour being written (or the last one) starts.
  size_t ContourStart() const { return contourStart_; }

  int32_t RunDirection = -1;  // the run being accumulated
  int64_t RunCount = 0;

 private:
  void Flush();
  void PutInt32(int32_t value);
  ChainCode& code_;
  size_t contourStart_ = 0;
  bool inContour_ = false;
};

// One unit step in direction (0, 2, 4, 6), or the end of the contour (1).
void EmitOutlineRun(OutlineCursor& cursor, int direction);

struct ChainRun {
  int direction;
  int64_t length;
};

// Reads contours from offset on; stops at the terminator or where the bytes end.
class ChainReader {
 public:
  explicit ChainReader(const ChainCode& code, size_t offset = 0) : code_(code), pos_(offset) {}
  // The next contour's start corner; false at the terminator.
  bool NextContour(rasterkit::Pair<int32_t>& start);
  // The next run of the current contour; false at its end byte.
  bool NextRun(ChainRun& run);

 private:
  const ChainCode& code_;
  size_t pos_;
};

// The chain code scaled by numerator / denominator. Start corners are truncated; runs
// carry their remainders exactly from run to run, so every contour still closes.
ChainCode RescaleChainCode(const ChainCode& code, int32_t numerator, int32_t denominator);
