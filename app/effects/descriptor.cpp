// Descriptor reading: values by key, parameter entries and their default block.
#include "effects/descriptor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Cuts an effect's descriptor text into values and decodes its parameter entries into types,
// ranges, labels and a packed block of defaults. ParseEffectDescriptor drives the reading: it
// checks the version, fetches the other values through DescriptorValue, gathers the parameter
// texts and hands them to ParseParameterDefinitions, which decodes them one by one with
// ParseParamEntry. ClampParameterValues walks a finished block the same way, so both walks must
// agree on where the entries stop and how many bytes a type takes. Nothing is kept between calls.
constexpr char kEntryEnd = '\r';

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// An empty text gives one empty field and "a,,b" gives three, so there is at least one field and
// ParseParamEntry may read fields[0] unchecked. The fields are views into text, which must outlive
// them.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = text.find(',');
    fields.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

// A missing field, one without a leading number and one outside the 32-bit range all give nullopt,
// so DecodeFields has a single failure to test for.
std::optional<int32_t> Int32Field(const std::vector<std::string_view>& fields, size_t index) {
  if (index >= fields.size()) return std::nullopt;
  const auto value = ParseLeadingInt(fields[index]);
  if (!value || *value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<double> RealField(const std::vector<std::string_view>& fields, size_t index) {
  if (index >= fields.size()) return std::nullopt;
  return ParseLeadingReal(fields[index]);
}

// Decodes the fields after the label; false when a number the type needs does not parse.
bool DecodeFields(ParamEntry& entry, const std::vector<std::string_view>& fields) {
  switch (entry.type) {
    case ParInt:
    case ParSlider: {
      const auto min = Int32Field(fields, 1), max = Int32Field(fields, 2),
                 def = Int32Field(fields, 3);
      if (!min || !max || !def) return false;
      entry.intMin = *min, entry.intMax = *max, entry.intDefault = *def;
      return true;
    }
    case ParFloat: {
      const auto decimals = Int32Field(fields, 1);
      const auto increment = RealField(fields, 2), min = RealField(fields, 3),
                 max = RealField(fields, 4), def = RealField(fields, 5);
      if (!decimals || !increment || !min || !max || !def) return false;
      entry.decimals = *decimals, entry.increment = *increment, entry.realMin = *min,
      entry.realMax = *max;
      entry.realDefault = *def;
      return true;
    }
    case ParCheck:
    case ParImage: {
      const auto def = Int32Field(fields, 1);
      if (!def) return false;
      entry.intDefault = *def;
      return true;
    }
    case ParColor: {
      const auto def = fields.size() > 1 ? ParseLeadingHex(fields[1]) : std::nullopt;
      if (!def) return false;
      // Keeps the low 24 bits: 0x12FF8000 is stored as 0xFF8000.
      entry.intDefault = static_cast<int32_t>(*def & 0xFFFFFF);
      return true;
    }
    case ParPoint: {
      const auto x = Int32Field(fields, 1), y = Int32Field(fields, 2);
      if (!x || !y) return false;
      // Limits a coordinate to 16 bits so that x cannot spill into y's half: 100 and 200 pack to
      // 100 + 200 * 65536 = 13107300, and -5 becomes 0. The unsigned result lets a y of 32768 or
      // more be shifted without signed overflow.
      const auto half = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 65535)); };
      entry.intDefault = static_cast<int32_t>(half(*x) | half(*y) << 16);
      return true;
    }
    case ParList: {
      const auto count = Int32Field(fields, 1);
      // The default follows the items, at index count + 2: "Mode,3,A,B,C,2" has six fields, items
      // at 2 to 4 and the default at 5. Testing for a count below 1 first keeps a negative one
      // from becoming a huge size_t.
      if (!count || *count < 1 || static_cast<size_t>(*count) + 2 >= fields.size()) return false;
      const auto def = Int32Field(fields, static_cast<size_t>(*count) + 2);
      if (!def) return false;
      for (int32_t i = 0; i < *count; ++i)
        entry.items.emplace_back(fields[static_cast<size_t>(i) + 2]);
      entry.intDefault = *def;
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

// The '=' is part of the search, so "Par1" does not stop at "Par12=". The match is not tied to the
// start of an entry: the key's letters at the end of a longer key match too.
std::string DescriptorValue(std::string_view text, std::string_view key) {
  std::string needle(key);
  needle += '=';
  const size_t at = text.find(needle);
  if (at == std::string_view::npos) return {};
  std::string_view value = text.substr(at + needle.size());
  return std::string(value.substr(0, value.find(kEntryEnd)));
}

std::optional<int64_t> ParseLeadingInt(std::string_view text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, 10);
  // The limit of 2^62 leaves room to negate the value in int64_t. No digits at all is an error as
  // well, and so is a second sign, since the unsigned from_chars takes none.
  if (error != std::errc() || magnitude > uint64_t{1} << 62) return std::nullopt;
  const auto value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

std::optional<int64_t> ParseLeadingHex(std::string_view text) {
  text = SkipBlanks(text);
  // from_chars does not accept the prefix itself: it would read the 0 of "0xFF" and stop at the x.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || value > uint64_t{1} << 62) return std::nullopt;
  return static_cast<int64_t>(value);
}

std::optional<double> ParseLeadingReal(std::string_view text) {
  text = SkipBlanks(text);
  // from_chars takes a minus sign but no plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars also reads "inf" and "nan", which are no usable range or default.
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Both walks over a block take their steps from here, so changing a size moves every value behind
// it.
int ValueBytesOf(int type) {
  switch (type) {
    case ParNone:
    case ParButton:
    case ParText:
      return 0;
    case ParFloat:
      return 8;
    default:
      return 4;
  }
}

// The first character gives the type, a digit right after it the level, and the first comma ends
// this head. Without a comma the result is a ParNone entry with no label.
ParamEntry ParseParamEntry(std::string_view text) {
  ParamEntry entry;
  if (text.empty()) return entry;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return entry;
  if (comma >= 2 && text[1] >= '0' && text[1] <= '9') entry.level = text[1] - '0';
  const std::string_view rest = text.substr(comma + 1);
  const int type = ZdlParamType(text[0]);
  if (type == ParText || type == ParButton) {
    const size_t second = rest.find(',');
    // The shown text may itself contain commas, so it is taken whole after the second comma:
    // "0,Ready, go" gives "Ready, go".
    entry.label = std::string(second == std::string_view::npos ? rest : rest.substr(second + 1));
    entry.type = type;
    return entry;
  }
  const std::vector<std::string_view> fields = SplitFields(rest);
  entry.label = std::string(fields[0]);
  entry.type = type;
  // A failed entry keeps its label and level but becomes ParNone with 0 bytes, so the values after
  // it move up in the block.
  if (!DecodeFields(entry, fields)) {
    ParamEntry none;
    none.level = entry.level;
    none.label = entry.label;
    return none;
  }
  return entry;
}

std::array<std::string, kMaxEffectParams> ParameterTexts(std::string_view text) {
  std::array<std::string, kMaxEffectParams> parText;
  for (int i = 0; i < kMaxEffectParams; ++i) {
    std::string value = DescriptorValue(text, "Par" + std::to_string(i + 1));
    // A missing key reads as empty and ends the list too: without "Par3=" a "Par4=" is not looked
    // at.
    if (value.size() < 3) break;
    parText[static_cast<size_t>(i)] = std::move(value);
  }
  return parText;
}

// Values are packed without alignment gaps: a slider, a text and a float put the slider at bytes 0
// to 3 and the float at 4 to 11, the text taking none.
ParameterDefinitions ParseParameterDefinitions(
    const std::array<std::string, kMaxEffectParams>& parText) {
  ParameterDefinitions result;
  size_t offset = 0;
  for (size_t i = 0; i < parText.size() && parText[i].size() >= 3; ++i) {
    const ParamEntry entry = ParseParamEntry(parText[i]);
    result.types[i] = static_cast<int8_t>(entry.type);
    // Little-endian like the plug-ins read it; twelve values of at most 8 bytes fit.
    if (entry.type == ParFloat) {
      std::memcpy(result.defaults.bytes + offset, &entry.realDefault, 8);
    } else if (entry.ValueBytes() == 4) {
      const auto value = static_cast<uint32_t>(entry.intDefault);
      // Lowest byte first: 258 is stored as 2, 1, 0, 0.
      for (int b = 0; b < 4; ++b)
        result.defaults.bytes[offset + static_cast<size_t>(b)] =
            static_cast<unsigned char>(value >> (8 * b));
    }
    offset += static_cast<size_t>(entry.ValueBytes());
  }
  return result;
}

HelpReference ParseHelpReference(
    const std::string& value, const std::function<std::string(const std::string&)>& translateName) {
  HelpReference help;
  const size_t comma = value.find(',');
  if (comma != std::string::npos) {
    help.file = value.substr(0, comma);
    const auto context = ParseLeadingInt(std::string_view(value).substr(comma + 1));
    // A context that does not parse or does not fit 32 bits becomes 0, not the 100 used when there
    // is no comma.
    help.context = context && *context >= std::numeric_limits<int32_t>::min() &&
                           *context <= std::numeric_limits<int32_t>::max()
                       ? static_cast<int32_t>(*context)
                       : 0;
    return help;
  }
  std::string upper = value;
  // Changes ASCII letters alone and leaves other bytes as they are, whatever the locale.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  help.file = translateName ? translateName(upper) : upper;
  help.context = 100;
  return help;
}

std::optional<EffectDescriptor> ParseEffectDescriptor(
    std::string_view text, const std::function<std::string(const std::string&)>& translateName) {
  const auto version = ParseLeadingReal(DescriptorValue(text, "Ver"));
  // Tested before the other values are read and before the version is narrowed to float.
  if (!version || *version < 2.0) return std::nullopt;
  EffectDescriptor effect;
  effect.version = static_cast<float>(*version);
  effect.help = ParseHelpReference(DescriptorValue(text, "Help"), translateName);
  effect.name = DescriptorValue(text, "Name");
  effect.copyright = DescriptorValue(text, "Copyright");
  effect.contact = DescriptorValue(text, "Contact");
  effect.options = DescriptorValue(text, "Opt");
  effect.parText = ParameterTexts(text);
  effect.params = ParseParameterDefinitions(effect.parText);
  return effect;
}

// The block must be packed from the same parText, since offsets are recomputed from the entries.
// In a list of three items a stored 7 becomes 3 and a 0 becomes 1.
void ClampParameterValues(unsigned char* block,
                          const std::array<std::string, kMaxEffectParams>& parText, int windows) {
  size_t offset = 0;
  for (const std::string& text : parText) {
    if (text.size() < 3) break;
    const ParamEntry entry = ParseParamEntry(text);
    int32_t high = 0;
    // With no windows the limit is still 1, so the image number becomes 1 instead of being left as
    // it was.
    if (entry.type == ParImage) high = std::max(windows, 1);
    if (entry.type == ParList) high = static_cast<int32_t>(entry.items.size());
    if (high > 0) {
      int32_t value;
      // Copied rather than read through a pointer, because packing gives offsets no alignment
      // guarantee.
      std::memcpy(&value, block + offset, 4);
      value = std::clamp(value, 1, high);
      std::memcpy(block + offset, &value, 4);
    }
    offset += static_cast<size_t>(entry.ValueBytes());
  }
}
