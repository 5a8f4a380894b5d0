// Language file encoder: turns a plain text into the length word, canonical code
// description and code stream that the program's language decoder reads.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Code lengths (0 for an unused byte value) of an optimal prefix code for the byte
// frequencies of `text`, no longer than `maxLength` bits.
std::vector<int> LimitedCodeLengths(const std::vector<uint64_t>& frequencies, int maxLength);

// The whole language file for `text`; the result always decodes with
// DecodeLanguageFile (the decoder's table limits are respected). Raises
// std::length_error for a text longer than the decoder accepts.
std::vector<uint8_t> EncodeLanguageText(std::string_view text);
