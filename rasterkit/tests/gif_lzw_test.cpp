// GIF LZW coder: hand-packed code streams through the reader, and the writer's streams
// checked code by code against the code-width rules and decoded back.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "../formats/gif_lzw.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {

using Bytes = std::vector<uint8_t>;
using Code = std::pair<int, int>;  // value, width in bits

// Packs codes least significant bit first.
Bytes Pack(const std::vector<Code>& codes) {
  Bytes out;
  uint64_t bits = 0;
  int count = 0;
  for (auto [value, width] : codes) {
    bits |= uint64_t(value) << count;
    count += width;
    for (; count >= 8; count -= 8, bits >>= 8) out.push_back(uint8_t(bits));
  }
  if (count > 0) out.push_back(uint8_t(bits));
  return out;
}

// Cuts data into sub-blocks of blockSize bytes and ends them with an empty one.
Bytes SubBlocks(const Bytes& data, size_t blockSize) {
  Bytes out;
  for (size_t i = 0; i < data.size(); i += blockSize) {
    const size_t n = std::min(blockSize, data.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + i, data.begin() + i + n);
  }
  out.push_back(0);
  return out;
}

// Decodes count pixels from sub-blocks.
Bytes Decode(const Bytes& blocks, int minCodeSize, size_t count) {
  TMemoryStream stream(blocks.data(), blocks.size());
  StreamBuf in(&stream, 64);
  GifLzwReader lzw(in, minCodeSize);
  Bytes pixels;
  while (pixels.size() < count) pixels.push_back(lzw.NextPixel());
  return pixels;
}

// Codes of a run of literals from a clear code on, the widths growing as a decoder's table
// fills (one entry per code after the first, up to 4096 entries).
std::vector<Code> Literals(int minCodeSize, const Bytes& values, int& nextFree, int& width) {
  const int clear = 1 << minCodeSize;
  std::vector<Code> codes = {{clear, minCodeSize + 1}};
  nextFree = clear + 2;
  width = minCodeSize + 1;
  for (size_t i = 0; i < values.size(); ++i) {
    codes.push_back({values[i], width});
    if (i > 0 && nextFree < 4096 && ++nextFree == (1 << width) && width < 12) ++width;
  }
  return codes;
}

