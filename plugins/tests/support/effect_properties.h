// The properties every effect library must have, checked from the outside through the
// test host. An effect's test file registers its expected descriptor in one line:
//   static const bool registered = zdltest::RegisterEffectProperties({...});
#pragma once

#include <string>
#include <vector>

#include "support/descriptor.h"

namespace zdltest {

// Properties an effect may be exempted from, with a reason in its test file.
enum Property : unsigned {
  kKeepsUntouchedPixels =
      1u << 0,                    // outside the rectangle and unselected pixels stay bit-identical
  kReportsRowProgress = 1u << 1,  // ZDLM_PROGRESS 1..rows, nothing else; a stop ends the run
};

struct EffectSpec {
  std::string library{};  // file stem under bin/Comps/<category>, e.g. "effect-emboss-inbo"
  std::string name{};     // "Name"
  std::string version{};  // "Ver", as written, e.g. "2.00"
  std::string opt{};      // "Opt"
  std::string help{};     // "Help", e.g. "ZDL2.HLP,700" or "ZDL2.HLP"
  std::vector<ParamSpec> params{};
  unsigned exempt = 0;  // Property bits that do not hold for this effect
};

// Registers the property tests of `spec` with GoogleTest; returns true.
bool RegisterEffectProperties(const EffectSpec& spec);

}  // namespace zdltest
