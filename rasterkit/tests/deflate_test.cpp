// Deflater: zlib inflates everything it writes back to the input, and its matches and
// block splitting behave as designed.
#include <gtest/gtest.h>

#include "support/zlib_reference.h"

namespace rasterkit {

using namespace testsupport;

namespace {

struct Sample {
  const char* name;
  Bytes data;
};

std::vector<Sample> Samples() {
  Bytes runs;
  for (int i = 0; i < 60; ++i) runs.insert(runs.end(), 3 + i * 41, static_cast<uint8_t>(i % 5));
  Bytes repeats = RandomBytes(3000, 7);
  for (int i = 0; i < 20; ++i) repeats.insert(repeats.end(), repeats.begin() + i * 100, repeats.begin() + i * 100 + 400);
  return {{"empty", {}},
          {"one byte", {0x5A}},
          {"random", RandomBytes(100000, 1)},
          {"text", Text(200000, 2)},
          {"long runs", runs},
          {"100000 equal bytes", Bytes(100000, 0x11)},
          {"image rows", ImageRows(800, 100, 3)},
          {"repeated random pieces", repeats},
          {"two runs of each length", [] {
             Bytes b;
             for (int len = 1; len < 300; ++len)
               for (int k = 0; k < 2; ++k) b.insert(b.end(), len, static_cast<uint8_t>(len & 1 ? 'x' : 'y'));
             return b;
           }()}};
}

TEST(Deflater, ZlibInflatesOurOutputToTheInput) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    const Bytes stream = OurZlibCompress(s.data);
    EXPECT_EQ(ZlibInflate(stream, s.data.size()), s.data);
    EXPECT_EQ(OurZlibInflate(stream, s.data.size()), s.data);
  }
}

TEST(Deflater, ByteByByteGivesTheSameStream) {
  const Bytes data = ImageRows(300, 40, 8);
  VectorSink sink;
  Deflater deflater(sink);
  for (uint8_t b : data) deflater.PutByte(b);
  deflater.Finish();
  Bytes whole = OurZlibCompress(data);
  EXPECT_EQ(Bytes(whole.begin() + 2, whole.end() - 4), sink.bytes);
}

TEST(Deflater, CompressesAboutAsWellAsZlib) {
  for (const Sample& s : Samples()) {
    if (s.data.size() < 10000) continue;
    SCOPED_TRACE(s.name);
    const size_t ours = OurZlibCompress(s.data).size();
    const size_t zlib = ZlibCompress(s.data, {6}).size();
    EXPECT_LE(ours, zlib + zlib / 10 + 64);
  }
}

TEST(Deflater, EqualBytesBecomeMaximalMatches) {
  // one literal, 387 matches of 258 at distance 1 and a short tail: a few bits each
  EXPECT_LT(OurZlibCompress(Bytes(100000, 0x11)).size(), 130u);
}

TEST(Deflater, ManySymbolsAreSplitIntoBlocks) {
  // 16384 literals fit one block; more close non-final blocks on the way.
  for (size_t n : {16383, 16384, 16385, 50000}) {
    const Bytes data = RandomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(ZlibInflate(OurZlibCompress(data), n), data) << n;
  }
}

}  // namespace

}  // namespace rasterkit
