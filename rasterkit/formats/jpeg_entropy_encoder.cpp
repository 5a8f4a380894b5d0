// Entropy coding of the JPEG encoder: Huffman coding of quantised blocks, sequential and
// progressive (spectral selection and successive approximation), with byte stuffing.
#include "jpeg_entropy_encoder.h"

#include <bit>
#include <cstdlib>

#include "jpeg_tables.h"

namespace rasterkit {

namespace {

int MagnitudeSize(int value) { return std::bit_width(static_cast<unsigned>(std::abs(value))); }

// The low `size` bits of a value as the coded data carries it: negative values as value - 1.
uint32_t ValueBits(int value, int size) {
  return static_cast<uint32_t>(value + (value >> 31)) & ((1u << size) - 1);
}

// Bits ss..se of a mask over zigzag positions: a scan's spectral band.
uint64_t Band(int ss, int se) { return (~uint64_t{0} >> (63 - se)) & (~uint64_t{0} << ss); }

// Moves the bits of a mask over natural positions to their zigzag positions, a byte at a
// time: spread[j][v] holds the zigzag bits of the natural positions 8j.. set in v.
struct ZigzagBits {
  uint64_t spread[8][256];
  ZigzagBits() {
    int zigzagOf[64];
    for (int i = 0; i < 64; ++i) zigzagOf[kZigzag[i]] = i;
    for (int j = 0; j < 8; ++j)
      for (int v = 0; v < 256; ++v) {
        spread[j][v] = 0;
        for (int b = 0; b < 8; ++b)
          if (v >> b & 1) spread[j][v] |= uint64_t{1} << zigzagOf[8 * j + b];
      }
  }
  uint64_t operator()(uint64_t natural) const {
    uint64_t zigzag = 0;
    for (int j = 0; j < 8; ++j) zigzag |= spread[j][natural >> (8 * j) & 0xFF];
    return zigzag;
  }
};

}  // namespace

void JpegEntropyEncoder::StartWriting(const JpegHuffmanCodes* const codes[kSlots]) {
  counting_ = false;
  for (int i = 0; i < kSlots; ++i) codes_[i] = codes[i];
  eobRun_ = pendingCorrections_ = 0;
}

void JpegEntropyEncoder::StartCounting(uint32_t* const freq[kSlots]) {
  counting_ = true;
  for (int i = 0; i < kSlots; ++i) freq_[i] = freq[i];
  eobRun_ = pendingCorrections_ = 0;
}

void JpegEntropyEncoder::Drain() {
  stream_->WriteBuffer(bytes_, writer_.out - bytes_);
  writer_.out = bytes_;
}

void JpegEntropyEncoder::PutCorrectionBits(const uint8_t* bits, int n) {
  if (counting_) return;
  // Up to 24 bits go out as one bit string.
  for (; n > 0; n -= 24, bits += 24) {
    const int chunk = n < 24 ? n : 24;
    uint32_t value = 0;
    for (int i = 0; i < chunk; ++i) value = value << 1 | bits[i];
    PutBits(value, chunk);
  }
}

void JpegEntropyEncoder::FlushEobRun(int slot) {
  if (eobRun_ == 0) return;
  const int r = std::bit_width(static_cast<unsigned>(eobRun_)) - 1;
  Symbol(slot, r << 4);
  PutBits(static_cast<uint32_t>(eobRun_), r);
  eobRun_ = 0;
  PutCorrectionBits(corrections_, pendingCorrections_);
  pendingCorrections_ = 0;
}

void JpegEntropyEncoder::FinishScan(int acSlot) {
  FlushEobRun(acSlot);
  if (!counting_) writer_.Flush();
  Drain();
}

void JpegEntropyEncoder::Sequential(const int16_t* block, int& predictor, int dcSlot, int acSlot) {
  JpegBitWriter writer = writer_;
  const JpegHuffmanCodes &dc = *codes_[dcSlot], &ac = *codes_[acSlot];
  const int diff = block[0] - predictor;
  predictor = block[0];
  int size = MagnitudeSize(diff);
  writer.Emit(static_cast<uint32_t>(dc.code[size]) << size | ValueBits(diff, size),
              dc.size[size] + size);

  // Only the non-zero coefficients are visited, in zigzag order; the zeros between them
  // are the runs.
  static const ZigzagBits toZigzag;
  uint64_t nonZero = toZigzag(kernels_.magnitudeMask(block, 1)) & ~uint64_t{1};
  int previous = 0;
  while (nonZero != 0) {
    const int k = std::countr_zero(nonZero);
    nonZero &= nonZero - 1;
    int run = k - previous - 1;
    for (; run > 15; run -= 16) writer.Emit(ac.code[0xF0], ac.size[0xF0]);
    const int c = block[kZigzag[k]];
    size = MagnitudeSize(c);
    const int symbol = run << 4 | size;
    writer.Emit(static_cast<uint32_t>(ac.code[symbol]) << size | ValueBits(c, size),
                ac.size[symbol] + size);
    previous = k;
  }
  if (previous != 63) writer.Emit(ac.code[0x00], ac.size[0x00]);
  writer_ = writer;
}

void JpegEntropyEncoder::DcFirst(const int16_t* block, int& predictor, int al, int slot) {
  const int value = block[0] >> al;
  const int diff = value - predictor;
  predictor = value;
  const int size = MagnitudeSize(diff);
  Symbol(slot, size);
  PutValue(diff, size);
}

void JpegEntropyEncoder::DcRefine(const int16_t* block, int al) {
  PutBits(static_cast<uint32_t>(block[0] >> al), 1);
}

void JpegEntropyEncoder::AcFirst(const int16_t* block, int ss, int se, int al, int slot) {
  // Only the coefficients this scan codes as non-zero are visited; the others are runs.
  uint64_t coded = kernels_.magnitudeMask(block, 1 << al) & Band(ss, se);
  int previous = ss - 1;
  while (coded != 0) {
    const int k = std::countr_zero(coded);
    coded &= coded - 1;
    int run = k - previous - 1;
    previous = k;
    FlushEobRun(slot);
    for (; run > 15; run -= 16) Symbol(slot, 0xF0);
    // Shifting the magnitude rounds toward zero, as the decoder's scaling expects.
    const int magnitude = std::abs(block[k]) >> al;
    const int size = std::bit_width(static_cast<unsigned>(magnitude));
    SymbolAndValue(slot, run << 4 | size, block[k] < 0 ? -magnitude : magnitude, size);
  }
  if (previous < se && ++eobRun_ == kMaxEobRun) FlushEobRun(slot);
}

void JpegEntropyEncoder::AcRefine(const int16_t* block, int ss, int se, int al, int slot) {
  // Visited: the coefficients non-zero after this scan. Those already non-zero before it
  // (magnitude above 1) send one more bit; the others become non-zero here.
  const uint64_t band = Band(ss, se);
  const uint64_t nonZero = kernels_.magnitudeMask(block, 1 << al) & band;
  const uint64_t earlier = kernels_.magnitudeMask(block, 2 << al) & band;
  const uint64_t fresh = nonZero & ~earlier;
  // The position of the last coefficient that becomes non-zero in this scan.
  const int lastNew = fresh != 0 ? 63 - std::countl_zero(fresh) : 0;

  int run = 0;  // zero coefficients since the last symbol
  int previous = ss - 1;
  int blockBits = 0;  // correction bits of this block not yet written
  uint8_t* blockCorrections = corrections_ + pendingCorrections_;
  for (uint64_t rest = nonZero; rest != 0; rest &= rest - 1) {
    const int k = std::countr_zero(rest);
    run += k - previous - 1;
    previous = k;
    while (run > 15 && k <= lastNew) {
      FlushEobRun(slot);
      Symbol(slot, 0xF0);
      run -= 16;
      PutCorrectionBits(blockCorrections, blockBits);
      blockCorrections = corrections_;
      blockBits = 0;
    }
    if (earlier >> k & 1) {
      blockCorrections[blockBits++] = static_cast<uint8_t>(std::abs(block[k]) >> al & 1);
      continue;
    }
    FlushEobRun(slot);
    SymbolAndValue(slot, run << 4 | 1, block[k] < 0 ? -1 : 1, 1);
    PutCorrectionBits(blockCorrections, blockBits);
    blockCorrections = corrections_;
    blockBits = 0;
    run = 0;
  }
  run += se - previous;
  if (run > 0 || blockBits > 0) {
    ++eobRun_;
    pendingCorrections_ += blockBits;
    if (eobRun_ == kMaxEobRun || pendingCorrections_ > kCorrectionLimit) FlushEobRun(slot);
  }
}

}  // namespace rasterkit
