// Single runs for targeted effect tests: a library's default parameters with a few
// values changed, and one run on a chosen image compared with a transcription.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>

#include "support/effect_families.h"
#include "support/fake_host.h"
#include "support/transcription.h"

namespace zdltest {

// Runs `library` with DefaultsWith(library, set) over a whole random image of the given
// size and expects the transcription's output, which must differ from the source (so
// the run really changed something).
inline void ExpectTranscribedOn(const std::string& library, const Transcription& transcription,
                                int width, int height,
                                std::initializer_list<std::pair<int, int>> set) {
  std::mt19937 rng(uint32_t(width) * 65537u + uint32_t(height));
  const Image src = RandomImage(width, height, rng, false);
  const ParamValues values = DefaultsWith(library, set);
  const Image out = RunEffect(library, src, values, {}).dst;
  EXPECT_TRUE(out == Transcribe(transcription, src, values, {})) << library;
  EXPECT_FALSE(out == src) << library;
}

}  // namespace zdltest
