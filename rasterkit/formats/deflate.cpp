// Deflater. Every position with three bytes ahead is entered in a hash chain keyed by
// those bytes. The search at a position follows its chain for a bounded number of steps
// (fewer once a good match is in hand) and stops at a match long enough not to be worth
// improving; a match is held back one position in case the next one starts a longer
// match, unless it is already long. These bounds keep the time linear in the input while
// costing well under one per cent of output against an exhaustive search.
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

constexpr int32_t kWindowMask = kWindowSize - 1;
// The buffer holds two windows; the older half is dropped when the newer one fills.
constexpr int32_t kBufferSize = 2 * kWindowSize;
constexpr int kMinMatch = 3;
// A position is decided once this many bytes are known past it (a full match, the next
// position's lazy search and its hash bytes).
constexpr int32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
// Matches reach no further back than this, so that sliding never drops a candidate.
// Position 0 of the buffer doubles as "none": it is never a candidate, since it lies
// further back once the buffer has slid and is the very first byte before that.
constexpr int32_t kMaxDistance = kWindowSize - kMinLookahead;
constexpr uint16_t kNone = 0;
constexpr int kHashBits = 15;
// Search bounds: chain steps per position, a quarter of them once the held-back match is
// `kGoodLength` long, no search at all once it is `kLazyLength` long, and no further
// steps after a match of `kNiceLength`.
constexpr int kChainSteps = 128;
constexpr unsigned kGoodLength = 8;
constexpr unsigned kLazyLength = 16;
constexpr unsigned kNiceLength = 128;
// A three-byte match further back than this costs more bits than three literals.
constexpr int32_t kFarShortMatch = 4096;
// The shortest match kept in filtered image rows.
constexpr unsigned kFilteredShortest = 6;
constexpr size_t kSymbolCapacity = 16384;
constexpr size_t kOutputSize = 2048;
constexpr int kLiteralSymbols = 286;
constexpr int kCodeLengthSymbols = 19;

