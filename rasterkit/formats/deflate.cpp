// Deflater. Match finding: a position whose byte repeats at least three times is indexed
// by (byte, run length), so runs find equal runs at once; other positions are chained by
// their first two bytes, with links to the previous position sharing three and four
// bytes, so the search skips candidates that cannot match. Every chain walk at one
// position is bounded: on noisy data an unbounded walk costs minutes for a few bytes.
#include "deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "code_length_limit.h"
#include "crc32.h"
#include "deflate_tables.h"
#include "rasterkit/stream.h"

namespace rasterkit {

namespace {

constexpr int64_t kNone = -1;
constexpr int64_t kWindowMask = kWindowSize - 1;
constexpr size_t kSymbolCapacity = 16384;
constexpr size_t kOutputSize = 2048;
constexpr int kLiteralSymbols = 286;
constexpr int kCodeLengthSymbols = 19;
// Positions are processed once this many later bytes are known (a full match plus the
// bytes the lazy step looks at).
constexpr int64_t kLookahead = 260;
// Chain steps allowed per position; ratio changes little beyond it (see bench/).
constexpr int kChainSteps = 256;
// A three-byte match further back than this costs more bits than three literals.
constexpr int64_t kFarShortMatch = 4096;

struct LengthCodes {
  uint8_t code[kMaxMatch + 1] = {};
  constexpr LengthCodes() {
    for (int c = 0; c < kLengthCodes; ++c)
      for (int len = kLengthBase[c]; len < kLengthBase[c] + (1 << kLengthExtra[c]) && len <= kMaxMatch; ++len)
        code[len] = static_cast<uint8_t>(c);
  }
};
constexpr LengthCodes kLengthCodeOf;

unsigned DistanceCode(unsigned distance) {
  const unsigned x = distance - 1;
  if (x < 4) return x;
  const unsigned top = std::bit_width(x) - 1;
  return 2 * top + ((x >> (top - 1)) & 1);
}

// Code lengths limited to `limit` bits: the two least frequent entries are merged until
// one is left (ties go to the higher symbol), over-long codes are moved down the way
// JPEG's Adjust_BITS does, and the lengths go back to the symbols in the order of their
// unlimited lengths.
void BuildCodeLengths(const uint32_t* counts, int n, unsigned limit, uint8_t* lengths) {
  uint64_t freq[kLiteralSymbols];
  int codeSize[kLiteralSymbols];
  int others[kLiteralSymbols];
  int used = 0;
  for (int s = 0; s < n; ++s) {
    freq[s] = counts[s];
    codeSize[s] = 0;
    others[s] = -1;
    lengths[s] = 0;
    used += counts[s] > 0;
  }
  if (used == 0) return;
  if (used == 1) {
    for (int s = 0; s < n; ++s)
      if (counts[s] > 0) lengths[s] = 1;
    return;
  }
  for (;;) {
    int v1 = -1, v2 = -1;
    for (int s = 0; s < n; ++s) {
      if (freq[s] == 0) continue;
      if (v1 < 0 || freq[s] <= freq[v1]) {
        v2 = v1;
        v1 = s;
      } else if (v2 < 0 || freq[s] <= freq[v2]) {
        v2 = s;
      }
    }
    if (v2 < 0) break;
    freq[v1] += freq[v2];
    freq[v2] = 0;
    for (int s = v1;; s = others[s]) {
      ++codeSize[s];
      if (others[s] < 0) {
        others[s] = v2;
        break;
      }
    }
    for (int s = v2; s >= 0; s = others[s]) ++codeSize[s];
  }
  int bits[kLiteralSymbols + 1] = {};
  int maxSize = 0;
  for (int s = 0; s < n; ++s) {
    if (counts[s] == 0) continue;
    ++bits[codeSize[s]];
    maxSize = std::max(maxSize, codeSize[s]);
  }
  LimitCodeLengthCounts(bits, maxSize, static_cast<int>(limit));
  int len = 1;
  for (int size = 1; size <= maxSize; ++size) {
    for (int s = 0; s < n; ++s) {
      if (counts[s] == 0 || codeSize[s] != size) continue;
      while (bits[len] == 0) ++len;
      --bits[len];
      lengths[s] = static_cast<uint8_t>(len);
    }
  }
}

// Canonical codes, bit-reversed for the least-significant-bit-first writer.
void AssignCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  unsigned perLength[kMaxCodeBits + 1] = {};
  for (int s = 0; s < n; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  unsigned next[kMaxCodeBits + 1] = {};
  for (unsigned len = 1, code = 0; len <= kMaxCodeBits; ++len) {
    code = (code + perLength[len - 1]) << 1;
    next[len] = code;
  }
  for (int s = 0; s < n; ++s) {
    const unsigned len = lengths[s];
    if (len == 0) continue;
    const unsigned code = next[len]++;
    unsigned reversed = 0;
    for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

}  // namespace

struct Deflater::Tables {
  uint8_t window[kWindowSize];
  int64_t head[65536];     // newest position by its first two bytes
  int64_t runHead[65536];  // newest position by byte * 256 + (run length - 3)
  int64_t link[kWindowSize];   // previous position under the same head or run key
  int64_t link3[kWindowSize];  // previous position with the same first three bytes
  int64_t link4[kWindowSize];  // previous position with the same first four bytes
  uint16_t symbols[kSymbolCapacity];
  uint32_t literalCounts[kLiteralSymbols];
  uint32_t distanceCounts[kDistanceCodes];
  uint8_t output[kOutputSize];
};

Deflater::Deflater(DeflateSink& sink) : sink_(sink), t_(new Tables) {
  std::fill_n(t_->head, 65536, kNone);
  std::fill_n(t_->runHead, 65536, kNone);
  std::fill_n(t_->literalCounts, kLiteralSymbols, 0u);
  std::fill_n(t_->distanceCounts, kDistanceCodes, 0u);
}

Deflater::~Deflater() = default;

inline uint8_t Deflater::At(int64_t pos) const { return t_->window[pos & kWindowMask]; }

void Deflater::Put(const uint8_t* data, size_t n) {
  adler_ = Adler32Update(adler_, data, n);
  for (size_t i = 0; i < n; ++i) {
    t_->window[received_ & kWindowMask] = data[i];
    ++received_;
    if (received_ - processed_ > kLookahead) Process(processed_++, kMaxMatch);
  }
}

void Deflater::Finish() {
  while (processed_ < received_) {
    Process(processed_, static_cast<unsigned>(std::min<int64_t>(received_ - processed_, kMaxMatch)));
    ++processed_;
  }
  WriteBlock(true);
  while (bitCount_ > 0) {
    if (outUsed_ == kOutputSize) FlushOutput();
    t_->output[outUsed_++] = static_cast<uint8_t>(bitBuf_);
    bitBuf_ >>= 8;
    bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
  }
  FlushOutput();
}

// Longest match for a position inside a run of `run` equal bytes: the newest earlier run
// of the greatest length up to `run`; a run of exactly the same length is extended past
// its end along its chain.
unsigned Deflater::FindRunMatch(int64_t p, unsigned run, unsigned maxLength, int64_t windowStart,
                                int64_t& distance) {
  const unsigned b = At(p);
  for (unsigned f = run; f >= 3; --f) {
    int64_t q = t_->runHead[b << 8 | (f - 3)];
    if (q < windowStart) continue;
    unsigned best = f;
    distance = p - q;
    if (f == run && run < maxLength) {
      for (int steps = kChainSteps; q >= windowStart && steps > 0; --steps, q = t_->link[q & kWindowMask]) {
        unsigned len = run;
        while (len < maxLength && At(q + len) == At(p + len)) ++len;
        if (len > best) {
          best = len;
          distance = p - q;
          if (len == maxLength) break;
        }
      }
    }
    return best;
  }
  return 0;
}

// Enters p under its first two bytes and sets its three- and four-byte links; with
// `search`, also returns the longest match found along the four-byte links (or a
// three-byte match when no four-byte candidate is in the window).
unsigned Deflater::FindHashMatch(int64_t p, unsigned maxLength, int64_t windowStart, bool search,
                                 int64_t& distance) {
  const int64_t slot = p & kWindowMask;
  const unsigned key = At(p) | At(p + 1) << 8;
  int64_t q = t_->head[key];
  t_->link[slot] = q;
  t_->head[key] = p;
  t_->link3[slot] = kNone;
  t_->link4[slot] = kNone;

  int steps = kChainSteps;
  const uint8_t third = At(p + 2);
  while (q >= windowStart && At(q + 2) != third) {
    if (--steps == 0) return 0;
    q = t_->link[q & kWindowMask];
  }
  if (q < windowStart) return 0;
  t_->link3[slot] = q;
  unsigned best = 3;
  distance = p - q;
  if (maxLength == 3) return search ? best : 0;

  const uint8_t fourth = At(p + 3);
  while (q >= windowStart && At(q + 3) != fourth) {
    if (--steps == 0) return search ? best : 0;
    q = t_->link3[q & kWindowMask];
  }
  if (q < windowStart) return search ? best : 0;
  t_->link4[slot] = q;
  if (!search) return 0;
  for (; q >= windowStart && steps > 0; --steps, q = t_->link4[q & kWindowMask]) {
    unsigned len = 4;
    while (len < maxLength && At(q + len) == At(p + len)) ++len;
    if (len > best) {
      best = len;
      distance = p - q;
      if (len == maxLength) break;
    }
  }
  return best;
}

void Deflater::Process(int64_t p, unsigned maxLength) {
  const uint8_t b = At(p);
  const bool continuesRun = previousRunLess1_ > 0;
  unsigned run;
  if (continuesRun) {
    run = previousRunLess1_;
    if (run < maxLength && At(p + run) == b) ++run;
  } else {
    run = 1;
    while (run < maxLength && At(p + run) == b) ++run;
  }
  previousRunLess1_ = run - 1;

  const int64_t windowStart = std::max<int64_t>(received_ - kWindowSize, 0);
  const bool skipping = skip_ > 0;
  unsigned length = 0;
  int64_t distance = 0;
  if (run >= 3) {
    if (!skipping) {
      length = FindRunMatch(p, run, maxLength, windowStart, distance);
      if (continuesRun && run >= length) {
        length = run;
        distance = 1;
      }
    }
    const unsigned key = static_cast<unsigned>(b) << 8 | (run - 3);
    t_->link[p & kWindowMask] = t_->runHead[key];
    t_->runHead[key] = p;
  } else if (maxLength >= 3) {
    length = FindHashMatch(p, maxLength, windowStart, !skipping, distance);
  }
  if (length == 3 && distance > kFarShortMatch) length = 0;

  if (skipping) {
    --skip_;
  } else if (pendingLength_ > 0 && pendingLength_ >= length) {
    EmitMatch(pendingLength_, pendingDistance_);
    skip_ = pendingLength_ - 2;
    pendingLength_ = 0;
  } else if (length > 0) {
    if (pendingLength_ > 0) EmitLiteral(At(p - 1));
    pendingLength_ = length;
    pendingDistance_ = static_cast<unsigned>(distance);
    if (length == maxLength) {
      EmitMatch(length, pendingDistance_);
      skip_ = length - 1;
      pendingLength_ = 0;
    }
  } else {
    EmitLiteral(b);
  }
}

void Deflater::EmitLiteral(uint8_t b) {
  if (symbolsUsed_ == kSymbolCapacity) WriteBlock(false);
  t_->symbols[symbolsUsed_++] = b;
  ++t_->literalCounts[b];
}

void Deflater::EmitMatch(unsigned length, unsigned distance) {
  if (symbolsUsed_ + 2 > kSymbolCapacity) WriteBlock(false);
  t_->symbols[symbolsUsed_++] = static_cast<uint16_t>(256 + length);
  t_->symbols[symbolsUsed_++] = static_cast<uint16_t>(distance);
  ++t_->literalCounts[257 + kLengthCodeOf.code[length]];
  ++t_->distanceCounts[DistanceCode(distance)];
}

void Deflater::FlushOutput() {
  if (outUsed_ > 0) sink_.Write(t_->output, outUsed_);
  outUsed_ = 0;
}

void Deflater::PutBits(uint32_t value, unsigned n) {
  bitBuf_ |= static_cast<uint64_t>(value) << bitCount_;
  bitCount_ += n;
  if (bitCount_ >= 32) {
    if (outUsed_ + 4 > kOutputSize) FlushOutput();
    PutLE32(t_->output + outUsed_, static_cast<uint32_t>(bitBuf_));
    outUsed_ += 4;
    bitBuf_ >>= 32;
    bitCount_ -= 32;
  }
}

void Deflater::WriteBlock(bool final) {
  uint32_t* literalCounts = t_->literalCounts;
  uint32_t* distanceCounts = t_->distanceCounts;
  ++literalCounts[256];
  uint8_t lengths[kLiteralSymbols + kDistanceCodes];
  BuildCodeLengths(literalCounts, kLiteralSymbols, kMaxCodeBits, lengths);
  BuildCodeLengths(distanceCounts, kDistanceCodes, kMaxCodeBits, lengths + kLiteralSymbols);
  int literalCount = kLiteralSymbols;
  while (literalCount > 257 && lengths[literalCount - 1] == 0) --literalCount;
  int distanceCount = kDistanceCodes;
  while (distanceCount > 1 && lengths[kLiteralSymbols + distanceCount - 1] == 0) --distanceCount;

  // Both length lists as one sequence, run-length coded with symbols 16, 17 and 18.
  uint8_t sequence[kLiteralSymbols + kDistanceCodes];
  std::memcpy(sequence, lengths, literalCount);
  std::memcpy(sequence + literalCount, lengths + kLiteralSymbols, distanceCount);
  const int total = literalCount + distanceCount;
  uint8_t rle[kLiteralSymbols + kDistanceCodes];
  uint8_t rleExtra[kLiteralSymbols + kDistanceCodes];
  int rleCount = 0;
  uint32_t codeLengthCounts[kCodeLengthSymbols] = {};
  auto add = [&](uint8_t symbol, uint8_t extra) {
    rle[rleCount] = symbol;
    rleExtra[rleCount++] = extra;
    ++codeLengthCounts[symbol];
  };
  for (int i = 0; i < total;) {
    const uint8_t v = sequence[i];
    int run = 1;
    while (i + run < total && sequence[i + run] == v) ++run;
    i += run;
    if (v != 0) {
      add(v, 0);
      int rest = run - 1;
      for (; rest > 5; rest -= 6) add(16, 3);
      if (rest >= 3) add(16, static_cast<uint8_t>(rest - 3));
      else for (; rest > 0; --rest) add(v, 0);
    } else {
      for (; run > 137; run -= 138) add(18, 127);
      if (run >= 11) add(18, static_cast<uint8_t>(run - 11));
      else if (run >= 3) add(17, static_cast<uint8_t>(run - 3));
      else for (; run > 0; --run) add(0, 0);
    }
  }
  uint8_t codeLengthLengths[kCodeLengthSymbols];
  BuildCodeLengths(codeLengthCounts, kCodeLengthSymbols, 7, codeLengthLengths);
  int codeLengthCount = kCodeLengthSymbols;
  while (codeLengthCount > 4 && codeLengthLengths[kCodeLengthOrder[codeLengthCount - 1]] == 0) --codeLengthCount;

  uint16_t literalCodes[kLiteralSymbols], distanceCodes[kDistanceCodes], codeLengthCodes[kCodeLengthSymbols];
  AssignCodes(lengths, kLiteralSymbols, literalCodes);
  AssignCodes(lengths + kLiteralSymbols, kDistanceCodes, distanceCodes);
  AssignCodes(codeLengthLengths, kCodeLengthSymbols, codeLengthCodes);
  const uint8_t* literalLengths = lengths;
  const uint8_t* distanceLengths = lengths + kLiteralSymbols;

  PutBits(final ? 1 : 0, 1);
  PutBits(2, 2);
  PutBits(literalCount - 257, 5);
  PutBits(distanceCount - 1, 5);
  PutBits(codeLengthCount - 4, 4);
  for (int i = 0; i < codeLengthCount; ++i) PutBits(codeLengthLengths[kCodeLengthOrder[i]], 3);
  static constexpr uint8_t kRepeatBits[3] = {2, 3, 7};
  for (int i = 0; i < rleCount; ++i) {
    PutBits(codeLengthCodes[rle[i]], codeLengthLengths[rle[i]]);
    if (rle[i] >= 16) PutBits(rleExtra[i], kRepeatBits[rle[i] - 16]);
  }
  const uint16_t* symbols = t_->symbols;
  for (size_t i = 0; i < symbolsUsed_; ++i) {
    const unsigned s = symbols[i];
    if (s < 256) {
      PutBits(literalCodes[s], literalLengths[s]);
      continue;
    }
    const unsigned length = s - 256;
    const unsigned lc = kLengthCodeOf.code[length];
    PutBits(literalCodes[257 + lc], literalLengths[257 + lc]);
    PutBits(length - kLengthBase[lc], kLengthExtra[lc]);
    const unsigned distance = symbols[++i];
    const unsigned dc = DistanceCode(distance);
    PutBits(distanceCodes[dc], distanceLengths[dc]);
    PutBits(distance - kDistanceBase[dc], kDistanceExtra[dc]);
  }
  PutBits(literalCodes[256], literalLengths[256]);

  symbolsUsed_ = 0;
  std::fill_n(literalCounts, kLiteralSymbols, 0u);
  std::fill_n(distanceCounts, kDistanceCodes, 0u);
}

}  // namespace rasterkit
