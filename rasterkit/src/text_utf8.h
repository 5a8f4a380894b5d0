// UTF-8 text as code points, for the text drawing functions.
#pragma once

#include <string>
#include <string_view>

// The code points of text; every byte that does not belong to a well-formed sequence
// (overlong forms and surrogates included) becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