TEST(GifLzwReader, DecodesHandPackedStreams) {
  struct Case {
    const char* label;
    int minCodeSize;
    std::vector<Code> codes;
    size_t blockSize;
    Bytes pixels;
  } cases[] = {
      {"two leading clear codes",
       2,
       {{4, 3}, {4, 3}, {1, 3}, {1, 3}, {6, 3}, {5, 4}},
       255,
       {1, 1, 1, 1}},
      {"code equal to the next free code",
       2,
       {{4, 3}, {2, 3}, {6, 3}, {7, 3}, {5, 4}},
       255,
       {2, 2, 2, 2, 2, 2}},
      {"clear code mid-stream",
       3,
       {{8, 4}, {3, 4}, {5, 4}, {10, 4}, {8, 4}, {7, 4}, {10, 4}, {9, 4}},
       1,
       {3, 5, 3, 5, 7, 7, 7}},
      {"8-bit codes over one-byte sub-blocks",
       8,
       {{256, 9}, {200, 9}, {13, 9}, {258, 9}, {259, 9}, {257, 9}},
       1,
       {200, 13, 200, 13, 13, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Decode(SubBlocks(Pack(c.codes), c.blockSize), c.minCodeSize, c.pixels.size()),
              c.pixels);
  }
}

TEST(GifLzwReader, DamagedStreamsAreInvalidImages) {
  struct Case {
    const char* label;
    Bytes blocks;
    size_t pixels;
  } cases[] = {
      {"end code mid-image", SubBlocks(Pack({{4, 3}, {1, 3}, {5, 3}}), 255), 3},
      {"code beyond the table", SubBlocks(Pack({{4, 3}, {1, 3}, {7, 3}}), 255), 3},
      {"non-byte code after a clear code", SubBlocks(Pack({{4, 3}, {1, 3}, {4, 3}, {6, 3}}), 255),
       3},
      {"first code not a byte", SubBlocks(Pack({{6, 3}}), 255), 1},
      {"early empty sub-block",
       [] {
         Bytes packed = Pack({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 3}});
         return Bytes{1, packed[0], 0, 1, packed[1]};
       }(),
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(Decode(c.blocks, 2, c.pixels), EInvalidImage);
  }
  EXPECT_THROW(Decode({2, 0x0C}, 2, 4), EReadError) << "data ending inside a sub-block";
}

TEST(GifLzwReader, FullTableWithoutClearKeepsTwelveBitCodes) {
  // 4090 literals fill the table (entry 6 + i holds literal i then literal i + 1); more
  // literals follow at 12 bits without a clear code, then the last entry, 4095.
  Bytes values;
  std::mt19937 rng(5);
  for (int i = 0; i < 4100; ++i) values.push_back(uint8_t(rng() % 4));
  int nextFree = 0, width = 0;
  std::vector<Code> codes = Literals(2, values, nextFree, width);
  ASSERT_EQ(nextFree, 4096);
  ASSERT_EQ(width, 12);
  codes.push_back({4095, 12});
  codes.push_back({5, 12});
  Bytes expected = values;
  expected.push_back(values[4089]);
  expected.push_back(values[4090]);
  EXPECT_EQ(Decode(SubBlocks(Pack(codes), 255), 2, expected.size()), expected);
}

TEST(GifLzwReader, SkipRestPassesPaddingAndExtraSubBlocks) {
  Bytes blocks = SubBlocks(Pack({{4, 3}, {3, 3}, {5, 3}, {0x7F, 7}, {0xAB, 8}}), 255);
  blocks.insert(blocks.end() - 1, {3, 'x', 'y', 'z'});
  blocks.push_back(';');
  TMemoryStream stream(blocks.data(), blocks.size());
  StreamBuf in(&stream, 16);
  GifLzwReader lzw(in, 2);
  EXPECT_EQ(lzw.NextPixel(), 3);
  lzw.SkipRest();
  EXPECT_EQ(in.GetByte(), ';');
}

// Reads a writer's sub-blocks back code by code with a decoder's width rules; every code
// must be defined when it arrives, the last one is the end code, only zero bits follow.
struct CodeStream {
  std::vector<Code> codes;
  bool wellFormed = false;
};

CodeStream ParseCodes(const Bytes& blocks, int minCodeSize) {
  CodeStream result;
  Bytes data;
  size_t pos = 0;
  while (pos < blocks.size() && blocks[pos] != 0) {
    const size_t n = blocks[pos];
    data.insert(data.end(), blocks.begin() + pos + 1,
                blocks.begin() + std::min(blocks.size(), pos + 1 + n));
    pos += n + 1;
  }
  if (pos + 1 != blocks.size()) return result;  // no terminator, or bytes after it
  const int clear = 1 << minCodeSize;
  int width = minCodeSize + 1, nextFree = clear + 2;
  bool afterClear = true;
  size_t bit = 0;
  while (bit + width <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= (data[bit / 8] >> (bit % 8) & 1) << i;
    result.codes.push_back({code, width});
    if (code == clear) {
      width = minCodeSize + 1;
      nextFree = clear + 2;
      afterClear = true;
      continue;
    }
    if (code == clear + 1) {
      // Only padding may follow: fewer than 8 zero bits.
      result.wellFormed =
          data.size() * 8 - bit < 8 && (bit % 8 == 0 || data.back() >> (bit % 8) == 0);
      return result;
    }
    if (afterClear ? code >= clear : code > nextFree) return result;
    if (!afterClear && nextFree < 4096 && ++nextFree == (1 << width) && width < 12) ++width;
    afterClear = false;
  }
  return result;
}

Bytes Encode(const Bytes& pixels, int minCodeSize) {
  TMemoryStream out;
  GifLzwWriter lzw(&out, minCodeSize);
  for (uint8_t p : pixels) lzw.AddPixel(p);
  lzw.Finish();
  return out.Bytes();
}

TEST(GifLzwWriter, StreamsAreWellFormedAndDecodeBack) {
  std::mt19937 rng(11);
  for (int minCodeSize = 2; minCodeSize <= 8; ++minCodeSize) {
    // Every length up to 300 ends the data at a different code width and bit offset;
    // the long ones need more than 4096 codes and restart the table.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    lengths.push_back(30000);
    for (size_t n : lengths) {
      SCOPED_TRACE(testing::Message() << "min code size " << minCodeSize << ", " << n << " pixels");
      Bytes pixels(n);
      // Few colours in short runs: long strings and a full table come quickly.
      const int colours = std::min(1 << minCodeSize, 3 + int(n % 5) * 20);
      for (auto& p : pixels) p = uint8_t(rng() % colours);
      const Bytes blocks = Encode(pixels, minCodeSize);
      const CodeStream parsed = ParseCodes(blocks, minCodeSize);
      ASSERT_TRUE(parsed.wellFormed);
      ASSERT_EQ(parsed.codes.front().first, 1 << minCodeSize);
      EXPECT_EQ(Decode(blocks, minCodeSize, n), pixels);
    }
  }
}

// Noisy 8-bit pixels fill the table every few thousand pixels; rows handed over in
// pieces of any size must give the stream that single pixels give.
TEST(GifLzwWriter, PiecesOfAnySizeGiveTheSameStream) {
  std::mt19937 rng(5);
  Bytes pixels(60000);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = uint8_t(i % 7 == 0 ? rng() : (i / 50) % 256);
  const Bytes single = Encode(pixels, 8);
  for (size_t piece : {size_t{2}, size_t{255}, size_t{6000}, pixels.size()}) {
    TMemoryStream out;
    GifLzwWriter lzw(&out, 8);
    for (size_t pos = 0; pos < pixels.size(); pos += piece)
      lzw.AddPixels(pixels.data() + pos, std::min(piece, pixels.size() - pos));
    lzw.Finish();
    EXPECT_EQ(out.Bytes(), single) << "pieces of " << piece;
  }
  EXPECT_EQ(Decode(single, 8, pixels.size()), pixels);
}

TEST(GifLzwWriter, FullTableWritesPrefixThenClearAtTwelveBits) {
  std::mt19937 rng(3);
  Bytes pixels(40000);
  for (auto& p : pixels) p = uint8_t(rng() % 256);
  const CodeStream parsed = ParseCodes(Encode(pixels, 8), 8);
  ASSERT_TRUE(parsed.wellFormed);
  // After the opening clear code, 4095 - 257 codes assign entries 258..4095 and one more
  // code is written before the table restarts.
  const size_t second = 1 + (4095 - 256);
  ASSERT_GT(parsed.codes.size(), second + 1);
  for (size_t i = 1; i < second; ++i) ASSERT_NE(parsed.codes[i].first, 256) << i;
  EXPECT_EQ(parsed.codes[second - 1].second, 12);
  EXPECT_EQ(parsed.codes[second], Code(256, 12));
  EXPECT_EQ(parsed.codes[second + 1].second, 9);
}

TEST(GifLzwWriter, SubBlocksAreFullExceptTheLast) {
  Bytes pixels(5000);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 % 256);
  const Bytes blocks = Encode(pixels, 8);
  size_t pos = 0;
  std::vector<int> sizes;
  while (blocks[pos] != 0) {
    sizes.push_back(blocks[pos]);
    pos += blocks[pos] + 1;
  }
  ASSERT_GT(sizes.size(), 2u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 255);
}

TEST(GifLzwWriter, RefusesPixelsAtOrAboveTheClearCode) {
  TMemoryStream out;
  GifLzwWriter lzw(&out, 2);
  lzw.AddPixel(3);
  EXPECT_THROW(lzw.AddPixel(4), EInvalidImage);
}

}  // namespace

}  // namespace rasterkit
