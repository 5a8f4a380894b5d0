// Language file encoder: round trips through the program's decoder, code optimality
// against a plain Huffman construction, and the English language file of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>

#include "lngencode.h"
#include "shell/langcodec.h"

namespace {

// Checks the encoder in two ways: generated and real texts go through EncodeLanguageText and back
// through DecodeLanguageFile and must come out byte for byte, and the lengths from
// LimitedCodeLengths are measured against a Huffman cost computed here on its own. The random
// generators have fixed seeds, so a failing case can be repeated. The last test reads the source
// text and the built language file through two environment variables, which must be set.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text whose byte frequencies fall off geometrically by `ratio` over `symbols` values.
std::string SkewedText(int symbols, double ratio, size_t size, std::mt19937& random) {
  std::vector<double> weights(symbols);
  for (int i = 0; i < symbols; ++i) weights[i] = std::pow(ratio, i);
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::vector<int> values(256);
  for (int i = 0; i < 256; ++i) values[i] = i;
  // Shuffled so that how frequent a byte is does not follow its numeric value.
  std::shuffle(values.begin(), values.end(), random);
  std::string text;
  // Random picks alone would miss the rare ones: at ratio 0.3 the 256th weight is about 1e-133.
  // This loop fixes the alphabet at exactly `symbols` values.
  for (int i = 0; i < symbols; ++i) text += char(values[i]);  // every symbol at least once
  while (text.size() < size) text += char(values[pick(random)]);
  return text;
}

// Bits of the code stream alone, without the description; an unused symbol adds nothing.
uint64_t Cost(const std::vector<uint64_t>& freq, const std::vector<int>& lengths) {
  uint64_t bits = 0;
  for (size_t s = 0; s < freq.size(); ++s) bits += freq[s] * lengths[s];
  return bits;
}

// Textbook Huffman: the cost of an unrestricted optimal code.
uint64_t HuffmanCost(const std::vector<uint64_t>& freq) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
  for (uint64_t f : freq)
    if (f) queue.push(f);
  uint64_t cost = 0;
  // Each merge puts every symbol below it one bit deeper, so it costs the merged weight. Weights
  // 1, 1, 2 merge to 2 and then 4, cost 6, which equals 1*2 + 1*2 + 2*1.
  while (queue.size() > 1) {
    const uint64_t a = queue.top();
    queue.pop();
    const uint64_t b = queue.top();
    queue.pop();
    cost += a + b;
    queue.push(a + b);
  }
  return cost;
}

TEST(LngPack, RoundTripsSkewedAlphabets) {
  std::mt19937 random(7);
  for (int symbols : {2, 3, 5, 17, 64, 100, 255, 256})
    for (double ratio : {1.0, 0.9, 0.6, 0.3}) {
      const std::string text = SkewedText(symbols, ratio, 4000, random);
      EXPECT_EQ(DecodeLanguageFile(EncodeLanguageText(text)), text)
          << symbols << " symbols, ratio " << ratio;
    }
}

TEST(LngPack, RoundTripsDegenerateTexts) {
  std::string allBytes;
  // Equal counts give 256 codes of 8 bits, more than a count byte can hold, so this text reaches
  // SplitFullByteGroup. Its trade keeps the code complete: 1/128 + 2/512 equals the 3/256 it
  // replaces.
  for (int i = 0; i < 256; ++i) allBytes += char(i);  // 256 equal frequencies
  for (const std::string& text :
       {std::string(), std::string("a"), std::string(1000, 'z'), allBytes})
    EXPECT_EQ(DecodeLanguageFile(EncodeLanguageText(text)), text) << text.size();
  EXPECT_THROW(EncodeLanguageText(std::string(kMaxRepeatedLanguageText + 1, 'z')),
               std::length_error);
}

// Fibonacci frequencies give the deepest codes a text of a given size can have: 26
// symbols fill all four decode tables, 34 need a length limit below the optimum.
TEST(LngPack, RoundTripsDeepCodes) {
  for (int symbols : {12, 26, 34}) {
    std::string text;
    uint64_t a = 1, b = 1;
    // The step turns (a, b) into (b, a + b), so the run lengths are 1, 1, 2, 3, 5 and so on. Such
    // weights chain into a code of symbols - 1 bits: 11, 25 and 33, the last one past the
    // encoder's 32.
    for (int s = 0; s < symbols; ++s, b += a, a = b - a) text.append(a, char('A' + s));
    const auto file = EncodeLanguageText(text);
    EXPECT_EQ(DecodeLanguageFile(file), text) << symbols;
    LangDecodeTables tables;
    // The description starts right after the four-byte length word.
    ASSERT_TRUE(DecodeHuffmanTable(std::span(file).subspan(4), tables));
    // Canonical codes grow with length, so the longest begin with all ones and slot 255 is where a
    // table leads on to the next, marked by a negative length.
    EXPECT_LT(tables.length[0][255], 0) << "codes beyond 8 bits expected";
    if (symbols >= 26) {
      EXPECT_LT(tables.length[2][255], 0) << "all four tables expected";
    }
  }
}

TEST(LngPack, LimitedCodesAreOptimalAndComplete) {
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    std::vector<uint64_t> freq(256, 0);
    const int symbols = 2 + int(random() % 255);
    // Odd rounds draw from 1 to 10 and so have many ties, even rounds spread up to 100000. Adding
    // 1 keeps each chosen symbol in use.
    for (int s = 0; s < symbols; ++s) freq[s] = 1 + random() % (round % 2 ? 10 : 100000);
    for (int limit : {9, 12, 32}) {
      const auto lengths = LimitedCodeLengths(freq, limit);
      double kraft = 0;
      for (int s = 0; s < 256; ++s) {
        EXPECT_EQ(lengths[s] > 0, freq[s] > 0);
        EXPECT_LE(lengths[s], limit);
        // Lengths 1, 2, 2 give 0.5 + 0.25 + 0.25 = 1, a code with no bit pattern left over.
        if (lengths[s]) kraft += std::ldexp(1.0, -lengths[s]);
      }
      EXPECT_DOUBLE_EQ(kraft, 1.0);
      // Ties allow different lengths at equal cost, so costs are compared. A tighter limit can
      // only make the code dearer, hence the lower bound below.
      if (limit == 32) {
        EXPECT_EQ(Cost(freq, lengths), HuffmanCost(freq));
      } else {
        EXPECT_GE(Cost(freq, lengths), HuffmanCost(freq));
      }
    }
  }
}

TEST(LngPack, EnglishLanguageFile) {
  const std::string text =
      ReadFile(std::string(std::getenv("TESSALINE_SOURCE_DIR")) + "/lang/English.txt");
  // ReadFile returns an empty string for a file it cannot open, and an empty text would round trip
  // without testing anything.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(DecodeLanguageFile(EncodeLanguageText(text)), text);
  const std::string built =
      ReadFile(std::string(std::getenv("TESSALINE_BIN_DIR")) + "/English.lng");
  // Compared after decoding, so the built file may differ in its bytes as long as its text agrees.
  EXPECT_EQ(
      DecodeLanguageFile(std::span(reinterpret_cast<const uint8_t*>(built.data()), built.size())),
      text);
}

}  // namespace
