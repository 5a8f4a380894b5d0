/*
 * Collects the raw rows of a scan and converts them to a bottom-up DIB. For each frame, Begin
 * checks the parameters and stores them, and Append then adds data to that last frame up to its
 * permitted height. Dib decides whether the frames form one grey or RGB image or a full set of
 * colour passes, finds the rows they share, and writes header, palette and pixels. Its reads rely
 * on Begin having refused rows too short for their pixels.
 */
#include "scan/scanframes.h"

#include <algorithm>
#include <cstring>

#include "rasterkit/buffer.h"
#include "rasterkit/stream.h"

using rasterkit::PutLE16;
using rasterkit::PutLE32;

namespace {

constexpr size_t kInfoHeaderSize = 40;

int Channels(SANE_Frame format) { return format == SANE_FRAME_RGB ? 3 : 1; }

// 1-bit colour rows interleave whole bytes: eight pixels' red, then their green and blue.
int64_t RowBytesNeeded(const SANE_Parameters& p) {
  // Ten 1-bit RGB pixels need (10 + 7) / 8 = 2 bytes a channel, 6 in all.
  if (p.depth == 1) return (int64_t{p.pixels_per_line} + 7) / 8 * Channels(p.format);
  return int64_t{p.pixels_per_line} * Channels(p.format) * p.depth / 8;
}

// Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
// 32 bytes.
int64_t DibRowBytes(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// Channel c of pixel x of a row with that many channels, as 8 bits. A set bit of 1-bit
// grey (line art) is black; of 1-bit colour, the channel's full light.
uint8_t Sample(const uint8_t* row, int depth, int64_t x, int c, int channels, bool grey) {
  switch (depth) {
    case 1:
      // The leftmost pixel is the highest bit. For x = 9, c = 1 and 3 channels this reads byte 9 /
      // 8 * 3 + 1 = 4, bit 6. Comparing with grey inverts the bit for line art only.
      return (row[x / 8 * channels + c] >> (7 - x % 8) & 1) != grey ? 255 : 0;
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * (x * channels + c), 2);  // the machine's byte order
      // Adding half the divisor rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
      return static_cast<uint8_t>((v * 255u + 32767u) / 65535u);
    }
    default:
      return row[x * channels + c];
  }
}

}  // namespace

bool ScanFrames::Begin(const SANE_Parameters& p) {
  const bool format = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB ||
                      p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN ||
                      p.format == SANE_FRAME_BLUE;
  if (!format || (p.depth != 1 && p.depth != 8 && p.depth != 16)) return false;
  // Longer rows are accepted as padded. The check also keeps bytes_per_line above zero, and Dib
  // divides by it.
  if (p.pixels_per_line < 1 || p.bytes_per_line < RowBytesNeeded(p)) return false;
  if (p.lines < -1 || p.lines == 0) return false;
  // An open height (-1) is tested as one row, which checks the width; Append limits the rows
  // later.
  const int64_t height = p.lines < 0 ? 1 : p.lines;
  if (!rasterkit::ImageSizeAllowed(p.pixels_per_line, height)) return false;
  // Dib reads every frame with the first one's width.
  if (!frames_.empty() && frames_.front().parameters.pixels_per_line != p.pixels_per_line)
    return false;
  frames_.push_back({p, {}});
  return true;
}

void ScanFrames::Append(std::span<const uint8_t> bytes) {
  if (frames_.empty()) return;
  Frame& frame = frames_.back();
  const SANE_Parameters& p = frame.parameters;
  // A hand scanner stops where the library's limits do; any other frame at its height.
  const int64_t maxRows = p.lines >= 0
                              ? p.lines
                              : std::min<int64_t>(rasterkit::kMaxImageSide,
                                                  rasterkit::kMaxImagePixels / p.pixels_per_line);
  // Never negative, as the data only grows by what was taken here. With 5000 bytes allowed and
  // 4990 held, a block of 64 adds 10.
  const int64_t room = maxRows * p.bytes_per_line - static_cast<int64_t>(frame.data.size());
  const size_t taken =
      static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(bytes.size()), 0, room));
  frame.data.insert(frame.data.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
}

int64_t ScanFrames::FrameBytes() const {
  if (frames_.empty() || frames_.back().parameters.lines < 0) return -1;
  return int64_t{frames_.back().parameters.lines} * frames_.back().parameters.bytes_per_line;
}

int ScanFrames::FrameCount() const {
  if (frames_.empty()) return 1;
  const SANE_Frame format = frames_.front().parameters.format;
  return format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB ? 1 : 3;
}

