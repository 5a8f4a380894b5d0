// Test helper: writes raster-font files ("*.rfn") from glyphs drawn as text rows, plainly
// (version 1) or packed with a small canonical-code encoder (version 2), and the pieces
// (chunks, container) for building damaged files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace rasterkit {

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// One glyph: rows top to bottom, '#' set; its width is the length of the rows.
struct RfnGlyph {
  // With two glyphs of one code, Find returns the one added first.
  int code;
  std::vector<std::string> rows;
};

// One font size: the header fields that RfnDesc writes, and the glyphs that the width and bitmap
// chunks are built from.
struct RfnSize {
  // A glyph wider than bytesPerRow * 8 pixels loses the rest of its bitmap, though Width still
  // reports the full row length.
  uint8_t size = 8, bytesPerRow = 1, first = 'A', last = 'Z', spacing = 0, spaceWidth = 4,
          flags = 0;
  std::vector<RfnGlyph> glyphs;

  // The pointer leads into glyphs, so it holds only until that vector changes.
  const RfnGlyph* Find(int code) const {
    for (const RfnGlyph& g : glyphs)
      if (g.code == code) return &g;
    return nullptr;
  }
  // Zero stands for a code without a glyph or without rows, and PackGlyphs leaves such codes out
  // of its block. Only the first row is measured.
  int Width(int code) const {
    const RfnGlyph* g = Find(code);
    return g != nullptr && !g->rows.empty() ? static_cast<int>(g->rows[0].size()) : 0;
  }
  // Pixels past the drawn rows or columns read as clear, so a glyph may be shorter than the font
  // size.
  bool Set(int code, int x, int y) const {
    const RfnGlyph* g = Find(code);
    return g != nullptr && y < static_cast<int>(g->rows.size()) &&
           x < static_cast<int>(g->rows[y].size()) && g->rows[y][x] == '#';
  }
};

enum class RfnPacking { Plain, Coded, Raw };  // version 1; version 2 with codes; version 2 bytes

inline void PutBE32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The size field counts the data alone, without the id and itself, and odd lengths get no padding
// byte.
inline Bytes RfnChunk(const std::string& id, const Bytes& data) {
  Bytes out(id.begin(), id.end());
  PutBE32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The size field counts the chunks but not the four version bytes after it: a single chunk of 5
// data bytes gives a body of 13 and a file of 25 bytes.
inline Bytes RfnContainer(int major, const std::vector<Bytes>& chunks) {
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out{'F', 'O', 'N', 'T'};
  PutBE32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), {0, 0, static_cast<uint8_t>(major), 0});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes RfnDesc(const RfnSize& s) {
  return RfnChunk(
      "DESC", {s.size, s.bytesPerRow, s.first, s.last, s.spacing, s.spaceWidth, 0, 0, 0, s.flags});
}

inline Bytes RfnWidths(const RfnSize& s) {
  Bytes w;
  // The counter is an int so that the loop still ends when last is 255.
  for (int c = s.first; c <= s.last; ++c) w.push_back(static_cast<uint8_t>(s.Width(c)));
  return RfnChunk("WDTH", w);
}

// The bitmaps of codes first..last, or only of those with a width.
inline Bytes GlyphBlock(const RfnSize& s, bool onlyDrawn) {
  Bytes block;
  for (int c = s.first; c <= s.last; ++c) {
    // Skipped codes leave no gap in the block; only the zeros in the width chunk tell which ones
    // are absent.
    if (onlyDrawn && s.Width(c) == 0) continue;
    for (int y = 0; y < s.size; ++y)
      for (int b = 0; b < s.bytesPerRow; ++b) {
        uint8_t byte = 0;
        // The leftmost pixel goes to the lowest bit, so the row "#..#" becomes 0x09.
        for (int bit = 0; bit < 8; ++bit)
          if (s.Set(c, b * 8 + bit, y)) byte |= static_cast<uint8_t>(1 << bit);
        block.push_back(byte);
      }
  }
  return block;
}

// Huffman code lengths for the symbol frequencies (at least two symbols).
inline std::map<int, int> CodeLengths(const std::map<int, uint64_t>& freq) {
  struct Node {
    uint64_t weight;
    std::vector<int> symbols;
  };
  // priority_queue keeps the largest element on top, so the reversed comparison brings up the
  // lightest node.
  auto heavier = [](const Node& a, const Node& b) { return a.weight > b.weight; };
  std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
  std::map<int, int> lengths;
  for (const auto& [symbol, weight] : freq) queue.push({weight, {symbol}}), lengths[symbol] = 0;
  // Each merge moves the symbols of both nodes one level down. Weights 1, 1 and 2 end with lengths
  // 2, 2 and 1.
  while (queue.size() > 1) {
    Node a = queue.top();
    queue.pop();
    Node b = queue.top();
    queue.pop();
    for (int s : a.symbols) ++lengths[s];
    for (int s : b.symbols) ++lengths[s];
    a.symbols.insert(a.symbols.end(), b.symbols.begin(), b.symbols.end());
    queue.push({a.weight + b.weight, a.symbols});
  }
  return lengths;
}

