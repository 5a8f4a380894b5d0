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
  for (int i = 0; i < 20; ++i)
    repeats.insert(repeats.end(), repeats.begin() + i * 100, repeats.begin() + i * 100 + 400);
  // Random blocks repeated with periods around the farthest distance a match may reach.
  Bytes farRepeats;
  for (size_t period : {32505, 32506, 32507, 32768, 32769}) {
    const Bytes block = RandomBytes(period, static_cast<uint32_t>(period));
    for (int k = 0; k < 3; ++k) farRepeats.insert(farRepeats.end(), block.begin(), block.end());
  }
  return {{"empty", {}},
          {"one byte", {0x5A}},
          {"random", RandomBytes(100000, 1)},
          {"text", Text(200000, 2)},
          {"long runs", runs},
          {"100000 equal bytes", Bytes(100000, 0x11)},
          {"image rows", ImageRows(800, 100, 3)},
          {"repeated random pieces", repeats},
          {"repeats near the window's reach", farRepeats},
          {"two runs of each length", [] {
             Bytes b;
             for (int len = 1; len < 300; ++len)
               for (int k = 0; k < 2; ++k)
                 b.insert(b.end(), len, static_cast<uint8_t>(len & 1 ? 'x' : 'y'));
             return b;
           }()}};
}

constexpr Deflater::Content kContents[] = {Deflater::Content::kGeneral,
                                           Deflater::Content::kFilteredRows};

TEST(Deflater, ZlibInflatesOurOutputToTheInput) {
  for (const Sample& s : Samples()) {
    for (Deflater::Content content : kContents) {
      SCOPED_TRACE(std::string(s.name) +
                   (content == Deflater::Content::kGeneral ? "" : ", filtered rows"));
      const Bytes stream = OurZlibCompress(s.data, content);
      EXPECT_EQ(ZlibInflate(stream, s.data.size()), s.data);
      EXPECT_EQ(OurZlibInflate(stream, s.data.size()), s.data);
    }
  }
}

// The window slides three times over this input; where the pieces end must not matter.
TEST(Deflater, PiecesOfAnySizeGiveTheSameStream) {
  Bytes data = ImageRows(500, 80, 4);
  const Bytes text = Text(90000, 5);
  data.insert(data.end(), text.begin(), text.end());
  for (Deflater::Content content : kContents) {
    const Bytes whole = OurZlibCompress(data, content);
    for (const std::vector<size_t>& pieces :
         std::vector<std::vector<size_t>>{{1}, {7, 300, 4096}, {70000, 1, 65536}}) {
      VectorSink sink;
      Deflater deflater(sink, content);
      size_t pos = 0;
      for (size_t k = 0; pos < data.size(); ++k) {
        const size_t n = std::min(pieces[k % pieces.size()], data.size() - pos);
        deflater.Put(data.data() + pos, n);
        pos += n;
      }
      deflater.Finish();
      EXPECT_EQ(Bytes(whole.begin() + 2, whole.end() - 4), sink.bytes)
          << "first piece " << pieces[0];
    }
  }
}

// The bounded search costs at most one per cent against zlib's level 6 (with its filtered
// strategy on filtered rows, as PNG writers use it).
TEST(Deflater, StaysWithinOnePercentOfZlibLevel6) {
  Bytes periodic = RandomBytes(20000, 9);
  for (int k = 0; k < 3; ++k) periodic.insert(periodic.end(), periodic.begin(), periodic.end());
  const struct {
    const char* name;
    Bytes data;
    Deflater::Content content;
  } cases[] = {
      {"image rows", ImageRows(1000, 200, 3), Deflater::Content::kGeneral},
      {"image rows as filtered rows", ImageRows(1000, 200, 3), Deflater::Content::kFilteredRows},
      {"text", Text(300000, 2), Deflater::Content::kGeneral},
      {"a random block repeated across slides", periodic, Deflater::Content::kGeneral},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int strategy =
        c.content == Deflater::Content::kFilteredRows ? Z_FILTERED : Z_DEFAULT_STRATEGY;
    const size_t zlib = ZlibCompress(c.data, {6, strategy}).size();
    EXPECT_LE(OurZlibCompress(c.data, c.content).size(), zlib + zlib / 100);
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
