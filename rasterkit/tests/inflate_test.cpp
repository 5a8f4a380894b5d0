// Inflater and checksums: zlib's output in every mode decodes to the input, and
// hand-made streams with faults are refused with EInvalidImage.
#include <gtest/gtest.h>

#include "../formats/crc32.h"
#include "rasterkit/gfxfiles.h"
#include "support/zlib_reference.h"

namespace rasterkit {

using namespace testsupport;

namespace {

// The inputs run from empty and a single byte to random bytes that barely compress, text, long
// runs and image rows. Those of 70000 bytes and more exceed the 65535 a stored block can hold, so
// level 0 has to split them.
std::vector<Bytes> SampleInputs() {
  Bytes runs;
  // Lengths grow from 50 to 1493 bytes, so the later runs pass deflate's longest match of 258 and
  // cannot be covered by one match.
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), 50 + i * 37, static_cast<uint8_t>(i * 7));
  // Repeats of every short period: matches that overlap the bytes they copy.
  Bytes periods;
  // The longest period indexes all 17 bytes, so this sample must not be shorter than the loop's
  // upper limit.
  const Bytes noise = RandomBytes(17, 5);
  for (size_t period = 1; period <= 17; ++period)
    for (size_t i = 0; i < 300 + period; ++i) periods.push_back(noise[i % period]);
  return {Bytes{}, Bytes{42},           RandomBytes(70000, 1), Text(150000, 2),
          runs,    Bytes(100000, 0xAB), ImageRows(600, 80, 3), periods,
          Bytes(70000, 0xFF)};
}

TEST(Checksums, AgreeWithZlibOverSplitInput) {
  for (const Bytes& data : SampleInputs()) {
    // The empty input may pass a null pointer. zlib then returns its start values, 0 for the CRC
    // and 1 for the Adler, which equal the seeds used here.
    const uint32_t zcrc =
        static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    const uint32_t zadler =
        static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));
    EXPECT_EQ(Crc32Update(0, data.data(), data.size()), zcrc);
    EXPECT_EQ(Adler32Update(1, data.data(), data.size()), zadler);
    // A checksum carried across two calls must equal the one-shot result. For sizes 0 and 1 the
    // cut is 0, so the first call gets no bytes and must hand its seed back unchanged.
    const size_t cut = data.size() / 3;
    EXPECT_EQ(Crc32Update(Crc32Update(0, data.data(), cut), data.data() + cut, data.size() - cut),
              zcrc);
    EXPECT_EQ(
        Adler32Update(Adler32Update(1, data.data(), cut), data.data() + cut, data.size() - cut),
        zadler);
  }
  // PNG's closing chunk has no data, so its CRC covers just these four type bytes and is a known
  // constant.
  const uint8_t iend[] = {'I', 'E', 'N', 'D'};
  EXPECT_EQ(Crc32Update(0, iend, 4), 0xAE426082u);
}

TEST(Inflater, DecodesZlibInEveryMode) {
  std::vector<std::pair<std::string, ZlibOptions>> modes;
  for (int level = 0; level <= 9; ++level)
    modes.push_back({"level " + std::to_string(level), {level}});
  modes.push_back({"fixed", {6, Z_FIXED}});
  modes.push_back({"rle", {6, Z_RLE}});
  modes.push_back({"huffman only", {6, Z_HUFFMAN_ONLY}});
  modes.push_back({"filtered", {6, Z_FILTERED}});
  // A sync flush ends the current block and adds an empty stored one, so the decoder must realign
  // to a byte boundary many times within one stream.
  modes.push_back({"sync flushes", {6, Z_DEFAULT_STRATEGY, 15, 1000}});
  modes.push_back({"stored with flushes", {0, Z_DEFAULT_STRATEGY, 15, 777}});
  // The window is given as a power of two: 9 for 512 bytes, 12 for 4096.
  modes.push_back({"window 512", {9, Z_DEFAULT_STRATEGY, 9}});
  modes.push_back({"window 4096", {6, Z_DEFAULT_STRATEGY, 12}});
  for (const auto& [name, options] : modes) {
    for (const Bytes& data : SampleInputs()) {
      SCOPED_TRACE(name + ", " + std::to_string(data.size()) + " bytes");
      const Bytes stream = ZlibCompress(data, options);
      EXPECT_EQ(OurZlibInflate(stream, data.size()), data);
    }
  }
}

