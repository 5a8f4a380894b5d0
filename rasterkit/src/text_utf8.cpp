// UTF-8 decoding and encoding for the text drawing functions.
#include "text_utf8.h"

#include <cstdint>

namespace rasterkit {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence a lead byte announces and the smallest code point it may carry;
// 0 for a byte that cannot start a sequence.
struct Lead {
  int length;
  char32_t minimum;
};
// 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms of ASCII,
// and leads above 0xF4 would pass U+10FFFF.
Lead LeadOf(uint8_t b) {
  if (b < 0x80) return {1, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80};
  if (b >= 0xE0 && b <= 0xEF) return {3, 0x800};
  if (b >= 0xF0 && b <= 0xF4) return {4, 0x10000};
  return {0, 0};
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    const Lead lead = LeadOf(b);
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (lead.length == 0 || i + lead.length > text.size()) {
      out += kReplacement;
      ++i;
      continue;
    }
    // The shift leaves the payload bits of the lead: E2 82 AC starts with 0xE2 & 0x0F = 2, then
    // grows to 0x82 and 0x20AC.
    char32_t c = lead.length == 1 ? b : b & (0x7F >> lead.length);
    bool ok = true;
    for (int k = 1; k < lead.length && ok; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    // The minimum catches overlong forms the lead alone lets through, such as E0 80 80, which
    // carries 0.
    if (!ok || c < lead.minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += kReplacement;
      // Only one byte is skipped, so a valid character inside the broken stretch survives: E2 82
      // 41 gives two replacements and then "A".
      ++i;
      continue;
    }
    out += c;
    i += lead.length;
  }
  return out;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Surrogates fall in the three-byte range and are returned as an empty string before anything
    // is appended.
    if (c >= 0xD800 && c <= 0xDFFF) return out;
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace rasterkit
