// Inflater: table-driven Huffman decoding with a 64-bit bit buffer that takes bytes from
// the source only when a code really needs them, so that nothing after the deflate data
// (the Adler-32, the next chunk) is read ahead.
#include "inflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crc32.h"
#include "deflate_tables.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

static_assert(std::endian::native == std::endian::little,
              "the bit buffer loads little-endian words");

namespace {

constexpr size_t kInputSize = 2048;
// Decoding stops once this much history is held; the last 32 KB then move to the front.
constexpr size_t kHistoryLimit = 2 * kWindowSize;
// Room for one match started just below the limit plus the overshoot of 16-byte copies.
constexpr size_t kHistorySize = kHistoryLimit + kMaxMatch + 16;

constexpr unsigned kLiteralRootBits = 10;
constexpr unsigned kDistanceRootBits = 8;
constexpr unsigned kCodeLengthRootBits = 7;

// Table entry: bits 0-7 code length (bits consumed), 8-11 extra bits (or the sub-table's
// index bits for a link), 12-15 kind, 16-31 value (byte, base, or sub-table offset).
enum Kind : uint32_t { kLiteral, kBase, kEndOfBlock, kLink, kBadSymbol, kNoCode };
enum class Alphabet { CodeLengths, LiteralLength, Distance };

constexpr uint32_t Entry(Kind kind, uint32_t value, unsigned extra, unsigned length) {
  return value << 16 | static_cast<uint32_t>(kind) << 12 | extra << 8 | length;
}
constexpr Kind KindOf(uint32_t e) { return static_cast<Kind>((e >> 12) & 0xF); }
constexpr unsigned ExtraOf(uint32_t e) { return (e >> 8) & 0xF; }
constexpr unsigned LengthOf(uint32_t e) { return e & 0xFF; }
constexpr uint32_t ValueOf(uint32_t e) { return e >> 16; }

uint32_t SymbolEntry(Alphabet alphabet, unsigned symbol, unsigned length) {
  switch (alphabet) {
    case Alphabet::CodeLengths:
      return Entry(kLiteral, symbol, 0, length);
    case Alphabet::LiteralLength:
      if (symbol < 256) return Entry(kLiteral, symbol, 0, length);
      if (symbol == 256) return Entry(kEndOfBlock, 0, 0, length);
      if (symbol - 257 < kLengthCodes)
        return Entry(kBase, kLengthBase[symbol - 257], kLengthExtra[symbol - 257], length);
      return Entry(kBadSymbol, 0, 0, length);
    case Alphabet::Distance:
      if (symbol < kDistanceCodes)
        return Entry(kBase, kDistanceBase[symbol], kDistanceExtra[symbol], length);
      return Entry(kBadSymbol, 0, 0, length);
  }
  return Entry(kBadSymbol, 0, 0, length);
}

[[noreturn]] void Invalid() { throw EInvalidImage(); }

}  // namespace

struct Inflater::HuffmanTable {
  // A root table plus at most one sub-table per long code.
  static constexpr size_t kCapacity =
      (1u << kLiteralRootBits) + 288 * (1u << (kMaxCodeBits - kLiteralRootBits));
  unsigned rootBits = 0;
  uint32_t entries[kCapacity];

  // Builds the canonical code of `lengths` (over-subscribed codes are refused; codes left
  // unused stay kNoCode and fail only when the data uses them).
  void Build(const uint8_t* lengths, unsigned count, unsigned root, Alphabet alphabet) {
    unsigned perLength[kMaxCodeBits + 1] = {};
    for (unsigned s = 0; s < count; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    int left = 1;
    unsigned maxLength = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
      left = 2 * left - static_cast<int>(perLength[len]);
      if (left < 0) Invalid();
      if (perLength[len] > 0) maxLength = len;
    }
    rootBits = root;
    const unsigned subBits = maxLength > root ? maxLength - root : 0;
    std::fill_n(entries, size_t{1} << root, Entry(kNoCode, 0, 0, 0));
    size_t used = size_t{1} << root;

    unsigned nextCode[kMaxCodeBits + 2] = {};
    for (unsigned len = 1, code = 0; len <= kMaxCodeBits; ++len) {
      code = (code + perLength[len - 1]) << 1;
      nextCode[len] = code;
    }
    for (unsigned s = 0; s < count; ++s) {
      const unsigned len = lengths[s];
      if (len == 0) continue;
      const unsigned code = nextCode[len]++;
      unsigned reversed = 0;
      for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
      const uint32_t e = SymbolEntry(alphabet, s, len);
      if (len <= root) {
        for (size_t i = reversed; i < (size_t{1} << root); i += size_t{1} << len) entries[i] = e;
        continue;
      }
      const unsigned prefix = reversed & ((1u << root) - 1);
      if (KindOf(entries[prefix]) != kLink) {
        entries[prefix] = Entry(kLink, static_cast<uint32_t>(used), subBits, root);
        std::fill_n(entries + used, size_t{1} << subBits, Entry(kNoCode, 0, 0, 0));
        used += size_t{1} << subBits;
      }
      uint32_t* sub = entries + ValueOf(entries[prefix]);
      for (size_t i = reversed >> root; i < (size_t{1} << subBits); i += size_t{1} << (len - root))
        sub[i] = e;
    }
  }
};

