// Builds property lists for test modules at compile time (native test filters place them
// in their ".pipl" section) and at run time (Windows fixtures take them as resources).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

template <size_t Capacity>
struct PiplBytes {
  std::array<uint8_t, Capacity> bytes{};
  size_t size = 0;

  constexpr void U8(uint32_t v) { bytes[size++] = uint8_t(v); }
  constexpr void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  constexpr void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  constexpr void Pad4() {
    while (size % 4) U8(0);
  }
  template <size_t N>
  constexpr void Append(const PiplBytes<N>& other) {
    for (size_t i = 0; i < other.size; ++i) U8(other.bytes[i]);
  }
};

constexpr uint32_t TestFourCC(const char* c) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
         uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

constexpr size_t TestTextLength(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// One property list: properties are added in order and the count is kept in the header.
class PiplBuilder {
 public:
  constexpr PiplBuilder() {
    out_.U16(1);  // resource version
    out_.U32(0);  // list version
    out_.U32(0);  // count, patched as properties are added
  }
  // A property whose data is the given bytes.
  constexpr PiplBuilder& Raw(const char* key, const char* data, size_t length,
                             const char* vendor = "8BIM") {
    out_.U32(TestFourCC(vendor));
    out_.U32(TestFourCC(key));
    out_.U32(0);
    out_.U32(uint32_t(length));
    for (size_t i = 0; i < length; ++i) out_.U8(uint8_t(data[i]));
    for (size_t i = length; i % 4; ++i) out_.U8(0);  // the data, not the list, is padded
    ++count_;
    const uint32_t c = count_;
    out_.bytes[6] = uint8_t(c);
    out_.bytes[7] = uint8_t(c >> 8);
    out_.bytes[8] = uint8_t(c >> 16);
    out_.bytes[9] = uint8_t(c >> 24);
    return *this;
  }
  constexpr PiplBuilder& Kind(const char* kind = "8BFM") {
    const uint32_t v = TestFourCC(kind);
    const char data[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return Raw("kind", data, 4);
  }
  // A Pascal string property ("catg", "name").
  constexpr PiplBuilder& Text(const char* key, const char* text) {
    char data[256] = {};
    const size_t n = TestTextLength(text);
    data[0] = char(n);
    for (size_t i = 0; i < n; ++i) data[1 + i] = text[i];
    return Raw(key, data, n + 1);
  }
  // An entry-point property: the name and its terminator.
  constexpr PiplBuilder& Entry(const char* key, const char* name) {
    return Raw(key, name, TestTextLength(name) + 1);
  }
  // The usual filter: kind, category, name and the entry point under key.
  static constexpr PiplBuilder Filter(const char* category, const char* name, const char* entry,
                                      const char* entryKey = "8664") {
    PiplBuilder b;
    b.Kind().Text("catg", category).Text("name", name).Entry(entryKey, entry);
    return b;
  }
  constexpr const PiplBytes<1024>& Bytes() const { return out_; }

 private:
  PiplBytes<1024> out_;
  uint32_t count_ = 0;
};

// The ".pipl" section of a native module: length-prefixed lists, ended by a zero length.
template <size_t Capacity = 4096>
constexpr std::array<uint8_t, Capacity> PiplSection(std::initializer_list<PiplBuilder> lists) {
  PiplBytes<Capacity> out;
  for (const PiplBuilder& list : lists) {
    out.U32(uint32_t(list.Bytes().size));
    out.Append(list.Bytes());
    out.Pad4();
  }
  return out.bytes;
}

// Places a constant into the module's ".pipl" section.
#define TEST_PIPL_SECTION __attribute__((section(".pipl"), used))