struct LengthCodes {
  uint8_t code[kMaxMatch + 1] = {};
  constexpr LengthCodes() {
    for (int c = 0; c < kLengthCodes; ++c)
      for (int len = kLengthBase[c];
           len < kLengthBase[c] + (1 << kLengthExtra[c]) && len <= kMaxMatch; ++len)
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
// one is left (ties go to the higher symbol, a merged entry keeps the symbol of its less
// frequent part), over-long codes are moved down the way JPEG's Adjust_BITS does, and the
// lengths go back to the symbols in the order of their unlimited lengths.
void BuildCodeLengths(const uint32_t* counts, int n, unsigned limit, uint8_t* lengths) {
  // Heap entries order by frequency, then by higher symbol first; a node above n - 1 is
  // a merged entry, parent[] links every node to the entry it was merged into.
  struct Entry {
    uint64_t freq;
    int symbol;
    int node;
    bool operator<(const Entry& o) const {
      return freq != o.freq ? freq > o.freq : symbol < o.symbol;
    }
  };
  Entry heap[kLiteralSymbols];
  int parent[2 * kLiteralSymbols];
  int size = 0;
  for (int s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (counts[s] > 0) heap[size++] = {counts[s], s, s};
  }
  if (size == 0) return;
  if (size == 1) {
    lengths[heap[0].symbol] = 1;
    return;
  }
  std::make_heap(heap, heap + size);
  int nodes = n;
  while (size > 1) {
    std::pop_heap(heap, heap + size--);
    const Entry first = heap[size];
    std::pop_heap(heap, heap + size--);
    const Entry second = heap[size];
    parent[first.node] = parent[second.node] = nodes;
    heap[size++] = {first.freq + second.freq, first.symbol, nodes++};
    std::push_heap(heap, heap + size);
  }
  // Depths, from the root (the last node) down; merged nodes were made after their parts.
  int depth[2 * kLiteralSymbols];
  depth[nodes - 1] = 0;
  for (int v = nodes - 2; v >= n; --v) depth[v] = depth[parent[v]] + 1;
  int bits[2 * kLiteralSymbols] = {};
  int maxSize = 0;
  for (int s = 0; s < n; ++s) {
    if (counts[s] == 0) continue;
    depth[s] = depth[parent[s]] + 1;
    ++bits[depth[s]];
    maxSize = std::max(maxSize, depth[s]);
  }
  int bySize[2 * kLiteralSymbols + 1] = {};  // first slot of each unlimited length in `order`
  for (int k = 1; k <= maxSize; ++k) bySize[k + 1] = bySize[k] + bits[k];
  int order[kLiteralSymbols];
  for (int s = 0; s < n; ++s)
    if (counts[s] > 0) order[bySize[depth[s]]++] = s;
  const int used = bySize[maxSize];
  LimitCodeLengthCounts(bits, maxSize, static_cast<int>(limit));
  for (int i = 0, len = 1; i < used; ++i) {
    while (bits[len] == 0) ++len;
    --bits[len];
    lengths[order[i]] = static_cast<uint8_t>(len);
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
  // Bytes past the buffer let the match comparison load whole words at its end.
  uint8_t window[kBufferSize + 16];
  uint16_t head[1 << kHashBits];       // newest position by the hash of its first three bytes
  uint16_t link[kWindowSize];          // previous position with the same hash, by position
  uint8_t literal[kSymbolCapacity];    // a literal byte, or a match length - 3
  uint16_t distance[kSymbolCapacity];  // 0 for a literal
  uint32_t literalCounts[kLiteralSymbols];
  uint32_t distanceCounts[kDistanceCodes];
  uint8_t output[kOutputSize];
};

Deflater::Deflater(DeflateSink& sink, Content content)
    : sink_(sink),
      t_(new Tables),
      shortestKept_(content == Content::kFilteredRows ? kFilteredShortest : kMinMatch) {
  std::fill_n(t_->window, kBufferSize + 16, uint8_t{0});
  std::fill_n(t_->head, 1 << kHashBits, kNone);
  std::fill_n(t_->link, kWindowSize, kNone);
  std::fill_n(t_->literalCounts, kLiteralSymbols, 0u);
  std::fill_n(t_->distanceCounts, kDistanceCodes, 0u);
}

Deflater::~Deflater() = default;

void Deflater::Put(const uint8_t* data, size_t n) {
  adler_ = Adler32Update(adler_, data, n);
  while (n > 0) {
    if (current_ + lookahead_ == kBufferSize) Slide();
    const size_t room = static_cast<size_t>(kBufferSize - current_ - lookahead_);
    const size_t take = std::min(n, room);
    std::memcpy(t_->window + current_ + lookahead_, data, take);
    lookahead_ += static_cast<int32_t>(take);
    data += take;
    n -= take;
    Compress(false);
  }
}

void Deflater::Finish() {
  Compress(true);
  WriteBlock(true);
  while (bitCount_ > 0) {
    if (outUsed_ == kOutputSize) FlushOutput();
    t_->output[outUsed_++] = static_cast<uint8_t>(bitBuf_);
    bitBuf_ >>= 8;
    bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
  }
  FlushOutput();
}

// Drops the older window. Only called on a full buffer, when fewer than kMinLookahead
// bytes are undecided, so every position within kMaxDistance of current_ survives.
void Deflater::Slide() {
  std::memmove(t_->window, t_->window + kWindowSize, kWindowSize);
  current_ -= kWindowSize;
  matchStart_ -= kWindowSize;
  for (uint16_t& h : t_->head)
    h = static_cast<uint16_t>(h >= kWindowSize ? h - kWindowSize : kNone);
  for (uint16_t& l : t_->link)
    l = static_cast<uint16_t>(l >= kWindowSize ? l - kWindowSize : kNone);
}

// Enters pos under the hash of its first three bytes; returns the previous entry.
inline uint16_t Deflater::Insert(int32_t pos) {
  const uint8_t* w = t_->window + pos;
  const uint32_t key =
      (w[0] | w[1] << 8 | static_cast<uint32_t>(w[2]) << 16) * 0x9E3779B1u >> (32 - kHashBits);
  const uint16_t previous = t_->head[key];
  t_->link[pos & kWindowMask] = previous;
  t_->head[key] = static_cast<uint16_t>(pos);
  return previous;
}

namespace {

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Length of the common prefix of a and b, at most `limit`.
inline unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned limit) {
  unsigned len = 0;
  while (len + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y) {
      const uint64_t diff = x ^ y;
      return len + static_cast<unsigned>(std::endian::native == std::endian::little
                                             ? std::countr_zero(diff)
                                             : std::countl_zero(diff)) /
                       8;
    }
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

}  // namespace

// Longest match for current_ along the chain from `candidate`, if longer than
// previousLength; sets matchStart_ when it finds one.
unsigned Deflater::LongestMatch(int32_t candidate, unsigned previousLength) {
  const unsigned limit = static_cast<unsigned>(std::min<int32_t>(lookahead_, kMaxMatch));
  // Only a match longer than both the held-back one and the dropped lengths is of use.
  unsigned best = std::max(previousLength, shortestKept_ - 1);
  if (best >= limit) return best;
  const unsigned nice = std::min(kNiceLength, limit);
  int steps = previousLength >= kGoodLength ? kChainSteps / 4 : kChainSteps;
  const int32_t beyond = std::max<int32_t>(current_ - kMaxDistance - 1, kNone);
  const uint8_t* scan = t_->window + current_;
  const uint16_t scanStart = Load16(scan);
  uint16_t scanEnd = Load16(scan + best - 1);
  do {
    const uint8_t* match = t_->window + candidate;
    // The bytes that would make this candidate better, and its first two, decide most
    // candidates before the full comparison.
    if (Load16(match + best - 1) != scanEnd || Load16(match) != scanStart) continue;
    const unsigned len = CommonLength(scan, match, limit);
    if (len > best) {
      best = len;
      matchStart_ = candidate;
      if (len >= nice) break;
      scanEnd = Load16(scan + best - 1);
    }
  } while ((candidate = t_->link[candidate & kWindowMask]) > beyond && --steps > 0);
  return best;
}

// Decides every position that has kMinLookahead bytes known after it, or, finishing,
// every position left.
void Deflater::Compress(bool finishing) {
  for (;;) {
    if (lookahead_ < kMinLookahead && (!finishing || lookahead_ == 0)) break;
    int32_t candidate = kNone;
    if (lookahead_ >= kMinMatch) candidate = Insert(current_);
    const unsigned previousLength = matchLength_;
    const int32_t previousStart = matchStart_;
    matchLength_ = kMinMatch - 1;
    if (candidate != kNone && previousLength < kLazyLength &&
        current_ - candidate <= kMaxDistance) {
      matchLength_ = LongestMatch(candidate, previousLength);
      if (matchLength_ < shortestKept_ ||
          (matchLength_ == kMinMatch && current_ - matchStart_ > kFarShortMatch))
        matchLength_ = kMinMatch - 1;
    }
    if (previousLength >= kMinMatch && matchLength_ <= previousLength) {
      // The match held back from the previous position is at least as good: emit it and
      // enter the positions it covers without searching them.
      const int32_t lastInsert = current_ + lookahead_ - kMinMatch;
      EmitMatch(previousLength, static_cast<unsigned>(current_ - 1 - previousStart));
      lookahead_ -= static_cast<int32_t>(previousLength) - 1;
      for (unsigned k = previousLength - 2; k > 0; --k)
        if (++current_ <= lastInsert) Insert(current_);
      ++current_;
      literalPending_ = false;
      matchLength_ = kMinMatch - 1;
    } else {
      if (literalPending_) EmitLiteral(t_->window[current_ - 1]);
      literalPending_ = true;
      ++current_;
      --lookahead_;
    }
  }
  if (finishing && literalPending_) {
    EmitLiteral(t_->window[current_ - 1]);
    literalPending_ = false;
  }
}

void Deflater::EmitLiteral(uint8_t b) {
  if (symbolsUsed_ == kSymbolCapacity) WriteBlock(false);
  t_->literal[symbolsUsed_] = b;
  t_->distance[symbolsUsed_++] = 0;
  ++t_->literalCounts[b];
}

void Deflater::EmitMatch(unsigned length, unsigned distance) {
  if (symbolsUsed_ == kSymbolCapacity) WriteBlock(false);
  t_->literal[symbolsUsed_] = static_cast<uint8_t>(length - kMinMatch);
  t_->distance[symbolsUsed_++] = static_cast<uint16_t>(distance);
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
      if (rest >= 3)
        add(16, static_cast<uint8_t>(rest - 3));
      else
        for (; rest > 0; --rest) add(v, 0);
    } else {
      for (; run > 137; run -= 138) add(18, 127);
      if (run >= 11)
        add(18, static_cast<uint8_t>(run - 11));
      else if (run >= 3)
        add(17, static_cast<uint8_t>(run - 3));
      else
        for (; run > 0; --run) add(0, 0);
    }
  }
  uint8_t codeLengthLengths[kCodeLengthSymbols];
  BuildCodeLengths(codeLengthCounts, kCodeLengthSymbols, 7, codeLengthLengths);
  int codeLengthCount = kCodeLengthSymbols;
  while (codeLengthCount > 4 && codeLengthLengths[kCodeLengthOrder[codeLengthCount - 1]] == 0)
    --codeLengthCount;

  uint16_t literalCodes[kLiteralSymbols], distanceCodes[kDistanceCodes],
      codeLengthCodes[kCodeLengthSymbols];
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
  for (size_t i = 0; i < symbolsUsed_; ++i) {
    const unsigned distance = t_->distance[i];
    if (distance == 0) {
      const unsigned b = t_->literal[i];
      PutBits(literalCodes[b], literalLengths[b]);
      continue;
    }
    const unsigned length = t_->literal[i] + kMinMatch;
    const unsigned lc = kLengthCodeOf.code[length];
    PutBits(literalCodes[257 + lc], literalLengths[257 + lc]);
    PutBits(length - kLengthBase[lc], kLengthExtra[lc]);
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