Inflater::Inflater(InflateSource& source)
    : source_(source),
      input_(new uint8_t[kInputSize]),
      lengths_(new HuffmanTable),
      distances_(new HuffmanTable),
      history_(new uint8_t[kHistorySize]) {}

Inflater::~Inflater() = default;

void Inflater::FillInput() {
  inPos_ = 0;
  inEnd_ = source_.Fill(input_.get(), kInputSize);
  if (inEnd_ == 0) Invalid();  // the compressed data ends inside a block
}

inline void Inflater::PullByte() {
  if (inPos_ == inEnd_) FillInput();
  bitBuf_ |= static_cast<uint64_t>(input_[inPos_++]) << bitCount_;
  bitCount_ += 8;
}

// Tops the bit buffer up to at least 56 bits when the input buffer holds a whole word;
// otherwise leaves it to PullByte, so that no byte is taken before it is needed.
inline void Inflater::RefillFast() {
  if (inEnd_ - inPos_ < 8) return;
  uint64_t word;
  std::memcpy(&word, input_.get() + inPos_, 8);
  const unsigned bytes = (63 - bitCount_) >> 3;
  inPos_ += bytes;
  bitBuf_ |= word << bitCount_;
  bitCount_ += 8 * bytes;
  bitBuf_ &= (uint64_t{1} << bitCount_) - 1;  // bits above the count stay zero
}

inline uint32_t Inflater::Bits(unsigned n) {
  while (bitCount_ < n) PullByte();
  const uint32_t v = static_cast<uint32_t>(bitBuf_ & ((uint64_t{1} << n) - 1));
  bitBuf_ >>= n;
  bitCount_ -= n;
  return v;
}

inline uint32_t Inflater::DecodeSymbol(const HuffmanTable& table) {
  for (;;) {
    uint32_t e = table.entries[bitBuf_ & ((1u << table.rootBits) - 1)];
    if (KindOf(e) == kLink)
      e = table.entries[ValueOf(e) + ((bitBuf_ >> table.rootBits) & ((1u << ExtraOf(e)) - 1))];
    const unsigned len = LengthOf(e);
    if (KindOf(e) != kNoCode && len <= bitCount_) {
      bitBuf_ >>= len;
      bitCount_ -= len;
      if (KindOf(e) == kBadSymbol) Invalid();
      return e;
    }
    if (bitCount_ >= kMaxCodeBits) Invalid();  // no code of up to 15 bits matches
    PullByte();
  }
}

void Inflater::ReadBlockHeader() {
  finalBlock_ = Bits(1) != 0;
  switch (Bits(2)) {
    case 0: {
      // Only the bits up to the byte boundary are dropped: LEN and NLEN may already sit
      // in the bit buffer.
      Bits(bitCount_ & 7);
      const uint32_t len = Bits(16);
      const uint32_t nlen = Bits(16);
      if ((len ^ 0xFFFF) != nlen) Invalid();
      storedLeft_ = len;
      state_ = len > 0 ? State::Stored : finalBlock_ ? State::End : State::BlockHeader;
      break;
    }
    case 1: {
      uint8_t lengths[288 + 32];
      std::fill_n(lengths, 144, 8);
      std::fill_n(lengths + 144, 112, 9);
      std::fill_n(lengths + 256, 24, 7);
      std::fill_n(lengths + 280, 8, 8);
      std::fill_n(lengths + 288, 32, 5);
      lengths_->Build(lengths, 288, kLiteralRootBits, Alphabet::LiteralLength);
      distances_->Build(lengths + 288, 32, kDistanceRootBits, Alphabet::Distance);
      state_ = State::Huffman;
      break;
    }
    case 2:
      ReadDynamicTables();
      state_ = State::Huffman;
      break;
    default:
      Invalid();
  }
}

