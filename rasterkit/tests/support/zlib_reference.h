// Test helper: zlib as the reference for our deflate codec (compressing with any level,
// strategy, window and flush pattern, inflating), plus in-memory ends for the codec.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../formats/deflate.h"
#include "../../formats/inflate.h"

namespace rasterkit {

namespace testsupport {

using Bytes = std::vector<uint8_t>;

struct ZlibOptions {
  int level = Z_DEFAULT_COMPRESSION;
  int strategy = Z_DEFAULT_STRATEGY;
  int windowBits = 15;
  size_t syncFlushEvery = 0;  // 0 = no flushes inside the data
};

inline Bytes ZlibCompress(const Bytes& data, const ZlibOptions& o = {}) {
  z_stream z{};
  if (deflateInit2(&z, o.level, Z_DEFLATED, o.windowBits, 9, o.strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&z, data.size()) + data.size() / 8 + 1024);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  size_t pos = 0;
  const size_t step = o.syncFlushEvery ? o.syncFlushEvery : std::max<size_t>(data.size(), 1);
  int rc = Z_OK;
  do {
    const size_t n = std::min(step, data.size() - pos);
    z.next_in = const_cast<uint8_t*>(data.data() + pos);
    z.avail_in = static_cast<uInt>(n);
    pos += n;
    rc = deflate(&z, pos == data.size() ? Z_FINISH : Z_SYNC_FLUSH);
  } while (rc == Z_OK);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inflates a zlib stream; throws when zlib finds it damaged or incomplete.
inline Bytes ZlibInflate(const Bytes& stream, size_t expected) {
  Bytes out(expected + 1);
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<uint8_t*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("zlib inflate failed: " + std::to_string(rc));
  return out;
}

// Hands out a byte vector in pieces of at most `piece` bytes.
class MemorySource : public InflateSource {
 public:
  explicit MemorySource(const Bytes& bytes, size_t piece = 2048) : bytes_(bytes), piece_(piece) {}
  size_t Fill(uint8_t* dest, size_t capacity) override {
    const size_t n = std::min({capacity, piece_, bytes_.size() - pos_});
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(pos_), n, dest);
    pos_ += n;
    return n;
  }
  size_t Consumed() const { return pos_; }

 private:
  const Bytes& bytes_;
  size_t piece_;
  size_t pos_ = 0;
};

class VectorSink : public DeflateSink {
 public:
  void Write(const uint8_t* data, size_t n) override { bytes.insert(bytes.end(), data, data + n); }
  Bytes bytes;
};

// Our Deflater wrapped in the zlib header 78 9C and the Adler-32 trailer.
inline Bytes OurZlibCompress(const Bytes& data,
                             Deflater::Content content = Deflater::Content::kGeneral) {
  VectorSink sink;
  sink.bytes = {0x78, 0x9C};
  Deflater deflater(sink, content);
  deflater.Put(data.data(), data.size());
  deflater.Finish();
  const uint32_t adler = deflater.Adler();
  for (int shift = 24; shift >= 0; shift -= 8)
    sink.bytes.push_back(static_cast<uint8_t>(adler >> shift));
  return sink.bytes;
}

// Our Inflater on a zlib stream: header, `size` bytes, trailer check.
inline Bytes OurZlibInflate(const Bytes& stream, size_t size, size_t piece = 2048) {
  MemorySource source(stream, piece);
  Inflater inflater(source);
  inflater.ReadHeaderByte();
  inflater.ReadHeaderByte();
  Bytes out(size);
  inflater.Read(out.data(), size);
  inflater.FinishAndCheckAdler();
  return out;
}

// Sample inputs of different character.
inline Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

inline Bytes Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"the ", "image ",   "colour ", "of ",
                                       "a ",   "palette ", "row ",    "filter ",
                                       "and ", "pixels ",  "with ",   "deflate\n"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = kWords[rng() % 12];
    while (*w && b.size() < n) b.push_back(static_cast<uint8_t>(*w++));
  }
  return b;
}

// Rows of a smooth picture with noise, each led by a filter byte, as PNG data looks.
inline Bytes ImageRows(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  for (int y = 0; y < height; ++y) {
    b.push_back(static_cast<uint8_t>(y % 5));
    for (int x = 0; x < width * 3; ++x)
      b.push_back(static_cast<uint8_t>((x / 3 + y) / 4 + (x % 3) * 40 + rng() % 3));
  }
  return b;
}

}  // namespace testsupport

}  // namespace rasterkit
