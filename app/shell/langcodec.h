// Language file codec: a 32-bit text length, a canonical Huffman code description and
// the code stream. Decoding treats the file as hostile input; Qt-free so that the
// language packer can check its own output with this very decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Largest decoded text accepted; real language texts are a few hundred kilobytes.
inline constexpr uint32_t kMaxLanguageText = 64u << 20;
// Largest text of one repeated byte. Its codes take no bits, so the file's size does not
// bound it as it bounds other texts; such a text holds no section and no key anyway.
inline constexpr uint32_t kMaxRepeatedLanguageText = 64u << 10;

// Up to four 8-bit decode tables. length >= 0: the window's leading code is complete,
// its symbol is in `symbol`, and `length` bits are consumed before the next symbol.
// length < 0: shift -length further bits into the window and look in the next table.
struct LangDecodeTables {
  static constexpr int kTables = 4;
  int8_t length[kTables][256];
  uint8_t symbol[kTables][256];
};

// Builds the tables from the code description at the start of `description`. Returns
// the number of description bytes, or nothing when the description is truncated,
// over-full, needs more than four tables or is a code the tables cannot express.
std::optional<size_t> DecodeHuffmanTable(std::span<const uint8_t> description,
                                         LangDecodeTables& tables);

// Reads the code stream most significant bit first. Bits beyond the end read as 0: the
// window looks up to 8 bits ahead of the current code, and the caller checks with
// `bitsRead` that the codes themselves lay inside the stream.
struct BitReader {
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
  uint8_t current = 0;
  int bitsLeft = 0;
  uint8_t window = 0;
  int pending = 8;
  uint64_t bitsRead = 0;
};

void BitReaderStart(BitReader& reader, std::span<const uint8_t> stream);
void BitReaderRead(BitReader& reader, int count);
uint8_t DecodeSymbol(BitReader& reader, const LangDecodeTables& tables);

// Decodes a whole language file; nothing when the file is malformed.
std::optional<std::string> DecodeLanguageFile(std::span<const uint8_t> file);