void Inflater::ReadDynamicTables() {
  const unsigned literalCount = Bits(5) + 257;
  const unsigned distanceCount = Bits(5) + 1;
  const unsigned codeLengthCount = Bits(4) + 4;
  if (literalCount > 286) Invalid();

  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < codeLengthCount; ++i)
    codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(Bits(3));
  // The distance table is free until it is rebuilt below.
  HuffmanTable& codeLengthTable = *distances_;
  codeLengthTable.Build(codeLengths, 19, kCodeLengthRootBits, Alphabet::CodeLengths);

  uint8_t lengths[286 + 32];
  const unsigned total = literalCount + distanceCount;
  for (unsigned i = 0; i < total;) {
    const unsigned symbol = ValueOf(DecodeSymbol(codeLengthTable));
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    unsigned repeat;
    if (symbol == 16) {
      if (i == 0) Invalid();  // nothing to repeat
      value = lengths[i - 1];
      repeat = 3 + Bits(2);
    } else if (symbol == 17) {
      repeat = 3 + Bits(3);
    } else {
      repeat = 11 + Bits(7);
    }
    if (i + repeat > total) Invalid();
    std::fill_n(lengths + i, repeat, value);
    i += repeat;
  }
  if (lengths[256] == 0) Invalid();  // a block without an end code could never end
  lengths_->Build(lengths, literalCount, kLiteralRootBits, Alphabet::LiteralLength);
  distances_->Build(lengths + literalCount, distanceCount, kDistanceRootBits, Alphabet::Distance);
}

void Inflater::CopyStored(size_t limit) {
  uint8_t* out = history_.get();
  size_t n = std::min<size_t>(storedLeft_, limit - hpos_);
  storedLeft_ -= static_cast<uint32_t>(n);
  for (; n > 0 && bitCount_ >= 8; --n) out[hpos_++] = static_cast<uint8_t>(Bits(8));
  while (n > 0) {
    if (inPos_ == inEnd_) FillInput();
    const size_t k = std::min(n, inEnd_ - inPos_);
    std::memcpy(out + hpos_, input_.get() + inPos_, k);
    inPos_ += k;
    hpos_ += k;
    n -= k;
  }
  if (storedLeft_ == 0) state_ = finalBlock_ ? State::End : State::BlockHeader;
}

