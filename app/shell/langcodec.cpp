// Language file codec (see langcodec.h).
#include "shell/langcodec.h"

#include <cstring>

namespace {

int LeadingOnes(unsigned byte) {
  int k = 0;
  while (k < 8 && (byte & (0x80u >> k)) != 0) ++k;
  return k;
}

}  // namespace

std::optional<size_t> DecodeHuffmanTable(std::span<const uint8_t> description,
                                         LangDecodeTables& tables) {
  std::memset(&tables, 0, sizeof tables);
  size_t pos = 0;
  auto next = [&](uint8_t& byte) {
    if (pos >= description.size()) return false;
    byte = description[pos++];
    return true;
  };
  uint8_t n = 0;
  if (!next(n) || n > 8) return std::nullopt;
  if (n == 0) {
    uint8_t only = 0;
    if (!next(only)) return std::nullopt;
    std::memset(tables.symbol[0], only, 256);
    return pos;
  }
  // `a` is the next free table position; the space of table t ends at 256, reaching it
  // completes the code (a later table may itself start at position 0, so a == 0 alone
  // says nothing).
  unsigned a = 0;
  int t = 0;
  int length = n;
  for (;;) {
    const unsigned b = 256u >> length;
    uint8_t count = 0;
    if (!next(count)) return std::nullopt;
    if (count > (256 - a) / b) return std::nullopt;  // over-full code
    for (unsigned i = 0; i < count; ++i) {
      uint8_t symbol = 0;
      if (!next(symbol)) return std::nullopt;
      std::memset(&tables.length[t][a], length, b);
      std::memset(&tables.symbol[t][a], symbol, b);
      a += b;
    }
    if (a == 256) return pos;
    if (b > 1) {
      ++length;
      continue;
    }
    // Longer codes remain: every window from a up shares k leading ones, which are
    // shifted out on the way into the next table.
    const int k = LeadingOnes(a);
    if (k == 0 || t + 1 >= LangDecodeTables::kTables) return std::nullopt;
    std::memset(&tables.length[t][a], -k, 256 - a);
    ++t;
    a = (a << k) & 0xFF;
    length = 9 - k;
  }
}

void BitReaderStart(BitReader& reader, std::span<const uint8_t> stream) {
  reader = BitReader{};
  reader.next = stream.data();
  reader.end = stream.data() + stream.size();
}

void BitReaderRead(BitReader& reader, int count) {
  for (int i = 0; i < count; ++i) {
    if (reader.bitsLeft == 0) {
      reader.current = reader.next < reader.end ? *reader.next++ : 0;
      reader.bitsLeft = 8;
    }
    --reader.bitsLeft;
    ++reader.bitsRead;
    reader.window =
        static_cast<uint8_t>((reader.window << 1) | ((reader.current >> reader.bitsLeft) & 1));
  }
}

uint8_t DecodeSymbol(BitReader& reader, const LangDecodeTables& tables) {
  BitReaderRead(reader, reader.pending);
  for (int t = 0;; ++t) {
    // DecodeHuffmanTable never sends the last table onwards.
    const int length = tables.length[t][reader.window];
    reader.pending = length;
    if (length >= 0) return tables.symbol[t][reader.window];
    BitReaderRead(reader, -length);
  }
}

std::optional<std::string> DecodeLanguageFile(std::span<const uint8_t> file) {
  if (file.size() < 4) return std::nullopt;
  const uint32_t size = uint32_t{file[0]} | uint32_t{file[1]} << 8 | uint32_t{file[2]} << 16 |
                        uint32_t{file[3]} << 24;
  if (size > kMaxLanguageText) return std::nullopt;
  LangDecodeTables tables;
  const auto body = file.subspan(4);
  const auto described = DecodeHuffmanTable(body, tables);
  if (!described) return std::nullopt;
  const auto stream = body.subspan(*described);
  // Every code of a real code takes at least one bit; a repeated byte takes none.
  const bool oneSymbol = body[0] == 0;
  if (oneSymbol ? size > kMaxRepeatedLanguageText : size > uint64_t{stream.size()} * 8)
    return std::nullopt;

  std::string text(size, '\0');
  BitReader reader;
  BitReaderStart(reader, stream);
  for (uint32_t i = 0; i < size; ++i) text[i] = static_cast<char>(DecodeSymbol(reader, tables));
  // Bits that left the 8-bit window, plus the last code still in it.
  const uint64_t codeBits = reader.bitsRead - 8 + reader.pending;
  if (size > 0 && codeBits > uint64_t{stream.size()} * 8) return std::nullopt;
  return text;
}
