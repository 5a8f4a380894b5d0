// The host's reading of an effect descriptor ("Key=value" entries), and the parameter
// values that go with it: defaults, random values in range, packing into the block.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "zdl.h"

namespace zdltest {

// One "Par" entry. Numbers hold what the type declares: min/max/def for "I", "S", "F";
// def for "C", "O" (0xRRGGBB), "G" and "L" (1-based, with the items); for "P" def is
// (y << 16) | x.
struct ParamSpec {
  int type = ParNone;
  int level = -1;  // level digit, -1 when the entry has none
  std::string label{};
  double min = 0.0;
  double max = 0.0;
  double def = 0.0;
  int decimals = 0;
  double increment = 0.0;
  std::vector<std::string> items{};

  ParamSpec AtLevel(int digit) const {
    ParamSpec copy = *this;
    copy.level = digit;
    return copy;
  }
  bool HasValue() const { return type != ParNone && type != ParButton && type != ParText; }
  bool operator==(const ParamSpec&) const = default;
};

// Constructors in the order of the descriptor fields.
ParamSpec Slider(std::string label, int min, int max, int def);
ParamSpec IntSpin(std::string label, int min, int max, int def);
ParamSpec FloatSpin(std::string label, int decimals, double increment, double min, double max,
                    double def);
ParamSpec Check(std::string label, int def);
ParamSpec List(std::string label, std::vector<std::string> items, int def);
ParamSpec Color(std::string label, uint32_t def);
ParamSpec Point(std::string label, int x, int y);
ParamSpec ImageChoice(std::string label, int def);
ParamSpec Button(std::string caption);
ParamSpec TextRow(std::string text);

// Value of `key`: after the first "key=" anywhere, up to the next carriage return.
std::string DescriptorValue(const std::string& text, const std::string& key);

// The parameter entries, read until the first entry shorter than 3 characters.
std::vector<ParamSpec> ParseParams(const std::string& text);
std::ostream& operator<<(std::ostream& out, const ParamSpec& spec);

// Values by 1-based parameter number (index 0 unused); ints for every integer-like
// type, reals for "F".
struct ParamValues {
  std::vector<int32_t> ints;
  std::vector<double> reals;
  int32_t P(int n) const { return ints.at(n); }
  double F(int n) const { return reals.at(n); }
};

ParamValues Defaults(const std::vector<ParamSpec>& specs);
ParamValues Extremes(const std::vector<ParamSpec>& specs,
                     bool high);  // every value at its min or max
ParamValues RandomValues(const std::vector<ParamSpec>& specs, std::mt19937& rng);
// The 97 bytes ZDL_PARAMS carries.
std::vector<unsigned char> Pack(const std::vector<ParamSpec>& specs, const ParamValues& values);

}  // namespace zdltest