// Copies a match of `length` bytes from `distance` back; the history has room for the
// overshoot of whole words past the match.
static inline void CopyMatch(uint8_t* to, size_t distance, size_t length) {
  const uint8_t* from = to - distance;
  if (distance >= 16) {
    for (size_t i = 0; i < length; i += 16) std::memcpy(to + i, from + i, 16);
  } else if (distance >= 8) {
    for (size_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
  } else {
    // A short distance repeats a pattern: the same bytes lie a whole number of periods
    // back at least 8 bytes away, once the first few are in place.
    static constexpr uint8_t kPeriods[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    const size_t step = kPeriods[distance];
    const size_t head = std::min(length, step - distance);
    size_t i = 0;
    for (; i < head; ++i) to[i] = from[i];
    for (; i < length; i += 8) std::memcpy(to + i, to + i - step, 8);
  }
}

// While the input buffer holds a whole word and the history has room for a longest match,
// symbols are decoded from locals: stores to the history may alias the members, which
// would otherwise be reloaded after every byte written. One refill to at least 56 bits
// covers a length code with its extra bits and a distance code with its extra bits.
// Returns true at the end of the block.
bool Inflater::DecodeFast(size_t& posRef, size_t fastLimit) {
  uint8_t* const out = history_.get();
  const uint8_t* const in = input_.get();
  const size_t inEnd = inEnd_;
  size_t inPos = inPos_, pos = posRef;
  uint64_t buf = bitBuf_;
  unsigned count = bitCount_;
  const uint32_t* const lit = lengths_->entries;
  const uint32_t* const dist = distances_->entries;
  const unsigned litRoot = lengths_->rootBits, distRoot = distances_->rootBits;
  const auto lookup = [](const uint32_t* table, uint64_t b, unsigned root) {
    uint32_t e = table[b & ((uint64_t{1} << root) - 1)];
    if (KindOf(e) == kLink) e = table[ValueOf(e) + ((b >> root) & ((1u << ExtraOf(e)) - 1))];
    return e;
  };
  // Drops n bits and returns them.
  const auto take = [&buf, &count](unsigned n) {
    const uint64_t v = buf & ((uint64_t{1} << n) - 1);
    buf >>= n;
    count -= n;
    return static_cast<size_t>(v);
  };
  bool ended = false;
  while (pos < fastLimit && inEnd - inPos >= 8) {
    uint64_t word;
    std::memcpy(&word, in + inPos, 8);
    // Bits above the count are the stream's own next bits, so or-ing them in again
    // changes nothing.
    buf |= word << count;
    inPos += (63 - count) >> 3;
    count |= 56;

    uint32_t e = lookup(lit, buf, litRoot);
    if (KindOf(e) == kLiteral) {
      take(LengthOf(e));
      out[pos++] = static_cast<uint8_t>(ValueOf(e));
      // At least 41 bits are left: enough for a second literal.
      e = lookup(lit, buf, litRoot);
      if (KindOf(e) == kLiteral) {
        take(LengthOf(e));
        out[pos++] = static_cast<uint8_t>(ValueOf(e));
        continue;
      }
      // A length with its distance needs up to 48 bits: refill first unless they are there.
      if (count < 48) continue;
    }
    if (KindOf(e) != kBase) {
      if (KindOf(e) != kEndOfBlock) Invalid();  // no code matches, or a symbol out of range
      take(LengthOf(e));
      ended = true;
      break;
    }
    take(LengthOf(e));
    const size_t length = ValueOf(e) + take(ExtraOf(e));
    const uint32_t d = lookup(dist, buf, distRoot);
    if (KindOf(d) != kBase) Invalid();
    take(LengthOf(d));
    const size_t distance = ValueOf(d) + take(ExtraOf(d));
    if (distance > pos) Invalid();  // reaches before the first decoded byte
    CopyMatch(out + pos, distance, length);
    pos += length;
  }
  inPos_ = inPos;
  bitBuf_ = buf & ((uint64_t{1} << count) - 1);
  bitCount_ = count;
  posRef = pos;
  if (ended) state_ = finalBlock_ ? State::End : State::BlockHeader;
  return ended;
}

void Inflater::DecodeHuffman(size_t limit) {
  uint8_t* const out = history_.get();
  size_t pos = hpos_;
  const size_t fastLimit = limit > kMaxMatch ? limit - kMaxMatch : 0;
  for (;;) {
    if (DecodeFast(pos, fastLimit)) break;
    if (pos >= limit) break;
    // Near the end of the input buffer or of the history: one symbol, byte by byte.
    if (bitCount_ < 48) RefillFast();
    const uint32_t e = DecodeSymbol(*lengths_);
    const Kind kind = KindOf(e);
    if (kind == kLiteral) {
      out[pos++] = static_cast<uint8_t>(ValueOf(e));
      continue;
    }
    if (kind == kEndOfBlock) {
      state_ = finalBlock_ ? State::End : State::BlockHeader;
      break;
    }
    const size_t length = ValueOf(e) + Bits(ExtraOf(e));
    const uint32_t d = DecodeSymbol(*distances_);
    const size_t distance = ValueOf(d) + Bits(ExtraOf(d));
    if (distance > pos) Invalid();  // reaches before the first decoded byte
    CopyMatch(out + pos, distance, length);
    pos += length;
  }
  hpos_ = pos;
}

void Inflater::Produce() {
  if (hpos_ >= kHistoryLimit) {
    std::memmove(history_.get(), history_.get() + hpos_ - kWindowSize, kWindowSize);
    hpos_ = rpos_ = kWindowSize;
  }
  const size_t start = hpos_;
  while (hpos_ == start && state_ != State::End) {
    switch (state_) {
      case State::BlockHeader:
        ReadBlockHeader();
        break;
      case State::Stored:
        CopyStored(kHistoryLimit);
        break;
      case State::Huffman:
        DecodeHuffman(kHistoryLimit);
        break;
      case State::End:
        break;
    }
  }
  adler_ = Adler32Update(adler_, history_.get() + start, hpos_ - start);
}

void Inflater::Read(uint8_t* dest, size_t n) {
  while (n > 0) {
    if (rpos_ == hpos_) {
      Produce();
      if (rpos_ == hpos_) Invalid();  // asked for more than the final block holds
    }
    const size_t k = std::min(n, hpos_ - rpos_);
    std::memcpy(dest, history_.get() + rpos_, k);
    rpos_ += k;
    dest += k;
    n -= k;
  }
}

uint8_t Inflater::ReadHeaderByte() { return static_cast<uint8_t>(Bits(8)); }

void Inflater::FinishAndCheckAdler() {
  while (state_ != State::End) {
    rpos_ = hpos_;
    Produce();
  }
  rpos_ = hpos_;
  Bits(bitCount_ & 7);
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored = stored << 8 | Bits(8);
  if (stored != adler_) Invalid();
}

}  // namespace rasterkit
