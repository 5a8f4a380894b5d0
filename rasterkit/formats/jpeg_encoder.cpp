// JPEG encoder: file layout, colour conversion, transform and quantisation of 8x8
// blocks, and the two ways of ordering the coded data (baseline and progressive).
#include "jpeg_encoder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "jpeg_entropy_encoder.h"
#include "jpeg_kernels.h"
#include "jpeg_huffman_encode.h"
#include "jpeg_tables.h"

namespace rasterkit {

namespace {

constexpr int kMaxSide = 65535;

// SOI, a JFIF APP0 (version 1.01, no density units, 1:1, no thumbnail) and the comment.
constexpr uint8_t kHead[36] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',
                               'F',  0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
                               0x00, 0x00, 0xFF, 0xFE, 0x00, 0x0E, 'V',  'i',  'n',
                               't',  'o',  'm',  'a',  ' ',  'L',  't',  'd',  '.'};

// Level-shifted samples of up to kColumns blocks side by side: eight rows of Y, Cb and Cr
// (grey images use Y only), and the blocks' quantised coefficients. A row of blocks is
// worked through in such pieces, so that both stay in the first-level cache. Where the
// blocks reach past the image, the last column and the last row are repeated: the
// padding then costs no coefficients beyond those of the pixels themselves, and the
// decoded edge stays true to the image.
class BlockStrip {
 public:
  static constexpr int32_t kColumns = 32;

  // Reads the blocks from column first on (columns of them) of the row of blocks at y.
  void Load(const JpegKernels& kernels, const Buffer& image, int32_t y, int32_t first,
            int32_t columns) {
    columns_ = columns;
    const int32_t left = 8 * first, available = image.Width() - left;
    const int32_t whole = std::min(available, 8 * columns) & ~7;
    const int rows = std::min(8, image.bottom - y + 1);
    for (int row = 0; row < 8; ++row) {
      int16_t* out[3] = {Row(0, row), Row(1, row), Row(2, row)};
      if (row >= rows) {
        for (int c = 0; c < 3; ++c) std::copy_n(Row(c, rows - 1), 8 * columns, out[c]);
        continue;
      }
      const uint32_t* src = image.Row(y + row) + left;
      kernels.rgbToYcc(src, whole, out[0], out[1], out[2]);
      if (whole < 8 * columns) {
        uint32_t padded[8];
        for (int col = 0; col < 8; ++col) padded[col] = src[std::min(whole + col, available - 1)];
        kernels.rgbToYcc(padded, 8, out[0] + whole, out[1] + whole, out[2] + whole);
      }
    }
  }
  int32_t Columns() const { return columns_; }
  static constexpr ptrdiff_t Stride() { return 8 * kColumns; }
  // The top left sample of the first block of a component.
  const int16_t* Samples(int component) const { return samples_.data() + component * 8 * Stride(); }
  // The quantised blocks of a component, one per column.
  int16_t (*Coefficients(int component))[64] { return coefficients_.get() + component * kColumns; }

 private:
  int16_t* Row(int component, int row) {
    return samples_.data() + (component * 8 + row) * Stride();
  }

  int32_t columns_ = 0;
  std::vector<int16_t> samples_ = std::vector<int16_t>(3 * 8 * Stride());
  std::unique_ptr<int16_t[][64]> coefficients_ = std::make_unique<int16_t[][64]>(3 * kColumns);
};

// Quantisation table scaled for a quality: its entries in zigzag order as the file
// carries them, and the divisors of the transform's outputs in natural order.
struct QuantTable {
  uint8_t entry[64];
  JpegQuantDivisors divisors;

