// Helpers for test files that cover a family of effects: defaults with a few values
// changed, and one transcription comparison per effect of a table.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "support/transcription.h"

namespace zdltest {

// The library's default values with the given {parameter number, value} pairs changed.
inline ParamValues DefaultsWith(const std::string& library,
                                std::initializer_list<std::pair<int, int>> changes) {
  ParamValues values = Defaults(LibraryParams(library));
  for (const auto& [number, value] : changes) values.ints.at(number) = value;
  return values;
}

struct NamedTranscription {
  const char* library;
  Transcription transcription;
};

inline void ExpectEachMatchesTranscription(std::initializer_list<NamedTranscription> effects,
                                           int cases = 40) {
  for (const NamedTranscription& effect : effects) {
    SCOPED_TRACE(effect.library);
    ExpectMatchesTranscription(effect.library, effect.transcription, cases);
  }
}

}  // namespace zdltest
