// Reading an effect library's descriptor text: key values, the parameter entries with
// their types and defaults, the help reference and the option letters. Plain code over
// bytes, with every number read locale-free.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zdl.h"

inline constexpr int kMaxEffectParams = 12;

// The text after the first "key=" anywhere in text, up to the next carriage return or the
// end; empty when the key does not occur.
std::string DescriptorValue(std::string_view text, std::string_view key);

// Leading numbers read as far as they parse ("0.0Par2=" reads 0.0); blanks before the
// number are skipped. Hexadecimal accepts an optional "0x" prefix.
std::optional<int64_t> ParseLeadingInt(std::string_view text);
std::optional<int64_t> ParseLeadingHex(std::string_view text);
std::optional<double> ParseLeadingReal(std::string_view text);

// Bytes a value of the type takes in the block: 0, 4 or 8.
int ValueBytesOf(int type);

// One parameter entry, decoded. An entry whose numbers do not parse is ParNone: it has no
// control and no bytes in the block.
struct ParamEntry {
  int type = ParNone;
  int level = -1;                                  // the level digit, -1 when there is none
  std::string label;                               // for ParText and ParButton: the shown text
  std::vector<std::string> items;                  // ParList
  int32_t intMin = 0, intMax = 0;                  // ParInt, ParSlider
  int32_t decimals = 0;                            // ParFloat
  double realMin = 0, realMax = 0, increment = 0;  // ParFloat
  int32_t intDefault = 0;                          // every 4-byte type; ParPoint: x | y << 16
  double realDefault = 0;                          // ParFloat

  int ValueBytes() const { return ValueBytesOf(type); }
  bool Shown(int userLevel) const { return level < 0 || level <= userLevel + 1; }
};
ParamEntry ParseParamEntry(std::string_view entry);

// The twelve "Par" texts of a descriptor, cut at the first one shorter than 3 characters
// (that one and all later ones become empty).
std::array<std::string, kMaxEffectParams> ParameterTexts(std::string_view text);

// Decodes the parameter texts: each one's type code and the default block (values packed
// in parameter order; the bytes after the last value are 0).
struct ParameterDefinitions {
  std::array<int8_t, kMaxEffectParams> types{};
  ParameterBlock defaults{};
};
ParameterDefinitions ParseParameterDefinitions(
    const std::array<std::string, kMaxEffectParams>& parText);

// The help reference of a "Help" value. Without a comma the file is the upper-cased value
// passed through translateName, and the context 100.
struct HelpReference {
  std::string file;
  int32_t context = 100;
};
HelpReference ParseHelpReference(
    const std::string& value, const std::function<std::string(const std::string&)>& translateName);

// What the host keeps of one descriptor.
struct EffectDescriptor {
  float version = 0;
  std::string name, copyright, contact, options;
  HelpReference help;
  std::array<std::string, kMaxEffectParams> parText;
  ParameterDefinitions params;

  bool HasOption(char letter) const { return options.find(letter) != std::string::npos; }
  // An effect with parameters opens its dialog: any parameter text of 3 or more characters.
  bool HasParameters() const { return !parText[0].empty(); }
};
// Null when "Ver" is missing, not a number or below 2.0.
std::optional<EffectDescriptor> ParseEffectDescriptor(
    std::string_view text, const std::function<std::string(const std::string&)>& translateName);

// Keeps the values of a block within what they may select: a list item within 1..its item
// count, an image number within 1..windows.
void ClampParameterValues(unsigned char* block,
                          const std::array<std::string, kMaxEffectParams>& parText, int windows);