  QuantTable(const uint8_t standard[64], int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    for (int i = 0; i < 64; ++i) {
      const int q = std::clamp((standard[i] * scale + 50) / 100, 1, 255);
      entry[i] = static_cast<uint8_t>(q);
      divisors.Set(kZigzag[i], q);
    }
  }
};

void PutBE16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void WriteSegment(TStream* stream, const std::vector<uint8_t>& bytes) {
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void WriteQuantTable(TStream* stream, const QuantTable& table, int id) {
  std::vector<uint8_t> s = {0xFF, 0xDB, 0x00, 67, static_cast<uint8_t>(id)};
  s.insert(s.end(), table.entry, table.entry + 64);
  WriteSegment(stream, s);
}

void WriteFrameHeader(TStream* stream, bool progressive, int width, int height, int components) {
  std::vector<uint8_t> s = {0xFF, static_cast<uint8_t>(progressive ? 0xC2 : 0xC0)};
  PutBE16(s, 8 + 3 * components);
  s.push_back(8);
  PutBE16(s, height);
  PutBE16(s, width);
  s.push_back(static_cast<uint8_t>(components));
  for (int c = 0; c < components; ++c)
    s.insert(s.end(), {static_cast<uint8_t>(c + 1), 0x11, static_cast<uint8_t>(c == 0 ? 0 : 1)});
  WriteSegment(stream, s);
}

// tableClass 0 = DC, 1 = AC.
void WriteHuffmanTable(TStream* stream, int tableClass, int id, const uint8_t counts[16],
                       const uint8_t* values) {
  int n = 0;
  for (int l = 0; l < 16; ++l) n += counts[l];
  std::vector<uint8_t> s(5 + 16 + n);
  s[0] = 0xFF;
  s[1] = 0xC4;
  s[2] = static_cast<uint8_t>((19 + n) >> 8);
  s[3] = static_cast<uint8_t>(19 + n);
  s[4] = static_cast<uint8_t>(tableClass << 4 | id);
  std::copy(counts, counts + 16, s.begin() + 5);
  std::copy(values, values + n, s.begin() + 21);
  WriteSegment(stream, s);
}

// One scan header; tables[i] is the table byte (Td << 4 | Ta) of the i-th component.
void WriteScanHeader(TStream* stream, const std::vector<int>& components,
                     const std::vector<uint8_t>& tables, int ss, int se, int ah, int al) {
  std::vector<uint8_t> s = {0xFF, 0xDA};
  PutBE16(s, 6 + 2 * static_cast<int>(components.size()));
  s.push_back(static_cast<uint8_t>(components.size()));
  for (size_t i = 0; i < components.size(); ++i)
    s.insert(s.end(), {static_cast<uint8_t>(components[i] + 1), tables[i]});
  s.insert(s.end(), {static_cast<uint8_t>(ss), static_cast<uint8_t>(se),
                     static_cast<uint8_t>(ah << 4 | al)});
  WriteSegment(stream, s);
}

// The image's rows of blocks and the way each block is read, transformed and quantised.
struct BlockSource {
  const Buffer& image;
  int components;
  const QuantTable* quant[3];
  const JpegKernels& kernels = JpegBestKernels();

  // Calls visit(blocks) for every block position of the row of blocks at y, left to
  // right, with blocks[c] the quantised coefficients of component c in natural order,
  // rounded to nearest with halves away from zero.
  template <class Visit>
  void EncodeRow(BlockStrip& strip, int32_t y, Visit&& visit) const {
    const int32_t columns = (image.Width() + 7) / 8;
    for (int32_t first = 0; first < columns; first += BlockStrip::kColumns) {
      strip.Load(kernels, image, y, first, std::min(BlockStrip::kColumns, columns - first));
      for (int c = 0; c < components; ++c)
        kernels.forwardDctQuantise(strip.Samples(c), strip.Stride(), strip.Columns(),
                                   quant[c]->divisors, strip.Coefficients(c));
      for (int32_t column = 0; column < strip.Columns(); ++column) {
        const int16_t* blocks[3] = {strip.Coefficients(0)[column], strip.Coefficients(1)[column],
                                    strip.Coefficients(2)[column]};
        visit(blocks);
      }
    }
  }
};

bool EncodeBaseline(const BlockSource& source, TStream* stream) {
  const int components = source.components;
  JpegHuffmanCodes codes[4];
  codes[0].Build(kStdDcLuminance.counts, kStdDcLuminance.values);
  codes[1].Build(kStdAcLuminance.counts, kStdAcLuminance.values);
  codes[2].Build(kStdDcChrominance.counts, kStdDcChrominance.values);
  codes[3].Build(kStdAcChrominance.counts, kStdAcChrominance.values);
  WriteHuffmanTable(stream, 0, 0, kStdDcLuminance.counts, kStdDcLuminance.values);
  WriteHuffmanTable(stream, 1, 0, kStdAcLuminance.counts, kStdAcLuminance.values);
  if (components == 3) {
    WriteHuffmanTable(stream, 0, 1, kStdDcChrominance.counts, kStdDcChrominance.values);
    WriteHuffmanTable(stream, 1, 1, kStdAcChrominance.counts, kStdAcChrominance.values);
  }
  std::vector<int> ids(components);
  std::vector<uint8_t> tables(components);
  for (int c = 0; c < components; ++c) ids[c] = c, tables[c] = c == 0 ? 0x00 : 0x11;
  WriteScanHeader(stream, ids, tables, 0, 63, 0, 0);

  JpegEntropyEncoder entropy(stream);
  const JpegHuffmanCodes* slots[4] = {&codes[0], &codes[1], &codes[2], &codes[3]};
  entropy.StartWriting(slots);
  const Buffer& image = source.image;
  int predictor[3] = {};
  BlockStrip strip;
  for (int32_t y = image.top; y <= image.bottom; y += 8) {
    source.EncodeRow(strip, y, [&](const int16_t* const(&blocks)[3]) {
      for (int c = 0; c < components; ++c)
        entropy.Sequential(blocks[c], predictor[c], c == 0 ? 0 : 2, c == 0 ? 1 : 3);
      entropy.EndMcu();
    });
    if (!GFXFile::StepRow(y - image.top, image.Height())) return false;
  }
  entropy.FinishScan(1);
  return true;
}

// One scan of the progressive script. component 0 = all components interleaved, 1..3 one
// component (Y, Cb, Cr).
struct ProgressiveScan {
  int component, ss, se, ah, al;
};
constexpr ProgressiveScan kScript[10] = {
    {0, 0, 0, 0, 1},  {1, 1, 5, 0, 2}, {3, 1, 63, 0, 1}, {2, 1, 63, 0, 1}, {1, 6, 63, 0, 2},
    {1, 1, 63, 2, 1}, {0, 0, 0, 1, 0}, {3, 1, 63, 1, 0}, {2, 1, 63, 1, 0}, {1, 1, 63, 1, 0}};

// Quantised coefficients of the whole image, blocks in raster order, one plane per
// component, each block in zigzag order.
class CoefficientStore {
 public:
  explicit CoefficientStore(const BlockSource& source)
      : blocks_(static_cast<size_t>((source.image.Width() + 7) / 8) *
                ((source.image.Height() + 7) / 8)),
        coefficients_(blocks_ * source.components * 64) {
    const Buffer& image = source.image;
    BlockStrip strip;
    size_t index = 0;
    for (int32_t y = image.top; y <= image.bottom; y += 8) {
      source.EncodeRow(strip, y, [&](const int16_t* const(&blocks)[3]) {
        for (int c = 0; c < source.components; ++c) {
          int16_t* stored = Block(c, index);
          for (int i = 0; i < 64; ++i) stored[i] = blocks[c][kZigzag[i]];
        }
        ++index;
      });
    }
  }
  size_t Blocks() const { return blocks_; }
  int16_t* Block(int component, size_t index) {
    return coefficients_.data() + (component * blocks_ + index) * 64;
  }

 private:
  size_t blocks_;
  std::vector<int16_t> coefficients_;
};

// Codes (or counts) every block of a scan. DC scans use slot 0 for luminance and slot 1
// for chrominance; AC scans use slot 0.
void RunScan(JpegEntropyEncoder& entropy, CoefficientStore& store, const ProgressiveScan& scan,
             const std::vector<int>& components) {
  int predictor[3] = {};
  for (size_t b = 0; b < store.Blocks(); ++b) {
    for (int c : components) {
      const int16_t* block = store.Block(c, b);
      if (scan.ss == 0 && scan.ah == 0)
        entropy.DcFirst(block, predictor[c], scan.al, c == 0 ? 0 : 1);
      else if (scan.ss == 0)
        entropy.DcRefine(block, scan.al);
      else if (scan.ah == 0)
        entropy.AcFirst(block, scan.ss, scan.se, scan.al, 0);
      else
        entropy.AcRefine(block, scan.ss, scan.se, scan.al, 0);
    }
    entropy.EndMcu();
  }
  entropy.FinishScan(0);
}

bool EncodeProgressive(CoefficientStore& store, bool grey, TStream* stream) {
  JpegEntropyEncoder entropy(stream);
  for (int number = 0; number < 10; ++number) {
    const ProgressiveScan& scan = kScript[number];
    if (!grey || scan.component <= 1) {
      std::vector<int> components;
      if (scan.component == 0 && !grey)
        components = {0, 1, 2};
      else
        components = {std::max(scan.component - 1, 0)};
      const bool dc = scan.ss == 0;
      const bool chroma = scan.component >= 2;

      JpegHuffmanCodes codes[2];
      if (!(dc && scan.ah != 0)) {
        std::vector<uint32_t> freq(2 * kJpegFrequencySlots, 0);
        uint32_t* const counts[4] = {freq.data(), freq.data() + kJpegFrequencySlots, nullptr,
                                     nullptr};
        entropy.StartCounting(counts);
        RunScan(entropy, store, scan, components);
        const int tables = components.size() > 1 ? 2 : 1;
        for (int t = 0; t < tables; ++t) {
          JpegHuffmanDefinition definition;
          JpegBuildOptimalTable(counts[t], definition);
          WriteHuffmanTable(stream, dc ? 0 : 1, t == 1 || chroma ? 1 : 0, definition.counts,
                            definition.values);
          codes[t].Build(definition.counts, definition.values);
        }
      }
      // Each component names only the table the scan uses; refinement of DC uses none.
      std::vector<uint8_t> tableBytes;
      for (int c : components)
        tableBytes.push_back(c == 0 || (dc && scan.ah != 0) ? 0x00 : dc ? 0x10 : 0x01);
      WriteScanHeader(stream, components, tableBytes, scan.ss, scan.se, scan.ah, scan.al);
      const JpegHuffmanCodes* slots[4] = {&codes[0], &codes[1], nullptr, nullptr};
      entropy.StartWriting(slots);
      RunScan(entropy, store, scan, components);
    }
    if (!GFXFile::Step(10 * number)) return false;
  }
  return true;
}

}  // namespace

bool JpegSaveStream(const Buffer& image, TStream* stream, const GFXSaveParams& params) {
  if (image.Empty() || image.Width() < 1 || image.Height() < 1 || image.Width() > kMaxSide ||
      image.Height() > kMaxSide)
    throw EInvalidImage();
  const int quality = std::clamp(static_cast<int>(params.quality), 1, 100);
  const QuantTable luminance(kStdLuminanceQuant, quality),
      chrominance(kStdChrominanceQuant, quality);
  const int components = params.grey ? 1 : 3;
  const BlockSource source{image, components, {&luminance, &chrominance, &chrominance}};

  // A progressive file needs every block's coefficients before its first scan.
  std::unique_ptr<CoefficientStore> store;
  if (params.interlaced) store = std::make_unique<CoefficientStore>(source);

  stream->WriteBuffer(kHead, sizeof kHead);
  WriteQuantTable(stream, luminance, 0);
  if (components == 3) WriteQuantTable(stream, chrominance, 1);
  WriteFrameHeader(stream, params.interlaced, image.Width(), image.Height(), components);
  if (!(store ? EncodeProgressive(*store, params.grey, stream) : EncodeBaseline(source, stream)))
    return false;
  static constexpr uint8_t kEnd[2] = {0xFF, 0xD9};
  stream->WriteBuffer(kEnd, 2);
  return true;
}

}  // namespace rasterkit
