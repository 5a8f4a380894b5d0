// Inputs that once made a decoder fuzz target fail (fuzz/regressions/<target>/*, named
// after their faults) go through the same steps in every test run, under the sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../../fuzz/decoder_exercise.h"
#include "support/format_io.h"

namespace rasterkit {

// These declarations must stay outside the unnamed namespace below. Inside it they would name
// other functions, local to this file, and the link would fail.
GFXFile& AVIFormat();
GFXFile& BMPFormat();
GFXFile& EMFFormat();
GFXFile& FRMFormat();
GFXFile& GIFFormat();
GFXFile& ICOFormat();
GFXFile& LBMFormat();
GFXFile& JPGFormat();
GFXFile& PCXFormat();
GFXFile& PNGFormat();
GFXFile& TGAFormat();
GFXFile& WMFFormat();

namespace {

using namespace testsupport;

TEST(FuzzRegressions, EveryFixtureOfEveryDecoderTargetReplaysCleanly) {
  // The keys are the function names as the decoder list spells them. A new decoder needs a
  // declaration above and an entry here.
  const std::map<std::string, GFXFile& (*)()> formats = {
      {"AVIFormat", AVIFormat}, {"BMPFormat", BMPFormat}, {"EMFFormat", EMFFormat},
      {"FRMFormat", FRMFormat}, {"GIFFormat", GIFFormat}, {"ICOFormat", ICOFormat},
      {"LBMFormat", LBMFormat}, {"JPGFormat", JPGFormat}, {"PCXFormat", PCXFormat},
      {"PNGFormat", PNGFormat}, {"TGAFormat", TGAFormat}, {"WMFFormat", WMFFormat}};
  // TESSALINE_SOURCE_DIR must be set to the root of the source tree before the test runs, since
  // the path is built straight from it.
  const std::filesystem::path fuzz =
      std::filesystem::path(std::getenv("TESSALINE_SOURCE_DIR")) / "fuzz";
  std::ifstream list(fuzz / "decoders");
  ASSERT_TRUE(list.good());
  int targets = 0;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, function;
    fields >> name >> function;
    ASSERT_EQ(formats.count(function), 1u) << function << " is not known to this test";
    // Counted before the folder check, so a target without fixtures still counts as covered.
    ++targets;
    const std::filesystem::path folder = fuzz / "regressions" / (name + "_fuzzer");
    if (!std::filesystem::exists(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      SCOPED_TRACE(entry.path().string());
      const std::vector<uint8_t> bytes = ReadBytes(entry.path().string());
      // No result is compared. A fixture passes if the steps finish without a crash, an escaping
      // exception or a sanitizer report.
      ExerciseDecoder(formats.at(function)(), bytes.data(), bytes.size());
    }
  }
  // The check above catches a listed decoder the map lacks; this one catches a map entry the list
  // lacks.
  EXPECT_EQ(targets, static_cast<int>(formats.size()));
}

}  // namespace

}  // namespace rasterkit
