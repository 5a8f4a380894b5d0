// JPEG decoder: marker parsing, scan decoding (sequential and progressive), the
// coefficient store of multi-scan files and the output of pixels.
#include "jpeg_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "jpeg_bitreader.h"
#include "jpeg_coefficient_store.h"
#include "jpeg_color.h"
#include "jpeg_huffman.h"
#include "jpeg_idct.h"
#include "jpeg_kernels.h"
#include "jpeg_tables.h"
#include "rasterkit/streambuf.h"

namespace rasterkit {

namespace {

constexpr int kStreamBufferSize = 2048;

struct FrameComponent {
  int id = 0;
  int sampling = 0;
  int quantTable = 0;
};

struct FrameHeader {
  int precision = 0;
  int width = 0, height = 0;
  int count = 0;  // Nf
  FrameComponent components[3];
  bool readable = false;
};

int ReadWord(StreamBuf& in) {
  const int high = in.GetByte();
  return high << 8 | in.GetByte();
}

// Reads a frame header whose length field was `length` and decides whether this decoder
// can read the frame.
FrameHeader ReadFrameHeader(StreamBuf& in, int length) {
  FrameHeader f;
  f.precision = in.GetByte();
  f.height = ReadWord(in);
  f.width = ReadWord(in);
  f.count = in.GetByte();
  const int components = f.count == 3 ? 3 : 1;
  for (int i = 0; i < components; ++i) {
    f.components[i].id = in.GetByte();
    f.components[i].sampling = in.GetByte();
    f.components[i].quantTable = in.GetByte();
  }
  const FrameComponent* c = f.components;
  bool ok =
      f.height != 0 && f.width != 0 && (f.count == 1 || f.count == 3) &&
      length == 3 * f.count + 8 && f.precision == 8 && c[0].id % 4 <= 1 && c[0].quantTable <= 3 &&
      (c[0].sampling == 0x11 || (f.count == 3 && (c[0].sampling == 0x21 || c[0].sampling == 0x22)));
  if (ok && f.count == 3) {
    ok = (c[1].id == 2 || c[1].id == c[0].id + 1) && (c[2].id == 3 || c[2].id == c[1].id + 1) &&
         c[1].quantTable <= 3 && c[2].quantTable <= 3 && c[1].sampling == 0x11 &&
         c[2].sampling == 0x11;
  }
  f.readable = ok;
  return f;
}

// Markers that stand alone, without a length field: RSTn, SOI and TEM.
bool HasNoLength(int marker) { return (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01; }

// The code of the next marker: an FF (then any fill bytes FF) and a non-zero byte; the
// pair FF 00 is passed over. Anything else raises EInvalidImage.
int ReadMarker(StreamBuf& in) {
  for (;;) {
    if (in.GetByte() != 0xFF) throw EInvalidImage();
    int code = in.GetByte();
    while (code == 0xFF) code = in.GetByte();
    if (code != 0) return code;
  }
}

class StreamPositionGuard {
 public:
  explicit StreamPositionGuard(TStream* stream) : stream_(stream), position_(stream->Position()) {}
  ~StreamPositionGuard() { stream_->SetPosition(position_); }
  StreamPositionGuard(const StreamPositionGuard&) = delete;
  StreamPositionGuard& operator=(const StreamPositionGuard&) = delete;

 private:
  TStream* stream_;
  int64_t position_;
};

int TestMarkers(StreamBuf& in, GFXFileDesc* desc) {
  for (;;) {
    if (in.GetByte() != 0xFF) return -1;
    int code = in.GetByte();
    while (code == 0xFF) code = in.GetByte();
    if (code == 0 || HasNoLength(code)) {
      if (code >= 0xD0 && code <= 0xD7) return -1;
      continue;
    }
    if (code == 0xD9 || code == 0xDA) return -1;
    const int length = ReadWord(in);
    const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (!frame) {
      in.Skip(length - 2);
      continue;
    }
    const FrameHeader f = ReadFrameHeader(in, length);
    desc->width = f.width;
    desc->height = f.height;
    desc->colour = f.count > 1;
    desc->indexed = false;
    desc->bitsPerPixel = f.count > 1 ? 24 : 8;
    desc->bitsPerChannel = 8;
    return f.readable && code <= 0xC2 ? 1 : -1;
  }
}

// Scan kinds.
enum ScanKind { kSequential, kDcFirst, kDcRefine, kAcFirst, kAcRefine };

// Frame modes.
enum Mode { kSingleScan = 0, kProgressive = 1, kMultiScan = -1 };

struct ScanBlock {
  int component;  // 0..2
  int sub;        // luminance block within the MCU
};

class Decoder {
 public:
  Decoder(Buffer& image, TStream* stream, GFXFileDesc* desc)
      : image_(image), stream_(stream), desc_(desc), in_(stream, kStreamBufferSize), bits_(in_) {}

  // Decodes the file; on an exception or a stop, an image that held coefficients is black.
  bool Run();

 private:
  void ReadFrame(int length);
  void ReadHuffmanTables(int length);
  void ReadQuantTables(int length);
  void ReadRestartInterval(int length);
  void PrepareFirstScan();
  void ReadScanHeader(int length);
  bool DecodeScan();
  void DecodeBlock(const ScanBlock& block, int16_t* coef);
  // Returns whether any AC coefficient is non-zero.
  bool DecodeSequential(int component, int16_t* coef);
  void DecodeDcFirst(int component, int16_t* coef);
  void DecodeAcFirst(int16_t* coef);
  void DecodeAcRefine(int16_t* coef);
  void PrepareQuant();
  // Transforms a block into out: one of a single level at once when hasAc is false (only
  // coefficient 0 may be non-zero); otherwise the block joins the queue, which is
  // transformed two blocks at a time by RunQueued. coef must stay until then.
  void TransformBlock(const int16_t* coef, int component, uint8_t* out, ptrdiff_t stride,
                      bool hasAc = true);
  void RunQueued();
  // Where the luminance block `sub` of the MCU at column x goes in the band's samples.
  uint8_t* LumaSamples(int x, int sub) {
    return band_[0] + ((sub >> hs_) * 8) * bandStride_[0] + x + (sub & hs_) * 8;
  }
  uint8_t* ChromaSamples(int component, int x) { return band_[component] + (x >> hs_); }
  // Writes the band of the MCU row at y, held in band_, to the image: the columns left of
  // `end`, clipped to the frame and to the image buffer.
  void OutputBand(int y, int end);
  // After a stop or a failure: the MCUs a sequential scan decoded in its last band go to
  // the image, and what it has not written turns black (the whole frame before any scan).
  void CompletePartialImage();
  bool McuVisible(int x, int y) const;
  void FinalPass();
  bool ReadMarkers();
  // The block in the coefficient store: within its MCU row first the luminance blocks MCU
  // after MCU, then one Cb and one Cr block per MCU.
  size_t StoreIndex(int component, int sub, size_t column) const;
  int16_t* StoreBlock(int component, int sub, size_t mcu) {
    return store_.Block(mcu / mcusPerRow_, StoreIndex(component, sub, mcu % mcusPerRow_));
  }
  int64_t RemainingBytes();

  Buffer& image_;
  TStream* stream_;
  GFXFileDesc* desc_;
  StreamBuf in_;
  JpegBitReader bits_;

  bool haveFrame_ = false;
  FrameHeader frame_;
  int hs_ = 0, vs_ = 0;
  int mcuWidth_ = 8, mcuHeight_ = 8, blocksPerMcu_ = 1;
  size_t mcusPerRow_ = 0, mcuRows_ = 0;
  int clipRight_ = -1, clipBottom_ = -1;  // last pixel written: frame and buffer overlap
  Mode mode_ = kSingleScan;
  bool scanSeen_ = false;

  int32_t quant_[4][64] = {};  // zigzag order; entry 0 == 0: undefined
  JpegHuffmanTable dcTables_[4], acTables_[4];
  int restartInterval_ = 0;

  JpegCoefficientStore store_;  // of progressive and multi-scan frames
  bool storeInImage_ = false;   // store_ uses the image's pixel memory

  // Current scan.
  ScanKind kind_ = kSequential;
  int ss_ = 0, se_ = 0, ah_ = 0, al_ = 0;
  int scanComponents_ = 0;
  int scanDc_[3] = {}, scanAc_[3] = {};  // Huffman tables per frame component
  std::vector<ScanBlock> mcuBlocks_;
  bool blockMcu_ = false;  // a scan of component 1 alone: one 8 x 8 block per MCU
  int32_t predictors_[3] = {};
  int eobRun_ = 0;

  // Samples of one MCU row, per component: mcuHeight_ rows of luminance, 8 of each
  // chroma, every row as wide as the MCUs of the row.
  std::vector<uint8_t> bandSamples_;
  uint8_t* band_[3] = {};
  ptrdiff_t bandStride_[3] = {};
  // A sequential scan has written every pixel above pendingTop_ and, in the band starting
  // there, those left of pendingLeft_; the image is cleared at the first scan otherwise.
  // cleared_: nothing is left to clear (also before the frame's image is prepared).
  int pendingTop_ = 0, pendingLeft_ = 0;
  bool cleared_ = true;
  // Per frame component: its quantisation table in natural order, held to the ceiling
  // the transform kernels take (larger entries give the same clamped products).
  int16_t componentQuant_[3][64] = {};
  JpegIdctJob queued_[2] = {};
  int queuedCount_ = 0;
  const JpegKernels& kernels_ = JpegBestKernels();
};

void Decoder::ReadFrame(int length) {
  if (haveFrame_) throw EInvalidImage();
  frame_ = ReadFrameHeader(in_, length);
  if (!frame_.readable || !ImageSizeAllowed(frame_.width, frame_.height)) throw EInvalidImage();
  haveFrame_ = true;
  hs_ = (frame_.components[0].sampling >> 4) - 1;
  vs_ = (frame_.components[0].sampling & 15) - 1;
  mcuWidth_ = 8 << hs_;
  mcuHeight_ = 8 << vs_;
  blocksPerMcu_ = (hs_ + 1) * (vs_ + 1);
  mcusPerRow_ = (static_cast<size_t>(frame_.width) + mcuWidth_ - 1) / mcuWidth_;
  mcuRows_ = (static_cast<size_t>(frame_.height) + mcuHeight_ - 1) / mcuHeight_;
  // Every MCU costs at least a bit in the first scan that covers it (two bits per
  // block in a sequential scan): refuse a header whose data cannot be in the file.
  const int64_t mcus = static_cast<int64_t>(mcusPerRow_ * mcuRows_);
  if (RemainingBytes() < mcus / (mode_ == kProgressive ? 8 : 4)) throw EInvalidImage();
  if (image_.Empty()) image_.Alloc(Pair<int>(frame_.width, frame_.height));
  clipRight_ = std::min(frame_.width - 1, image_.right);
  clipBottom_ = std::min(frame_.height - 1, image_.bottom);
  cleared_ = false;
}

int64_t Decoder::RemainingBytes() {
  return stream_->Size() - stream_->Position() + (in_.filled - in_.position);
}

void Decoder::ReadHuffmanTables(int length) {
  int left = length - 2;
  while (left > 0) {
    const int classAndId = in_.GetByte();
    if ((classAndId & 0xEC) != 0 || left < 17) throw EInvalidImage();
    uint8_t counts[16];
    in_.Read(counts, 16);
    int total = 0;
    for (uint8_t n : counts) total += n;
    left -= 17;
    if (total > 256 || total > left) throw EInvalidImage();
    uint8_t values[256];
    in_.Read(values, total);
    left -= total;
    JpegHuffmanTable& table = (classAndId >> 4 ? acTables_ : dcTables_)[classAndId & 3];
    table.Build(counts, values);
  }
}

void Decoder::ReadQuantTables(int length) {
  int left = length - 2;
  while (left > 0) {
    const int precisionAndId = in_.GetByte();
    const int precision = precisionAndId >> 4, id = precisionAndId & 15;
    const int size = precision == 0 ? 64 : 128;
    if (id > 3 || precision > 1 || left - 1 < size) throw EInvalidImage();
    for (int i = 0; i < 64; ++i) quant_[id][i] = precision == 0 ? in_.GetByte() : ReadWord(in_);
    left -= 1 + size;
  }
}

void Decoder::ReadRestartInterval(int length) {
  if (length != 4) throw EInvalidImage();
  restartInterval_ = ReadWord(in_);
}

void Decoder::PrepareFirstScan() {
  if (mode_ != kSingleScan) {
    image_.Box(Rect(0, 0, frame_.width - 1, frame_.height - 1), 0);
    cleared_ = true;
    // An image of the frame's size whose rows follow one another (one allocated here, or
    // one given), black so far, hosts the coefficients of its own rows.
    std::vector<uint8_t*> hosts;
    std::vector<size_t> hostBytes;
    const bool host = image_.Bounds() == Rect(0, 0, frame_.width - 1, frame_.height - 1) &&
                      image_.stride == frame_.width;
    if (host) {
      for (size_t band = 0; band < mcuRows_; ++band) {
        const int top = static_cast<int>(band) * mcuHeight_;
        const int rows = std::min(mcuHeight_, frame_.height - top);
        hosts.push_back(reinterpret_cast<uint8_t*>(image_.Row(top)));
        hostBytes.push_back(static_cast<size_t>(rows) * static_cast<size_t>(frame_.width) *
                            sizeof(uint32_t));
      }
    }
    store_.Reset(mcuRows_, mcusPerRow_ * (frame_.count + blocksPerMcu_ - 1), hosts, hostBytes);
    storeInImage_ = host;
  }
  const size_t lumaStride = mcusPerRow_ * mcuWidth_, chromaStride = mcusPerRow_ * 8;
  bandSamples_.resize(lumaStride * mcuHeight_ + 2 * chromaStride * 8);
  band_[0] = bandSamples_.data();
  band_[1] = band_[0] + lumaStride * mcuHeight_;
  band_[2] = band_[1] + chromaStride * 8;
  bandStride_[0] = static_cast<ptrdiff_t>(lumaStride);
  bandStride_[1] = bandStride_[2] = static_cast<ptrdiff_t>(chromaStride);
  const uint8_t* stdQuant[2] = {kStdLuminanceQuant, kStdChrominanceQuant};
  for (int t = 0; t < 2; ++t) {
    if (quant_[t][0] == 0) std::copy(stdQuant[t], stdQuant[t] + 64, quant_[t]);
  }
  const JpegHuffmanSpec* stdDc[2] = {&kStdDcLuminance, &kStdDcChrominance};
  const JpegHuffmanSpec* stdAc[2] = {&kStdAcLuminance, &kStdAcChrominance};
  for (int t = 0; t < 2; ++t) {
    if (!dcTables_[t].defined) dcTables_[t].Build(stdDc[t]->counts, stdDc[t]->values);
    if (!acTables_[t].defined) acTables_[t].Build(stdAc[t]->counts, stdAc[t]->values);
  }
}

void Decoder::ReadScanHeader(int length) {
  if (!haveFrame_) throw EInvalidImage();
  const int count = in_.GetByte();
  if (!scanSeen_) {
    if (count != frame_.count && mode_ == kSingleScan) mode_ = kMultiScan;
    PrepareFirstScan();
    scanSeen_ = true;
  }
  if (count == 0 || length != 2 * count + 6 || count > frame_.count) throw EInvalidImage();
  scanComponents_ = count;
  mcuBlocks_.clear();
  int scanned[3];
  for (int i = 0; i < count; ++i) {
    const int id = in_.GetByte();
    const int tables = in_.GetByte();
    int c = 0;
    while (c < frame_.count && frame_.components[c].id != id) ++c;
    if (c == frame_.count || (tables & 0xCC) != 0) throw EInvalidImage();
    if (mode_ == kSingleScan && c != i) throw EInvalidImage();
    scanDc_[c] = tables >> 4;
    scanAc_[c] = tables & 3;
    if (mode_ != kProgressive &&
        (quant_[frame_.components[c].quantTable][0] == 0 || !dcTables_[scanDc_[c]].defined ||
         !acTables_[scanAc_[c]].defined)) {
      throw EInvalidImage();
    }
    const int blocks = c == 0 && count >= 2 ? blocksPerMcu_ : 1;
    for (int b = 0; b < blocks; ++b) mcuBlocks_.push_back({c, b});
    scanned[i] = c;
  }
  blockMcu_ = count == 1 && scanned[0] == 0;
  ss_ = in_.GetByte();
  se_ = in_.GetByte();
  const int approximation = in_.GetByte();
  ah_ = approximation >> 4;
  al_ = approximation & 15;
  if (mode_ != kProgressive) {
    kind_ = kSequential;
    return;
  }
  kind_ = ss_ == 0 ? (ah_ == 0 ? kDcFirst : kDcRefine) : (ah_ == 0 ? kAcFirst : kAcRefine);
  bool ok = ss_ <= se_ && se_ <= 63 && al_ <= 13 && (ah_ == 0 || ah_ == al_ + 1);
  if (kind_ == kDcFirst && se_ != 0) ok = false;
  if (ss_ != 0 && count != 1) ok = false;
  for (int i = 0; i < count && ok; ++i) {
    const int c = scanned[i];
    if (kind_ == kDcFirst && !dcTables_[scanDc_[c]].defined) ok = false;
    if (ss_ != 0 && !acTables_[scanAc_[c]].defined) ok = false;
  }
  if (!ok) throw EInvalidImage();
}

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

bool Decoder::DecodeSequential(int component, int16_t* coef) {
  std::memset(coef, 0, 64 * sizeof(int16_t));
  const int size = bits_.Decode(dcTables_[scanDc_[component]]);
  if (size > 11) throw EInvalidImage();
  if (size != 0)
    predictors_[component] = Clamp16(predictors_[component] + bits_.ReceiveExtend(size));
  coef[0] = static_cast<int16_t>(predictors_[component]);
  return bits_.DecodeAc(acTables_[scanAc_[component]], kZigzag, coef);
}

void Decoder::DecodeDcFirst(int component, int16_t* coef) {
  const int size = bits_.Decode(dcTables_[scanDc_[component]]);
  if (size > 11) throw EInvalidImage();
  if (size != 0) {
    predictors_[component] =
        Clamp16(predictors_[component] + bits_.ReceiveExtend(size) * (int32_t{1} << al_));
  }
  coef[0] = static_cast<int16_t>(predictors_[component]);
}

void Decoder::DecodeAcFirst(int16_t* coef) {
  if (eobRun_ > 0) {
    --eobRun_;
    return;
  }
  const JpegHuffmanTable& ac = acTables_[scanAc_[mcuBlocks_[0].component]];
  for (int k = ss_; k <= se_; ++k) {
    const int rs = bits_.Decode(ac);
    const int run = rs >> 4, size = rs & 15;
    if (size != 0) {
      k += run;
      if (k > 63) throw EInvalidImage();
      coef[kZigzag[k]] = Clamp16(bits_.ReceiveExtend(size) * (int32_t{1} << al_));
    } else if (run == 15) {
      k += 15;
    } else {
      eobRun_ = (1 << run) - 1 + (run > 0 ? bits_.Receive(run) : 0);
      break;
    }
  }
}

void Decoder::DecodeAcRefine(int16_t* coef) {
  const int32_t plus = int32_t{1} << al_, minus = -plus;
  // A correction bit for a coefficient that is already non-zero moves it away from zero.
  auto refine = [&](int16_t& c) {
    if (bits_.Bit() && (c & plus) == 0) c = Clamp16(c + (c >= 0 ? plus : minus));
  };
  const JpegHuffmanTable& ac = acTables_[scanAc_[mcuBlocks_[0].component]];
  int k = ss_;
  if (eobRun_ == 0) {
    for (; k <= se_; ++k) {
      const int rs = bits_.Decode(ac);
      int run = rs >> 4;
      const int size = rs & 15;
      int32_t value = 0;
      if (size != 0) {
        value = bits_.Bit() ? plus : minus;
      } else if (run != 15) {
        eobRun_ = (1 << run) + (run > 0 ? bits_.Receive(run) : 0);
        break;
      }
      // Pass `run` zero coefficients, refining the non-zero ones met on the way.
      for (; k <= se_; ++k) {
        int16_t& c = coef[kZigzag[k]];
        if (c != 0) {
          refine(c);
        } else if (run-- == 0) {
          break;
        }
      }
      if (value != 0) {
        if (k > 63) throw EInvalidImage();
        coef[kZigzag[k]] = static_cast<int16_t>(value);
      }
    }
  }
  if (eobRun_ > 0) {
    for (; k <= se_; ++k) {
      int16_t& c = coef[kZigzag[k]];
      if (c != 0) refine(c);
    }
    --eobRun_;
  }
}

void Decoder::DecodeBlock(const ScanBlock& block, int16_t* coef) {
  switch (kind_) {
    case kSequential:
      DecodeSequential(block.component, coef);
      break;
    case kDcFirst:
      DecodeDcFirst(block.component, coef);
      break;
    case kDcRefine:
      if (bits_.Bit()) coef[0] = static_cast<int16_t>(coef[0] | (1 << al_));
      break;
    case kAcFirst:
      DecodeAcFirst(coef);
      break;
    case kAcRefine:
      DecodeAcRefine(coef);
      break;
  }
}

size_t Decoder::StoreIndex(int component, int sub, size_t column) const {
  return component == 0 ? column * blocksPerMcu_ + sub
                        : mcusPerRow_ * (blocksPerMcu_ + component - 1) + column;
}

void Decoder::PrepareQuant() {
  for (int c = 0; c < frame_.count; ++c) {
    const int32_t* q = quant_[frame_.components[c].quantTable];
    for (int i = 0; i < 64; ++i) {
      componentQuant_[c][kZigzag[i]] = static_cast<int16_t>(std::min(q[i], kJpegQuantCeiling));
    }
  }
}

void Decoder::TransformBlock(const int16_t* coef, int component, uint8_t* out, ptrdiff_t stride,
                             bool hasAc) {
  if (hasAc) {
    queued_[queuedCount_++] = {coef, componentQuant_[component], out, stride};
    if (queuedCount_ == 2) RunQueued();
    return;
  }
  const uint8_t level = JpegDcOnlySample(coef[0] * componentQuant_[component][0]);
  for (int row = 0; row < 8; ++row) std::memset(out + row * stride, level, 8);
}

void Decoder::RunQueued() {
  if (queuedCount_ == 2) {
    kernels_.inverseDctPair(queued_);
  } else if (queuedCount_ == 1) {
    const JpegIdctJob& job = queued_[0];
    kernels_.inverseDct(job.coef, job.quant, job.out, job.stride);
  }
  queuedCount_ = 0;
}

bool Decoder::McuVisible(int x, int y) const {
  return x <= clipRight_ && y <= clipBottom_ && x + mcuWidth_ > image_.left &&
         y + mcuHeight_ > image_.top;
}

void Decoder::OutputBand(int y, int end) {
  const int left = std::max(0, image_.left), top = std::max(y, image_.top);
  const int right = std::min(end - 1, clipRight_);
  const int bottom = std::min(y + mcuHeight_ - 1, clipBottom_);
  if (left > right) return;
  for (int row = top - y; row <= bottom - y; ++row) {
    uint32_t* dst = &image_.At(left, y + row);
    int column = left, count = right - left + 1;
    const uint8_t* luma = band_[0] + row * bandStride_[0];
    if (frame_.count == 1) {
      kernels_.greyRow(luma + column, count, dst);
      continue;
    }
    const uint8_t* cb = band_[1] + (row >> vs_) * bandStride_[1];
    const uint8_t* cr = band_[2] + (row >> vs_) * bandStride_[2];
    if ((column & hs_) != 0) {
      // A clipped start in the middle of a shared chroma sample: that pixel alone.
      JpegYccRowPortable(luma + column, cb + (column >> hs_), cr + (column >> hs_), 0, 1, dst);
      ++column, ++dst, --count;
    }
    kernels_.yccRow(luma + column, cb + (column >> hs_), cr + (column >> hs_), hs_, count, dst);
  }
}

void Decoder::CompletePartialImage() {
  if (cleared_) return;
  OutputBand(pendingTop_, pendingLeft_);
  const int bandBottom = pendingTop_ + mcuHeight_ - 1;
  image_.Box(Rect(pendingLeft_, pendingTop_, frame_.width - 1, bandBottom), 0);
  image_.Box(Rect(0, bandBottom + 1, frame_.width - 1, frame_.height - 1), 0);
  cleared_ = true;
}

bool Decoder::DecodeScan() {
  bits_.Reset();
  std::fill(std::begin(predictors_), std::end(predictors_), 0);
  eobRun_ = 0;
  int restartsLeft = restartInterval_;
  int restartNumber = 0;
  const int stepX = blockMcu_ ? 8 : mcuWidth_, stepY = blockMcu_ ? 8 : mcuHeight_;
  int16_t local[6][64];  // at most four luminance and two chroma blocks
  bool hasAc[6];
  if (mode_ == kSingleScan) PrepareQuant();
  for (int y = 0; y < frame_.height; y += stepY) {
    if (mode_ == kSingleScan && y > image_.bottom) break;
    for (int x = 0; x < frame_.width; x += stepX) {
      if (restartInterval_ != 0) {
        if (restartsLeft == 0) {
          bits_.Restart(restartNumber);
          std::fill(std::begin(predictors_), std::end(predictors_), 0);
          eobRun_ = 0;
          restartNumber = (restartNumber + 1) & 7;
          restartsLeft = restartInterval_;
        }
        --restartsLeft;
      }
      if (mode_ == kSingleScan) {
        for (size_t i = 0; i < mcuBlocks_.size(); ++i)
          hasAc[i] = DecodeSequential(mcuBlocks_[i].component, local[i]);
        pendingLeft_ = x + mcuWidth_;
        if (!McuVisible(x, y)) continue;
        for (size_t i = 0; i < mcuBlocks_.size(); ++i) {
          const ScanBlock& b = mcuBlocks_[i];
          if (b.component == 0) {
            const int bx = (b.sub & hs_) * 8, by = (b.sub >> hs_) * 8;
            if (x + bx > clipRight_ || y + by > clipBottom_) continue;
            TransformBlock(local[i], 0, LumaSamples(x, b.sub), bandStride_[0], hasAc[i]);
          } else {
            TransformBlock(local[i], b.component, ChromaSamples(b.component, x),
                           bandStride_[b.component], hasAc[i]);
          }
        }
        RunQueued();
      } else if (blockMcu_) {
        const size_t bx = x / 8, by = y / 8;
        const size_t mcu = (by >> vs_) * mcusPerRow_ + (bx >> hs_);
        const int sub = static_cast<int>(((by & vs_) << hs_) + (bx & hs_));
        DecodeBlock(mcuBlocks_[0], StoreBlock(0, sub, mcu));
      } else {
        const size_t mcu = static_cast<size_t>(y / mcuHeight_) * mcusPerRow_ + x / mcuWidth_;
        for (const ScanBlock& b : mcuBlocks_) {
          DecodeBlock(b, StoreBlock(b.component, b.sub, mcu));
        }
      }
    }
    if (mode_ == kSingleScan) {
      OutputBand(y, frame_.width);
      pendingTop_ = y + mcuHeight_, pendingLeft_ = 0;
    }
    if (!GFXFile::StepStream(stream_)) return false;
  }
  return true;
}

void Decoder::FinalPass() {
  for (int c = 0; c < frame_.count; ++c) {
    if (quant_[frame_.components[c].quantTable][0] == 0) throw EInvalidImage();
  }
  PrepareQuant();
  std::vector<int16_t> scratch;
  for (int y = 0; y < frame_.height; y += mcuHeight_) {
    if (y > image_.bottom) break;
    // The band's coefficients leave its rows before the rows receive pixels.
    const int16_t* band = store_.TakeBand(static_cast<size_t>(y / mcuHeight_), scratch);
    size_t column = 0;
    for (int x = 0; x < frame_.width; x += mcuWidth_, ++column) {
      if (!McuVisible(x, y)) continue;
      for (int b = 0; b < blocksPerMcu_; ++b) {
        TransformBlock(band + StoreIndex(0, b, column) * 64, 0, LumaSamples(x, b), bandStride_[0]);
      }
      for (int c = 1; c < frame_.count; ++c) {
        TransformBlock(band + StoreIndex(c, 0, column) * 64, c, ChromaSamples(c, x),
                       bandStride_[c]);
      }
    }
    RunQueued();
    OutputBand(y, frame_.width);
  }
  storeInImage_ = false;
}

bool Decoder::Run() {
  bool finished = false;
  try {
    finished = ReadMarkers();
  } catch (...) {
    if (storeInImage_) image_.Box(Rect(0, 0, frame_.width - 1, frame_.height - 1), 0);
    CompletePartialImage();
    throw;
  }
  if (!finished) CompletePartialImage();
  if (storeInImage_) image_.Box(Rect(0, 0, frame_.width - 1, frame_.height - 1), 0);
  return finished;
}

bool Decoder::ReadMarkers() {
  if (in_.GetByte() != 0xFF || in_.GetByte() != 0xD8) throw EInvalidImage();
  int marker = ReadMarker(in_);
  for (;;) {
    if (marker == 0xD9) {  // EOI
      if (store_.Empty()) throw EInvalidImage();
      FinalPass();
      return true;
    }
    if (HasNoLength(marker)) {
      marker = ReadMarker(in_);
      continue;
    }
    const int length = ReadWord(in_);
    if (length < 2) throw EInvalidImage();
    switch (marker) {
      case 0xC2:
        mode_ = kProgressive;
        if (desc_ != nullptr) desc_->interlaced = true;
        [[fallthrough]];
      case 0xC0:
      case 0xC1:
        ReadFrame(length);
        break;
      case 0xC3:
      case 0xC5:
      case 0xC6:
      case 0xC7:
      case 0xC9:
      case 0xCA:
      case 0xCB:
      case 0xCC:
      case 0xCD:
      case 0xCE:
      case 0xCF:
        throw EInvalidImage();
      case 0xC4:
        ReadHuffmanTables(length);
        break;
      case 0xDB:
        ReadQuantTables(length);
        break;
      case 0xDD:
        ReadRestartInterval(length);
        break;
      case 0xDA: {
        ReadScanHeader(length);
        if (!DecodeScan()) return false;
        if (mode_ == kSingleScan) return true;
        marker = bits_.NextMarker();
        continue;
      }
      default:
        in_.Skip(length - 2);
        break;
    }
    marker = ReadMarker(in_);
  }
}

}  // namespace

int JpegTestStream(TStream* stream, GFXFileDesc* desc) {
  StreamPositionGuard guard(stream);
  uint8_t magic[2] = {};
  if (stream->Read(magic, 2) != 2 || magic[0] != 0xFF || magic[1] != 0xD8) return 0;
  if (desc == nullptr) return -1;
  desc->Clear();
  int answer = -1;
  try {
    StreamBuf in(stream, kStreamBufferSize);
    answer = TestMarkers(in, desc);
  } catch (const EReadError&) {
    answer = -1;  // the data ends before a frame header: a JPEG we cannot read
  }
  desc->imageCount = answer == 1 ? 1 : 0;
  return answer;
}

bool JpegLoadStream(Buffer& image, TStream* stream, GFXFileDesc* desc) {
  Decoder decoder(image, stream, desc);
  return decoder.Run();
}

}  // namespace rasterkit
