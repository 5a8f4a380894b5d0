// Language file encoder (see lngencode.h).
#include "lngencode.h"

#include <algorithm>
#include <stdexcept>

#include "shell/langcodec.h"

namespace {

// The longest code the decoder's four tables can reach.
constexpr int kLongestCode = 32;

struct Item {
  uint64_t weight;
  std::vector<uint8_t> uses;  // how often each symbol occurs in this item
};

// Description: shortest length, then per length a count and that many symbols.
std::vector<uint8_t> Describe(const std::vector<int>& lengths) {
  int shortest = kLongestCode + 1, longest = 0;
  for (int l : lengths)
    if (l > 0) shortest = std::min(shortest, l), longest = std::max(longest, l);
  std::vector<uint8_t> out{static_cast<uint8_t>(shortest)};
  for (int l = shortest; l <= longest; ++l) {
    const size_t countAt = out.size();
    out.push_back(0);
    for (int s = 0; s < 256; ++s)
      if (lengths[s] == l) out.push_back(static_cast<uint8_t>(s)), ++out[countAt];
  }
  return out;
}

// A count byte holds at most 255 codes of one length; all 256 byte values at 8 bits
// is the only code that needs 256. Trade one 7-bit code for two 9-bit ones.
void SplitFullByteGroup(std::vector<int>& lengths, const std::vector<uint64_t>& freq) {
  if (std::count(lengths.begin(), lengths.end(), 8) != 256) return;
  std::vector<int> order(256);
  for (int s = 0; s < 256; ++s) order[s] = s;
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return freq[x] > freq[y]; });
  lengths[order[0]] = 7;
  lengths[order[254]] = 9;
  lengths[order[255]] = 9;
}

void AppendBits(std::vector<uint8_t>& out, int& used, uint32_t code, int length) {
  for (int i = length - 1; i >= 0; --i) {
    if (used == 0) out.push_back(0);
    if ((code >> i) & 1) out.back() |= static_cast<uint8_t>(0x80u >> used);
    used = (used + 1) & 7;
  }
}

}  // namespace

std::vector<int> LimitedCodeLengths(const std::vector<uint64_t>& frequencies, int maxLength) {
  const size_t symbols = frequencies.size();
  std::vector<Item> leaves;
  for (size_t s = 0; s < symbols; ++s) {
    if (frequencies[s] == 0) continue;
    Item leaf{frequencies[s], std::vector<uint8_t>(symbols, 0)};
    leaf.uses[s] = 1;
    leaves.push_back(std::move(leaf));
  }
  std::vector<int> lengths(symbols, 0);
  if (leaves.size() < 2) {
    for (const Item& leaf : leaves)
      lengths[std::find(leaf.uses.begin(), leaf.uses.end(), 1) - leaf.uses.begin()] = 1;
    return lengths;
  }
  if ((size_t{1} << std::min(maxLength, 30)) < leaves.size())
    throw std::invalid_argument("code length limit too small for the alphabet");
  std::stable_sort(leaves.begin(), leaves.end(),
                   [](const Item& x, const Item& y) { return x.weight < y.weight; });

  // Package-merge: each round pairs the cheapest items into packages one level up.
  std::vector<Item> list = leaves;
  for (int level = 1; level < maxLength; ++level) {
    std::vector<Item> packages;
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      Item package{list[i].weight + list[i + 1].weight, list[i].uses};
      for (size_t s = 0; s < symbols; ++s) package.uses[s] += list[i + 1].uses[s];
      packages.push_back(std::move(package));
    }
    std::vector<Item> merged;
    std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(),
               std::back_inserter(merged),
               [](const Item& x, const Item& y) { return x.weight < y.weight; });
    list = std::move(merged);
  }
  for (size_t i = 0; i < 2 * leaves.size() - 2; ++i)
    for (size_t s = 0; s < symbols; ++s) lengths[s] += list[i].uses[s];
  return lengths;
}

std::vector<uint8_t> EncodeLanguageText(std::string_view text) {
  if (text.size() > kMaxLanguageText) throw std::length_error("text too long for a language file");
  const auto size = static_cast<uint32_t>(text.size());
  std::vector<uint8_t> out{static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                           static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  std::vector<uint64_t> freq(256, 0);
  for (unsigned char c : text) ++freq[c];
  const auto distinct = std::count_if(freq.begin(), freq.end(), [](uint64_t f) { return f != 0; });
  if (distinct < 2) {
    // One repeated byte (or none): every symbol decodes from zero bits.
    if (text.size() > kMaxRepeatedLanguageText)
      throw std::length_error("text of one repeated byte too long for a language file");
    out.push_back(0);
    out.push_back(text.empty() ? 0 : static_cast<uint8_t>(text[0]));
    return out;
  }

  // The optimal code may be too deep for the decoder's tables; tighten the limit until
  // it fits. At 8 bits everything sits in the first table, which always works.
  std::vector<int> lengths;
  std::vector<uint8_t> description;
  LangDecodeTables tables;
  for (int limit = kLongestCode;; --limit) {
    lengths = LimitedCodeLengths(freq, limit);
    SplitFullByteGroup(lengths, freq);
    description = Describe(lengths);
    if (DecodeHuffmanTable(description, tables) == description.size()) break;
    if (limit <= 8) throw std::logic_error("no decodable code found");
  }
  out.insert(out.end(), description.begin(), description.end());

  // Canonical codes: consecutive within a length, in the order the symbols are listed.
  std::vector<uint32_t> codes(256, 0);
  uint32_t code = 0;
  for (int l = 1, listed = 0; listed < distinct; ++l) {
    for (int s = 0; s < 256; ++s)
      if (lengths[s] == l) codes[s] = code++, ++listed;
    code <<= 1;
  }
  int used = 0;
  for (unsigned char c : text) AppendBits(out, used, codes[c], lengths[c]);
  return out;
}
