// Entropy coding of the JPEG encoder: the sequential and progressive coding procedures
// for quantised blocks, over a bit writer with byte stuffing that streams its bytes out.
// In statistics mode the procedures only count symbols, so that a scan's optimal tables
// can be built before the scan is written.
#pragma once

#include <cstdint>

#include "jpeg_bit_writer.h"
#include "jpeg_huffman_encode.h"
#include "jpeg_kernels.h"
#include "rasterkit/stream.h"

namespace rasterkit {

class JpegEntropyEncoder {
 public:
  // Table slots a procedure names: codes while writing, frequency tables while counting.
  static constexpr int kSlots = 4;

  explicit JpegEntropyEncoder(TStream* stream, const JpegKernels& kernels = JpegBestKernels())
      : stream_(stream), kernels_(kernels) {}
  JpegEntropyEncoder(const JpegEntropyEncoder&) = delete;
  JpegEntropyEncoder& operator=(const JpegEntropyEncoder&) = delete;

  // Starts a scan that writes with the given codes (null for unused slots).
  void StartWriting(const JpegHuffmanCodes* const codes[kSlots]);
  // Starts a scan that only counts symbols into freq (null for unused slots).
  void StartCounting(uint32_t* const freq[kSlots]);

  // Blocks are 64 quantised coefficients, in natural order for Sequential and in zigzag
  // order for the progressive procedures. predictor is the component's DC predictor (in
  // the units of the scan's Al for the progressive DC scans). Sequential only writes: its
  // scans use fixed tables.
  void Sequential(const int16_t* block, int& predictor, int dcSlot, int acSlot);
  void DcFirst(const int16_t* block, int& predictor, int al, int slot);
  void DcRefine(const int16_t* block, int al);
  void AcFirst(const int16_t* block, int ss, int se, int al, int slot);
  void AcRefine(const int16_t* block, int ss, int se, int al, int slot);

  // After each MCU: passes the collected bytes on to the stream once enough are held.
  void EndMcu() {
    if (writer_.out - bytes_ >= kDrainThreshold) Drain();
  }
  // Ends the scan: codes the pending end-of-band run with acSlot's table, pads the last
  // byte with 1-bits and writes everything out.
  void FinishScan(int acSlot);

 private:
  static constexpr int kCapacity = 16384;
  static constexpr int kDrainThreshold = 8192;  // far above the bytes one MCU can add
  static constexpr int kMaxEobRun = 0x7FFF;
  static constexpr int kCorrectionCapacity = 1024;
  static constexpr int kCorrectionLimit = kCorrectionCapacity - 64 - 1;

  void Symbol(int slot, int symbol) {
    if (counting_)
      ++freq_[slot][symbol];
    else
      PutBits(codes_[slot]->code[symbol], codes_[slot]->size[symbol]);
  }
  // A symbol's code followed by the low `size` bits of a value (negative values as
  // value - 1), written as one bit string.
  void SymbolAndValue(int slot, int symbol, int value, int size) {
    if (counting_) {
      ++freq_[slot][symbol];
      return;
    }
    const JpegHuffmanCodes& codes = *codes_[slot];
    const uint32_t bits = static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << size) - 1);
    writer_.Emit(static_cast<uint32_t>(codes.code[symbol]) << size | bits,
                 codes.size[symbol] + size);
  }
  // The low n bits of value (n <= 31), most significant first.
  void PutBits(uint32_t value, int n) {
    if (!counting_) writer_.Emit(value & ((uint64_t{1} << n) - 1), n);
  }
  // A signed value of `size` bits: negative values as value - 1.
  void PutValue(int value, int size) {
    if (size != 0) PutBits(static_cast<uint32_t>(value < 0 ? value - 1 : value), size);
  }
  void PutCorrectionBits(const uint8_t* bits, int n);
  void FlushEobRun(int slot);
  void Drain();

  TStream* stream_;
  const JpegKernels& kernels_;
  bool counting_ = false;
  const JpegHuffmanCodes* codes_[kSlots] = {};
  uint32_t* freq_[kSlots] = {};

  uint8_t bytes_[kCapacity];
  JpegBitWriter writer_{.out = bytes_};

  // Progressive AC state: the end-of-band run and the correction bits pending with it.
  int eobRun_ = 0;
  int pendingCorrections_ = 0;
  uint8_t corrections_[kCorrectionCapacity];
};

}  // namespace rasterkit
