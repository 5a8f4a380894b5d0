// Language file decoder: hand-made codes with bit strings written out in full, and
// malformed files that must be refused without reading out of bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/langcodec.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

// A language file from its text length, description and a code stream given as '0'/'1'.
std::vector<uint8_t> LanguageFile(uint32_t size, const std::vector<uint8_t>& description,
                                  const std::string& bits) {
  std::vector<uint8_t> file{uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16),
                            uint8_t(size >> 24)};
  file.insert(file.end(), description.begin(), description.end());
  for (size_t i = 0; i < bits.size(); ++i) {
    if (i % 8 == 0) file.push_back(0);
    if (bits[i] == '1') file.back() |= uint8_t(0x80 >> (i % 8));
  }
  return file;
}

// Lengths 1 ('A'), 2 ('B'), none of 3..7, 62 codes of 8 bits (0x40..0x7D), none of 9 and
// eight of 10 bits (0xC0..0xC7). After the 8-bit codes the window position is 254: its
// seven leading ones go, and the second table starts at position 0 with length 2 (9
// bits); the empty 9-bit group leaves it at 0 without the code being complete.
std::vector<uint8_t> TenBitDescription() {
  std::vector<uint8_t> d{1, 1, 'A', 1, 'B', 0, 0, 0, 0, 0, 62};
  for (int s = 0x40; s <= 0x7D; ++s) d.push_back(uint8_t(s));
  d.push_back(0);
  d.push_back(8);
  for (int s = 0xC0; s <= 0xC7; ++s) d.push_back(uint8_t(s));
  return d;
}

// A=0, B=10, 0x40=11000000, 0x7D=11111101, 0xC0=1111111000, 0xC7=1111111111.
const std::string kTenBitCodes =
    std::string("1111111011") + "0" + "11000000" + "10" + "1111111111" + "11111101" + "1111111000";
const std::string kTenBitText =
    "\xC3"
    "A"
    "\x40"
    "B"
    "\xC7"
    "\x7D"
    "\xC0";

TEST(LangCodec, TwoOneBitCodes) {
  const auto file = LanguageFile(10, Bytes({1, 2, 'a', 'b'}), "0110010111");
  EXPECT_EQ(DecodeLanguageFile(file), "abbaababbb");
}

TEST(LangCodec, OneRepeatedByte) {
  EXPECT_EQ(DecodeLanguageFile(LanguageFile(5, Bytes({0, 'x'}), "")), "xxxxx");
  EXPECT_EQ(DecodeLanguageFile(LanguageFile(0, Bytes({0, 0}), "")), "");
  EXPECT_EQ(DecodeLanguageFile(LanguageFile(kMaxRepeatedLanguageText, Bytes({0, 'x'}), "")),
            std::string(kMaxRepeatedLanguageText, 'x'));
}

// Six bytes cannot ask for megabytes of text: a repeated byte's codes take no bits, so
// its length has a bound of its own.
TEST(LangCodec, SixByteFilesOfARepeatedByteAreBounded) {
  for (const uint32_t size : {kMaxRepeatedLanguageText + 1, kMaxLanguageText, 0xFFFFFFFFu}) {
    const auto file = LanguageFile(size, Bytes({0, '\n'}), "");
    ASSERT_EQ(file.size(), 6u);
    EXPECT_FALSE(DecodeLanguageFile(file)) << size;
  }
}

TEST(LangCodec, TenBitCodesEnterTheSecondTable) {
  LangDecodeTables tables;
  const auto description = TenBitDescription();
  ASSERT_EQ(DecodeHuffmanTable(description, tables), description.size());
  EXPECT_EQ(tables.length[0][253], 8);
  EXPECT_EQ(tables.symbol[0][253], 0x7D);
  EXPECT_EQ(tables.length[0][254], -7);
  EXPECT_EQ(tables.length[0][255], -7);
  EXPECT_EQ(tables.length[1][0], 3);  // 10 bits seen through a window moved on by 7
  EXPECT_EQ(tables.symbol[1][0], 0xC0);
  EXPECT_EQ(tables.symbol[1][255], 0xC7);

  EXPECT_EQ(DecodeLanguageFile(LanguageFile(7, description, kTenBitCodes)), kTenBitText);
}

TEST(LangCodec, RefusesMalformedDescriptions) {
  std::vector<uint8_t> fourTables{1};  // 1..8 bits, then 9..16, 17..24, 25..32 and more
  for (int table = 0; table < 5; ++table)
    for (int l = 0; l < 8; ++l) fourTables.insert(fourTables.end(), {1, uint8_t(table * 8 + l)});
  const struct {
    const char* name;
    std::vector<uint8_t> description;
  } cases[] = {
      {"empty", {}},
      {"shortest length above 8", Bytes({9, 2, 'a', 'b'})},
      {"repeated byte missing", Bytes({0})},
      {"over-full", Bytes({1, 3, 'a', 'b', 'c'})},
      {"incomplete, ends early", Bytes({1, 1, 'a'})},
      {"symbols missing", Bytes({2, 4, 'a', 'b'})},
      {"longer codes below half the window", Bytes({8, 1, 'x', 1, 'y'})},
      {"more than four tables", fourTables},
  };
  for (const auto& c : cases) {
    LangDecodeTables tables;
    EXPECT_FALSE(DecodeHuffmanTable(c.description, tables)) << c.name;
    EXPECT_FALSE(DecodeLanguageFile(LanguageFile(1, c.description, ""))) << c.name;
  }
}

TEST(LangCodec, RefusesTruncatedFilesAndImpossibleLengths) {
  const auto good = LanguageFile(7, TenBitDescription(), kTenBitCodes);
  ASSERT_EQ(DecodeLanguageFile(good), kTenBitText);
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(DecodeLanguageFile(std::span(good.data(), size))) << size;

  EXPECT_FALSE(DecodeLanguageFile(LanguageFile(0xFFFFFFFF, Bytes({1, 2, 'a', 'b'}), "01")));
  EXPECT_FALSE(DecodeLanguageFile(LanguageFile(17, Bytes({1, 2, 'a', 'b'}), "0101010101010101")));
  EXPECT_FALSE(DecodeLanguageFile(LanguageFile(kMaxLanguageText + 1, Bytes({0, 'x'}), "")));
}

TEST(LangCodec, RandomBytesNeverReadOutOfBounds) {
  std::mt19937 random(20);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> file(5 + random() % 64);
    for (auto& b : file) b = uint8_t(random());
    file[3] = 0;
    file[2] = 0;
    file[4] = uint8_t(random() % 10);
    (void)DecodeLanguageFile(file);
  }
}

}  // namespace