TEST(Inflater, DecodesWhateverPiecesTheSourceDelivers) {
  const Bytes data = Text(30000, 9);
  for (const ZlibOptions& options : {ZlibOptions{6}, ZlibOptions{0, Z_DEFAULT_STRATEGY, 15, 100}}) {
    const Bytes stream = ZlibCompress(data, options);
    // Pieces of one byte split Huffman codes, extra bits and the LEN and NLEN fields between
    // deliveries.
    for (size_t piece : {1, 3, 7, 2048})
      EXPECT_EQ(OurZlibInflate(stream, data.size(), piece), data) << piece;
  }
}

TEST(Inflater, ReadsNothingAfterTheAdler) {
  const Bytes data = Text(5000, 4);
  Bytes stream = ZlibCompress(data);
  const size_t length = stream.size();
  stream.insert(stream.end(), {'I', 'E', 'N', 'D'});
  MemorySource source(stream, 1);
  Inflater inflater(source);
  inflater.ReadHeaderByte();
  inflater.ReadHeaderByte();
  // Just 100 of the 5000 bytes are read here, so FinishAndCheckAdler has to work through the rest
  // of the stream before it reaches the checksum. The four bytes appended above must stay
  // unconsumed.
  Bytes out(100);
  inflater.Read(out.data(), out.size());
  inflater.FinishAndCheckAdler();
  EXPECT_EQ(source.Consumed(), length);
}

// Deflate bits least significant first, with the fixed Huffman codes.
struct BitWriter {
  // A zlib header must be a multiple of 31 when read as a big-endian number: 0x7801 is 30721, or
  // 31 * 991.
  Bytes bytes{0x78, 0x01};
  uint32_t buffer = 0;
  int count = 0;
  // Put(1, 1) then Put(2, 2) queues the bits 1, 0, 1, which land in the byte as 0b101: a final
  // block with dynamic codes.
  void Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      buffer |= ((value >> i) & 1) << count;
      if (++count == 8) Flush();
    }
  }
  // Pads a partial byte with zero bits and adds nothing when already aligned. Call it before
  // appending to bytes directly, or the pending bits would end up behind the appended ones.
  void Flush() {
    if (count > 0) bytes.push_back(static_cast<uint8_t>(buffer));
    buffer = 0;
    count = 0;
  }
  // Huffman codes go out from their top bit down, unlike the other fields, so they are sent one
  // bit at a time.
  void PutCode(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) Put((code >> i) & 1, 1);
  }
  // Takes any literal or length symbol, not just byte values. 'a' is 97 and becomes 0x30 + 97 =
  // 0x91 in eight bits; 256, the end of a block, becomes seven zero bits.
  void FixedLiteral(int v) {
    if (v < 144)
      PutCode(0x30 + v, 8);
    else if (v < 256)
      PutCode(0x190 + v - 144, 9);
    else if (v < 280)
      PutCode(v - 256, 7);
    else
      PutCode(0xC0 + v - 280, 8);
  }
  // Takes the decoded data, not the stream, and stores the sum high byte first.
  void Adler(const Bytes& data) {
    Flush();
    const uint32_t a = Adler32Update(1, data.data(), data.size());
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(a >> s));
  }
};

Bytes Decode(const Bytes& stream, size_t size) { return OurZlibInflate(stream, size, 1); }

TEST(Inflater, StoredBlockAfterHuffmanBitsKeepsItsLength) {
  // A fixed block ending mid-byte, then a stored block: only the bits to the byte
  // boundary may be dropped before LEN and NLEN. Then an empty stored block.
  BitWriter w;
  w.Put(0, 1);
  w.Put(1, 2);
  w.FixedLiteral('a');
  w.FixedLiteral(256);
  // The first block used 3 + 8 + 7 = 18 bits and this header takes three more, so exactly three
  // padding bits precede LEN. A decoder that has buffered more than that must keep the surplus.
  w.Put(0, 1);
  w.Put(0, 2);
  w.Flush();
  w.bytes.insert(w.bytes.end(), {3, 0, 0xFC, 0xFF, 'b', 'c', 'd'});
  w.Put(1, 1);
  w.Put(0, 2);
  w.Flush();
  w.bytes.insert(w.bytes.end(), {0, 0, 0xFF, 0xFF});
  const Bytes expected{'a', 'b', 'c', 'd'};
  w.Adler(expected);
  EXPECT_EQ(Decode(w.bytes, 4), expected);
}

