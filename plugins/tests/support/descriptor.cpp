// Descriptor reading as the host does it, written independently of the frame.
#include "support/descriptor.h"

#include <cstring>
#include <ostream>
#include <sstream>

namespace zdltest {

// Builds parameter specs for the tests in two ways, from small constructors that state what is
// expected and by parsing the Par entries of a descriptor text. The parsed route goes from
// ParseParams through DescriptorValue to ParseEntry, and an entry that cannot be read becomes an
// empty spec. From either kind of spec, Defaults, Extremes and RandomValues derive value sets
// through one shared helper, indexed by parameter number from 1. Pack then lays such a set out as
// the bytes of a parameter block, in spec order.
ParamSpec Slider(std::string label, int min, int max, int def) {
  return {.type = ParSlider,
          .label = std::move(label),
          .min = double(min),
          .max = double(max),
          .def = double(def)};
}
ParamSpec IntSpin(std::string label, int min, int max, int def) {
  ParamSpec s = Slider(std::move(label), min, max, def);
  s.type = ParInt;
  return s;
}
ParamSpec FloatSpin(std::string label, int decimals, double increment, double min, double max,
                    double def) {
  return {.type = ParFloat,
          .label = std::move(label),
          .min = min,
          .max = max,
          .def = def,
          .decimals = decimals,
          .increment = increment};
}
ParamSpec Check(std::string label, int def) {
  return {.type = ParCheck, .label = std::move(label), .max = 1.0, .def = double(def)};
}
ParamSpec List(std::string label, std::vector<std::string> items, int def) {
  // Choices count from 1, so three items give the range 1 to 3. The count is read before the items
  // are moved away.
  const double count = double(items.size());
  return {.type = ParList,
          .label = std::move(label),
          .min = 1.0,
          .max = count,
          .def = double(def),
          .items = std::move(items)};
}
ParamSpec Color(std::string label, uint32_t def) {
  return {.type = ParColor, .label = std::move(label), .max = double(0xFFFFFF), .def = double(def)};
}
// The default packs y into the upper and x into the lower 16 bits; the maximum applies to one
// coordinate, not to the packed number. The unsigned shift matters from y = 32768 on: (24576,
// 32768) gives 2147508224, beyond a signed 32-bit value.
ParamSpec Point(std::string label, int x, int y) {
  return {.type = ParPoint,
          .label = std::move(label),
          .max = 65535.0,
          .def = double((uint32_t(y) << 16) | uint32_t(x))};
}
ParamSpec ImageChoice(std::string label, int def) {
  return {.type = ParImage,
          .label = std::move(label),
          .min = 1.0,
          .max = double(def),
          .def = double(def)};
}
ParamSpec Button(std::string caption) { return {.type = ParButton, .label = std::move(caption)}; }
ParamSpec TextRow(std::string text) { return {.type = ParText, .label = std::move(text)}; }

// Takes the first match of the key with its equals sign, so Par1 does not match Par10. The value
// ends at a carriage return or at the end of the text. A missing key and an empty value both give
// an empty string.
std::string DescriptorValue(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size() + 1;
  const size_t end = text.find('\r', begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

namespace {

std::vector<std::string> Split(const std::string& value) {
  std::vector<std::string> fields;
  std::stringstream in(value);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  // getline reports no field after a final comma, so it is added here: "a,b," gives three fields.
  // An empty value gives none.
  if (!value.empty() && value.back() == ',') fields.emplace_back();
  return fields;
}

// A number read as far as it parses, in the C locale.
bool Number(const std::string& field, double& out, int base = 10) {
  const char* begin = field.c_str();
  char* end = nullptr;
  out = base == 16 ? double(std::strtoul(begin, &end, 16)) : std::strtod(begin, &end);
  // Fails only when no character was used: "12abc" reads as 12, an empty field fails.
  return end != begin;
}

// The letter's place in the string, counted from 1, is the type number, so the string must keep
// the order of the Par constants. strchr also finds the terminating zero, hence the separate check
// for it.
int TypeOf(char letter) {
  const char* letters = "IFBTCSLOPG";
  const char* at = std::strchr(letters, letter);
  return letter != '\0' && at != nullptr ? int(at - letters) + 1 : ParNone;
}

// Reads a type letter, an optional level digit and comma-separated fields. The first two
// characters are read unchecked; ParseParams passes values of at least three.
ParamSpec ParseEntry(const std::string& value) {
  ParamSpec spec;
  spec.type = TypeOf(value[0]);
  if (value[1] >= '0' && value[1] <= '9') spec.level = value[1] - '0';
  const size_t comma = value.find(',');
  const std::string rest = comma == std::string::npos ? std::string() : value.substr(comma + 1);
  // Texts and buttons skip one field and keep everything after the second comma, so their label
  // may contain commas itself. With a single comma the whole remainder is the label.
  if (spec.type == ParText || spec.type == ParButton) {
    const size_t second = rest.find(',');
    spec.label = second == std::string::npos ? rest : rest.substr(second + 1);
    return spec;
  }
  std::vector<std::string> f = Split(rest);
  if (f.empty()) return {};
  spec.label = f[0];
  f.erase(f.begin());
  // A missing field fails like an unreadable one, so the chains below stop at the first gap.
  auto num = [&](size_t i, double& out, int base = 10) {
    return i < f.size() && Number(f[i], out, base);
  };
  bool ok = true;
  switch (spec.type) {
    case ParInt:
    case ParSlider:
      ok = num(0, spec.min) && num(1, spec.max) && num(2, spec.def);
      break;
    case ParFloat: {
      double decimals = 0;
      ok = num(0, decimals) && num(1, spec.increment) && num(2, spec.min) && num(3, spec.max) &&
           num(4, spec.def);
      spec.decimals = int(decimals);
      break;
    }
    case ParCheck:
      spec.max = 1.0;
      ok = num(0, spec.def);
      break;
    case ParColor: {
      std::string hex = f.empty() ? std::string() : f[0];
      if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex = hex.substr(2);
      spec.max = double(0xFFFFFF);
      ok = Number(hex, spec.def, 16);
      break;
    }
    case ParImage:
      ok = num(0, spec.def);
      spec.min = 1.0;
      spec.max = spec.def;
      break;
    case ParPoint: {
      double x = 0, y = 0;
      ok = num(0, x) && num(1, y);
      spec.max = 65535.0;
      spec.def = double((uint32_t(y) << 16) | uint32_t(x));
      break;
    }
    case ParList: {
      double count = 0;
      // The count comes first, then the items, then the default. For "3,Darken,Normal,Lighten,2"
      // that makes five fields, with the default at index 4.
      ok = num(0, count) && f.size() >= size_t(count) + 2 && num(size_t(count) + 1, spec.def);
      spec.items.assign(f.begin() + 1, f.begin() + 1 + std::min(f.size() - 1, size_t(count)));
      spec.min = 1.0;
      spec.max = count;
      break;
    }
    default:
      break;
  }
  // A spec filled only in part is dropped whole, so a bad number cannot pass as a valid default.
  return ok ? spec : ParamSpec{};
}

}  // namespace

std::vector<ParamSpec> ParseParams(const std::string& text) {
  std::vector<ParamSpec> specs;
  for (int n = 1; n <= 12; ++n) {
    const std::string value = DescriptorValue(text, "Par" + std::to_string(n));
    // The first missing or too short entry ends the list; later numbers are not looked at.
    if (value.size() < 3) break;
    // An unreadable entry is still added, which keeps the later specs at their parameter numbers.
    specs.push_back(ParseEntry(value));
  }
  return specs;
}

std::ostream& operator<<(std::ostream& out, const ParamSpec& s) {
  out << "{type " << s.type << ", level " << s.level << ", \"" << s.label << "\", " << s.min << ".."
      << s.max << ", default " << s.def;
  if (s.type == ParFloat) out << ", decimals " << s.decimals << ", step " << s.increment;
  for (const std::string& item : s.items) out << ", \"" << item << "\"";
  return out << "}";
}

namespace {

template <typename Pick>
ParamValues Values(const std::vector<ParamSpec>& specs, Pick pick) {
  ParamValues v;
  // One slot more than there are specs: index 0 stays unused, so parameter n sits at index n. Both
  // arrays have full length, and the type decides which one holds the value.
  v.ints.assign(specs.size() + 1, 0);
  v.reals.assign(specs.size() + 1, 0.0);
  for (size_t i = 0; i < specs.size(); ++i) {
    const double x = pick(specs[i]);
    if (specs[i].type == ParFloat) {
      v.reals[i + 1] = x;
    } else {
      // Converting a double straight to int32_t is undefined above its range, which packed points
      // reach. Going through 64 and then 32 unsigned bits keeps the pattern: 2147508224 becomes
      // -2147459072, and -8 stays -8.
      v.ints[i + 1] = int32_t(uint32_t(int64_t(x)));
    }
  }
  return v;
}

}  // namespace

ParamValues Defaults(const std::vector<ParamSpec>& specs) {
  return Values(specs, [](const ParamSpec& s) { return s.def; });
}

// A point takes its limit as the packed number, so the high extreme 65535 fills the x half and
// leaves y at 0.
ParamValues Extremes(const std::vector<ParamSpec>& specs, bool high) {
  return Values(specs, [high](const ParamSpec& s) { return high ? s.max : s.min; });
}

ParamValues RandomValues(const std::vector<ParamSpec>& specs, std::mt19937& rng) {
  return Values(specs, [&rng](const ParamSpec& s) {
    if (s.type == ParFloat) return std::uniform_real_distribution<double>(s.min, s.max)(rng);
    // The halves are drawn separately because the spec's maximum covers one coordinate only. The
    // whole-number draw below includes both limits.
    if (s.type == ParPoint) {
      std::uniform_int_distribution<uint32_t> half(0, 65535);
      return double((half(rng) << 16) | half(rng));
    }
    return double(std::uniform_int_distribution<int64_t>(int64_t(s.min), int64_t(s.max))(rng));
  });
}

// Values follow each other without padding, 8 bytes for a float and 4 for the others; specs
// without a value take no room. Slider, float, slider start at offsets 0, 4 and 12.
std::vector<unsigned char> Pack(const std::vector<ParamSpec>& specs, const ParamValues& values) {
  std::vector<unsigned char> block(ZDL_PARAMETER_COPY_SIZE, 0);
  size_t offset = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (!specs[i].HasValue()) continue;
    uint64_t bits = uint32_t(values.P(int(i) + 1));
    size_t size = 4;
    if (specs[i].type == ParFloat) {
      std::memcpy(&bits, &values.reals[i + 1], 8);
      size = 8;
    }
    // The first value that does not fit whole ends the packing, even if a smaller one after it
    // would fit. The rest of the block stays zero.
    if (offset + size > ZDL_PARAMETER_BLOCK_SIZE) break;
    // Writes the lowest byte first.
    for (size_t b = 0; b < size; ++b) block[offset + b] = (unsigned char)(bits >> (8 * b));
    offset += size;
  }
  return block;
}

}  // namespace zdltest
