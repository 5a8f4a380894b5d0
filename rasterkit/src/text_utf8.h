// UTF-8 text as code points and back, for the text drawing functions.
#pragma once

#include <string>
#include <string_view>

namespace rasterkit {

// The code points of text; every byte that does not belong to a well-formed sequence
// (overlong forms and surrogates included) becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The UTF-8 form of code point c; empty for a surrogate or a value beyond U+10FFFF.
std::string EncodeUtf8(char32_t c);

}  // namespace rasterkit