TEST(Inflater, RefusesDamagedStreams) {
  struct Case {
    const char* name;
    void (*build)(BitWriter&);
    // Number of bytes to request, enough to make the decoder reach the fault: 4 covers the literal
    // and a match of three.
    size_t read;
  };
  const Case cases[] = {
      {"BTYPE 3",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(3, 2);
       },
       1},
      {"HLIT 287",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(2, 2);
         // HLIT is stored less 257, so 30 declares 287 symbols where deflate allows 286.
         w.Put(30, 5);
         w.Put(0, 5);
         w.Put(15, 4);
         for (int i = 0; i < 19; ++i) w.Put(4, 3);
       },
       1},
      {"code length 16 first",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(2, 2);
         w.Put(0, 5);
         w.Put(0, 5);
         w.Put(0, 4);
         // code-length code: 16, 17, 18 and 0 with two bits each: 0=00 16=01 17=10 18=11
         for (int i = 0; i < 4; ++i) w.Put(2, 3);
         w.PutCode(1, 2);  // symbol 16 as the first length
         // Repeat count bits: 0 asks for three copies of the previous length, but none has come
         // before.
         w.Put(0, 2);
       },
       1},
      {"stored NLEN wrong",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(0, 2);
         w.Flush();
         // LEN is 1, so its complement would be 0xFFFE, not 0xFFFF.
         w.bytes.insert(w.bytes.end(), {1, 0, 0xFF, 0xFF, 'x'});
       },
       1},
      {"distance before the first byte",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(1, 2);
         w.FixedLiteral('a');
         w.FixedLiteral(257);
         // Distance code 1 means two bytes back, while only the one literal has been written.
         w.PutCode(1, 5);
         w.FixedLiteral(256);
       },
       4},
      {"distance code 30",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(1, 2);
         w.FixedLiteral('a');
         w.FixedLiteral(257);
         // The five-bit fixed code can express 30, but no distance belongs to it.
         w.PutCode(30, 5);
         w.FixedLiteral(256);
       },
       4},
      {"length symbol 286",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(1, 2);
         w.FixedLiteral(286);
       },
       1},
      {"reading past the final block",
       [](BitWriter& w) {
         w.Put(1, 1);
         w.Put(1, 2);
         w.FixedLiteral('a');
         w.FixedLiteral(256);
         w.Adler({'a'});
       },
       2},
      {"data ends inside a block",
       [](BitWriter& w) {
         // No end code follows. The 11 bits are padded with five zeros, too few for the seven-bit
         // end code, so the input runs out within a symbol.
         w.Put(0, 1);
         w.Put(1, 2);
         w.FixedLiteral('a');
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    c.build(w);
    w.Flush();
    EXPECT_THROW(Decode(w.bytes, c.read), EInvalidImage);
  }
}

TEST(Inflater, ChecksTheAdler) {
  const Bytes data = Text(3000, 5);
  Bytes stream = ZlibCompress(data);
  // Only the stored checksum changes; the deflate data still decodes in full.
  stream.back() ^= 1;
  EXPECT_THROW(Decode(stream, data.size()), EInvalidImage);
}

TEST(Inflater, RefusesOverSubscribedCodes) {
  BitWriter w;
  w.Put(1, 1);
  w.Put(2, 2);
  w.Put(0, 5);
  w.Put(0, 5);
  w.Put(15, 4);
  // One bit has room for two codes, so 19 of them cannot form a prefix code.
  for (int i = 0; i < 19; ++i) w.Put(1, 3);  // 19 codes of one bit
  w.Flush();
  EXPECT_THROW(Decode(w.bytes, 1), EInvalidImage);
}

}  // namespace

}  // namespace rasterkit