// Version-2 "DATA": row delta, distances between set bits as symbols, then the symbols
// either as bytes (Raw) or in canonical codes listed from the shortest length on.
inline Bytes PackGlyphs(const RfnSize& s, bool raw) {
  Bytes block = GlyphBlock(s, true);
  // Going from the end keeps the row above unchanged until it has been used. The delta runs on
  // across glyph borders, and only the very first row stays as it is.
  for (size_t i = block.size(); i-- > s.bytesPerRow;) block[i] ^= block[i - s.bytesPerRow];
  std::vector<int> symbols;
  const int64_t bits = static_cast<int64_t>(block.size()) * 8;
  // Starting one before the first bit makes a set bit 0 come out as symbol 0.
  int64_t p = -1;
  for (int64_t q = 0; q < bits; ++q) {
    if (!((block[q >> 3] >> (q & 7)) & 1)) continue;
    // A 255 moves on without setting a bit, since real distances give at most 254. From p = -1 to
    // bit 300 the symbols are 255, which moves p to 254, and then 45.
    for (; q - p > 255; p += 255) symbols.push_back(255);
    symbols.push_back(static_cast<int>(q - p - 1));
    p = q;
  }
  for (;; p += 255) {  // moves of 255 until one would leave the block
    symbols.push_back(255);
    if (p + 255 >= bits) break;
  }
  if (raw) {
    // The leading 0 stands where the coded form has its shortest code length, which is at least 1.
    Bytes out{0};
    out.insert(out.end(), symbols.begin(), symbols.end());
    return out;
  }
  std::map<int, uint64_t> freq;
  for (int sym : symbols) ++freq[sym];
  // A lone symbol would get a code of length 0, so a second one that is never sent gives both a
  // one-bit code.
  if (freq.size() == 1) freq[freq.begin()->first == 0 ? 1 : 0] = 1;
  const std::map<int, int> lengths = CodeLengths(freq);
  int shortest = 64, longest = 0;
  for (const auto& [sym, len] : lengths)
    shortest = std::min(shortest, len), longest = std::max(longest, len);
  Bytes out{static_cast<uint8_t>(shortest)};
  std::map<int, std::pair<uint64_t, int>> codes;  // symbol -> code, length
  uint64_t code = 0;
  for (int len = shortest; len <= longest; ++len) {
    std::vector<int> ofLength;
    for (const auto& [sym, l] : lengths)
      if (l == len) ofLength.push_back(sym);
    // For each length the table holds a count and then the symbols in ascending order; a length
    // without symbols still writes its 0.
    out.push_back(static_cast<uint8_t>(ofLength.size()));
    for (int sym : ofLength) out.push_back(static_cast<uint8_t>(sym)), codes[sym] = {code++, len};
    // Appending a zero bit carries the next free code over to the following length: lengths 1, 2,
    // 2 give the codes 0, 10, 11.
    code <<= 1;
  }
  uint8_t acc = 0;
  int filled = 0;
  for (int sym : symbols) {
    const auto [c, len] = codes[sym];
    // Codes go out highest bit first and fill each byte from its top bit down.
    for (int k = len - 1; k >= 0; --k) {
      acc = static_cast<uint8_t>(acc << 1 | ((c >> k) & 1));
      if (++filled == 8) out.push_back(acc), acc = 0, filled = 0;
    }
  }
  // The unused low bits of the last byte are zero.
  if (filled > 0) out.push_back(static_cast<uint8_t>(acc << (8 - filled)));
  return out;
}

inline Bytes RfnData(const RfnSize& s, RfnPacking packing) {
  return RfnChunk("DATA", packing == RfnPacking::Plain ? GlyphBlock(s, false)
                                                       : PackGlyphs(s, packing == RfnPacking::Raw));
}

// Coded and Raw files both carry major version 2 and differ only inside "DATA". The three chunks
// of a size follow one another, with "DESC" first.
inline Bytes RfnFile(const std::string& face, const std::vector<RfnSize>& sizes,
                     RfnPacking packing) {
  std::vector<Bytes> chunks{RfnChunk("NAME", Bytes(face.begin(), face.end()))};
  for (const RfnSize& s : sizes) {
    chunks.push_back(RfnDesc(s));
    chunks.push_back(RfnWidths(s));
    chunks.push_back(RfnData(s, packing));
  }
  return RfnContainer(packing == RfnPacking::Plain ? 1 : 2, chunks);
}

}  // namespace testsupport

}  // namespace rasterkit