std::vector<uint8_t> ScanFrames::Dib() const {
  if (frames_.empty()) return {};
  // Which frame gives red, green and blue, and the rows every frame has.
  const Frame* channel[3] = {};
  // A lone colour pass is not single, since FrameCount is 3 for it; it fails below for its missing
  // channels.
  const bool single = frames_.size() == 1 && FrameCount() == 1;
  int64_t rows = INT64_MAX;
  for (const Frame& frame : frames_) {
    const SANE_Parameters& p = frame.parameters;
    // The division drops an unfinished last row: 2530 bytes at 100 a row make 25 rows.
    const int64_t have = static_cast<int64_t>(frame.data.size()) / p.bytes_per_line;
    if (p.lines >= 0 && have < p.lines) return {};
    // Passes may differ in height; 300, 298 and 300 rows give an image of 298.
    rows = std::min<int64_t>(rows, p.lines >= 0 ? p.lines : have);
    if (!single) {
      const int c = p.format == SANE_FRAME_RED     ? 0
                    : p.format == SANE_FRAME_GREEN ? 1
                    : p.format == SANE_FRAME_BLUE  ? 2
                                                   : -1;
      if (c < 0 || channel[c] != nullptr) return {};
      channel[c] = &frame;
    }
  }
  if (!single && (channel[0] == nullptr || channel[1] == nullptr || channel[2] == nullptr))
    return {};
  if (rows < 1) return {};

  const SANE_Parameters& first = frames_.front().parameters;
  const int64_t width = first.pixels_per_line;
  const bool grey = single && first.format == SANE_FRAME_GRAY;
  const int bits = grey ? (first.depth == 1 ? 1 : 8) : 24;
  const int colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  const int64_t rowBytes = DibRowBytes(width, bits);
  // The pixels follow the palette: at 40 + 4 * 2 = 48 for 1 bit, 40 + 4 * 256 = 1064 for 8 bits,
  // and 40 for 24 bits.
  const size_t bitsAt = kInfoHeaderSize + 4 * static_cast<size_t>(colours);
  // Zero filling supplies the header fields not written below, among them compression (0 is
  // uncompressed), and the row padding.
  std::vector<uint8_t> dib(bitsAt + static_cast<size_t>(rowBytes * rows), 0);

  uint8_t* h = dib.data();
  PutLE32(h, kInfoHeaderSize);
  PutLE32(h + 4, static_cast<uint32_t>(width));
  PutLE32(h + 8, static_cast<uint32_t>(rows));
  PutLE16(h + 12, 1);
  PutLE16(h + 14, static_cast<uint16_t>(bits));
  PutLE32(h + 20, static_cast<uint32_t>(rowBytes * rows));
  PutLE32(h + 32, static_cast<uint32_t>(colours));
  for (int i = 0; i < colours; ++i) {
    // 1 bit: entry 0 white, entry 1 black, so the scanner's bits go in as they are.
    const uint8_t level =
        bits == 1 ? static_cast<uint8_t>(i == 0 ? 255 : 0) : static_cast<uint8_t>(i);
    uint8_t* entry = h + kInfoHeaderSize + 4 * i;
    entry[0] = entry[1] = entry[2] = level;
  }

  for (int64_t y = 0; y < rows; ++y) {
    // The positive height in the header means bottom-up, so the scan's first row goes to the end.
    uint8_t* out = dib.data() + bitsAt + (rows - 1 - y) * rowBytes;
    if (grey) {
      const uint8_t* row = frames_.front().data.data() + y * first.bytes_per_line;
      if (bits == 1)
        std::memcpy(out, row, static_cast<size_t>((width + 7) / 8));
      else
        for (int64_t x = 0; x < width; ++x) out[x] = Sample(row, first.depth, x, 0, 1, true);
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      // Passes are read with their own row length and depth, which may differ between frames.
      const Frame& frame = single ? frames_.front() : *channel[c];
      const SANE_Parameters& p = frame.parameters;
      const uint8_t* row = frame.data.data() + y * p.bytes_per_line;
      const int channels = Channels(p.format);
      // An RGB row holds all three channels, so c picks one; a pass holds just its own, at 0.
      const int at = single ? c : 0;
      // DIB pixels are blue, green, red.
      for (int64_t x = 0; x < width; ++x)
        out[3 * x + (2 - c)] = Sample(row, p.depth, x, at, channels, false);
    }
  }
  return dib;
}
