// The property tests run for every registered effect library.
#include "support/effect_properties.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "support/effect_library.h"
#include "support/fake_host.h"

namespace zdltest {
namespace {

// libc and libm functions an effect may import: memory and string primitives and
// mathematics. Anything else (heap, files, threads, processes) is refused.
const std::set<std::string> kAllowedImports = {
    "memcpy",    "memmove", "memset", "memcmp", "strlen", "strchr", "strstr",    "strcmp",
    "strncmp",   "sin",     "cos",    "tan",    "asin",   "acos",   "atan",      "atan2",
    "sinh",      "cosh",    "tanh",   "sqrt",   "cbrt",   "hypot",  "pow",       "exp",
    "exp2",      "log",     "log2",   "log10",  "floor",  "ceil",   "trunc",     "round",
    "nearbyint", "rint",    "lrint",  "llrint", "lround", "fmod",   "remainder", "fabs",
    "fmin",      "fmax",    "sincos", "modf",   "frexp",  "ldexp",
};

// rfind with position 0 can match only at the start, so this is a prefix test that doesn't search
// the rest of the name.
bool IsSanitizerRuntime(const std::string& symbol) {
  for (const char* prefix : {"__asan_", "__ubsan_", "__sanitizer_", "__lsan_"}) {
    if (symbol.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The exit status is dropped and a failed popen gives an empty string, so callers have to judge
// success by the output alone.
std::string Command(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Symbol names of `nm -D` lines "<value> <kind> <name>[@version]" or "<kind> <name>".
std::vector<std::pair<char, std::string>> DynamicSymbols(const std::string& path,
                                                         const char* which) {
  std::vector<std::pair<char, std::string>> symbols;
  std::istringstream lines(Command(std::string("nm -D ") + which + " '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Blank lines and one-word lines carry no kind and name pair.
    if (w.size() < 2) continue;
    const std::string& name = w.back();
    // Counting from the end handles both line forms, since undefined symbols have no value column:
    // "U memcpy@V" gives {'U', "memcpy"}. Without an '@', find returns npos and substr keeps the
    // whole name.
    symbols.emplace_back(w[w.size() - 2][0], name.substr(0, name.find('@')));
  }
  return symbols;
}

void CheckDescriptor(const EffectSpec& spec) {
  EffectLibrary library(spec.library);
  ASSERT_TRUE(library.loaded());
  const char* text = library.Descriptor();
  ASSERT_NE(text, nullptr);
  const std::string d = text;
  EXPECT_EQ(DescriptorValue(d, "Ver"), spec.version);
  // A missing "Ver" parses as 0 and fails here too.
  EXPECT_GE(std::strtod(DescriptorValue(d, "Ver").c_str(), nullptr), 2.0);
  EXPECT_EQ(DescriptorValue(d, "Name"), spec.name);
  EXPECT_EQ(DescriptorValue(d, "Opt"), spec.opt);
  EXPECT_EQ(DescriptorValue(d, "Help"), spec.help);
  EXPECT_FALSE(DescriptorValue(d, "Copyright").empty());
  const std::vector<ParamSpec> params = ParseParams(d);
  // The sizes must agree before the loop, which indexes both lists with one counter.
  ASSERT_EQ(params.size(), spec.params.size()) << d;
  for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i], spec.params[i]) << "Par" << i + 1;
}

void CheckImports(const EffectSpec& spec) {
  const std::string path = EffectPath(spec.library);
  const auto imports = DynamicSymbols(path, "--undefined-only");
  // Without this, a missing nm or a wrong path would give an empty list and the loop below would
  // pass without checking anything.
  ASSERT_FALSE(imports.empty()) << "nm found nothing in " << path;
  for (const auto& [kind, name] : imports) {
    // Kinds 'w' and 'v' are weak undefined symbols, which the loader may leave unresolved, so they
    // don't make the effect depend on another library.
    if (kind == 'w' || kind == 'v' || IsSanitizerRuntime(name)) continue;
    EXPECT_TRUE(kAllowedImports.count(name)) << spec.library << " imports " << name;
  }
  std::set<std::string> exports;
  for (const auto& [kind, name] : DynamicSymbols(path, "--defined-only")) exports.insert(name);
  // The sets must be equal: an extra visible symbol fails just as a missing entry does.
  EXPECT_EQ(exports, (std::set<std::string>{"ZDLGETDESC", "ZDLPROCESS"}));
}

// Runs on small and odd sizes with defaults, both extremes and random values.
void ForEachRun(const EffectSpec& spec, bool selection,
                const std::function<void(const Image&, const RunSetup&, const Image&)>& check) {
  static constexpr int kSizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 3}, {7, 5}, {13, 9}};
  // The fixed seed makes a failure repeatable. All runs draw from this one generator, so adding a
  // size or a set changes the random input of the runs after it.
  std::mt19937 rng(7);
  for (const auto& size : kSizes) {
    for (int set = 0; set < 5; ++set) {
      // Sets 0, 1 and 2 are the defaults, all minima and all maxima; sets 3 and 4 are random. With
      // six sizes that makes 30 runs per call.
      const ParamValues values = set == 0   ? Defaults(spec.params)
                                 : set == 1 ? Extremes(spec.params, false)
                                 : set == 2 ? Extremes(spec.params, true)
                                            : RandomValues(spec.params, rng);
      const Image src = RandomImage(size[0], size[1], rng, selection);
      RunSetup setup;
      setup.masked = selection;
      // Odd sets get a random rectangle, so the minima and one random set run on a part of the
      // image, while the defaults, the maxima and the other random set cover it all.
      setup.rect = set % 2 ? RandomRect(src, rng) : WholeImage(src);
      check(src, setup, RunEffect(spec.library, src, Pack(spec.params, values), setup).dst);
    }
  }
}

// All four edges are inclusive: {2, 1, 6, 4} contains column 6 and row 4.
bool Inside(const Rect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// A pixel may change only when it is inside the rectangle and its top byte, the selection flag, is
// not zero. A failed ASSERT leaves just the lambda, so the remaining sizes and sets still run.
void CheckUntouchedPixels(const EffectSpec& spec) {
  ForEachRun(spec, true, [](const Image& src, const RunSetup& setup, const Image& dst) {
    for (int y = 0; y < src.height; ++y) {
      for (int x = 0; x < src.width; ++x) {
        if (Inside(setup.rect, x, y) && (src.at(x, y) >> 24) != 0) continue;
        ASSERT_EQ(dst.at(x, y), src.at(x, y))
            << "untouched pixel (" << x << ", " << y << ") changed";
      }
    }
  });
}

// Both selection modes are run, and the whole image is compared, including pixels the effect was
// allowed to recolour.
void CheckFlagBytes(const EffectSpec& spec) {
  for (bool selection : {false, true}) {
    ForEachRun(spec, selection, [](const Image& src, const RunSetup&, const Image& dst) {
      for (size_t p = 0; p < src.pixels.size(); ++p) {
        ASSERT_EQ(dst.pixels[p] >> 24, src.pixels[p] >> 24) << "flag byte of pixel " << p;
      }
    });
  }
}

void CheckProgress(const EffectSpec& spec) {
  std::mt19937 rng(3);
  const Image src = RandomImage(9, 7, rng, false);
  const std::vector<unsigned char> block = Pack(spec.params, Defaults(spec.params));
  RunSetup setup;
  // Rows 1 to 4 inclusive are four rows, hence the four messages expected below. The offset from
  // the top shows whether an effect counts rows from the rectangle, as it must, or from the image.
  setup.rect = {2, 1, 6, 4};
  const RunResult full = RunEffect(spec.library, src, block, setup);
  ASSERT_EQ(full.messages.size(), 4u);
  for (size_t i = 0; i < full.messages.size(); ++i) {
    EXPECT_EQ(full.messages[i].msg, uint32_t(ZDLM_PROGRESS));
    // The whole wParam is compared, so its upper 16 bits have to be zero as well.
    EXPECT_EQ(full.messages[i].wParam, i + 1);
    EXPECT_FALSE(full.messages[i].posted);
  }

  setup.progress = false;
  EXPECT_TRUE(RunEffect(spec.library, src, block, setup).messages.empty())
      << "a thumbnail run sent messages";

  setup.progress = true;
  // The host answers the first progress message with a stop. That message is still recorded, so
  // exactly one is expected.
  setup.stop_at_row = 1;
  const RunResult stopped = RunEffect(spec.library, src, block, setup);
  ASSERT_EQ(stopped.messages.size(), 1u);
  EXPECT_EQ(stopped.messages[0].wParam, 1u);
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      // Row 1 of the run is image row 1, the top of the rectangle. It was finished before its
      // message went out, so it equals the full run; all later rows must still hold the source.
      const uint32_t expected = y == setup.rect.top ? full.dst.at(x, y) : src.at(x, y);
      ASSERT_EQ(stopped.dst.at(x, y), expected)
          << "after a stop at row 1, pixel (" << x << ", " << y << ")";
    }
  }
}

// RunEffect opens and closes the library in each call, so the second run must not depend on
// anything the first one left behind. Image and parameter block are drawn once and shared.
void CheckReload(const EffectSpec& spec) {
  std::mt19937 rng(11);
  const Image src = RandomImage(11, 8, rng, true);
  const std::vector<unsigned char> block = Pack(spec.params, RandomValues(spec.params, rng));
  RunSetup setup;
  setup.masked = true;
  const Image first = RunEffect(spec.library, src, block, setup).dst;
  EXPECT_EQ(RunEffect(spec.library, src, block, setup).dst, first)
      << "a reloaded library rendered differently";
}

// Values beyond a parameter's range render like the nearest end of the range.
void CheckParameterClamping(const EffectSpec& spec) {
  std::mt19937 rng(5);
  const Image src = RandomImage(8, 6, rng, false);
  for (bool high : {false, true}) {
    // Starting from the range ends gives the expected picture, and each parameter is then pushed
    // further out on the same side.
    const ParamValues inRange = Extremes(spec.params, high);
    ParamValues outside = inRange;
    for (size_t i = 0; i < spec.params.size(); ++i) {
      const int n = int(i) + 1;
      switch (spec.params[i].type) {
        case ParFloat:
          outside.reals[n] += high ? 1000.0 : -1000.0;
          break;
        case ParInt:
        case ParSlider:
        case ParList:
        case ParCheck:
          // The widest integers also catch an effect that does arithmetic on the value before
          // limiting it, since that could overflow.
          outside.ints[n] = high ? INT32_MAX : INT32_MIN;
          break;
        case ParColor:
          // A colour uses only its low 24 bits, so the test fills the top byte instead: 0x0000FF00
          // becomes 0xA500FF00 and must render the same.
          outside.ints[n] = int32_t(uint32_t(outside.ints[n]) | 0xA5000000u);
          break;
        // Other types keep the same value in both runs.
        default:
          break;
      }
    }
    EXPECT_EQ(RunEffect(spec.library, src, Pack(spec.params, outside), {}).dst,
              RunEffect(spec.library, src, Pack(spec.params, inRange), {}).dst)
        << (high ? "values above" : "values below") << " the ranges";
  }
}

// Adapts a plain function to the Test object GoogleTest expects, so that tests can be made at run
// time, without a TEST macro.
class PropertyTest : public ::testing::Test {
 public:
  explicit PropertyTest(std::function<void()> body) : body_(std::move(body)) {}
  void TestBody() override { body_(); }

 private:
  std::function<void()> body_;
};

}  // namespace

bool RegisterEffectProperties(const EffectSpec& spec) {
  // The tests run long after this call, when the caller's spec may be gone, so they share
  // ownership of a copy.
  auto shared = std::make_shared<EffectSpec>(spec);
  std::string suite = "Properties_" + spec.library;
  // Suite names should be valid identifiers: "effect-emboss-inbo" becomes
  // "Properties_effect_emboss_inbo".
  for (char& c : suite) {
    if (c == '-') c = '_';
  }
  auto add = [&](const char* name, void (*check)(const EffectSpec&)) {
    ::testing::RegisterTest(suite.c_str(), name, nullptr, nullptr, __FILE__, __LINE__,
                            [shared, check]() -> ::testing::Test* {
                              // GoogleTest calls this factory when the test is due and deletes the
                              // object afterwards.
                              return new PropertyTest([shared, check] { check(*shared); });
                            });
  };
  add("DescriptorMatches", CheckDescriptor);
  add("ImportsOnlyLibcAndLibm", CheckImports);
  add("KeepsFlagBytesOnAllSizes", CheckFlagBytes);
  add("LoadRunUnloadReloadRunIsIdentical", CheckReload);
  add("ClampsOutOfRangeParameters", CheckParameterClamping);
  // An exempted property is not registered at all, so it doesn't show up as a skipped test.
  if (!(spec.exempt & kKeepsUntouchedPixels))
    add("KeepsPixelsOutsideRectangleAndSelection", CheckUntouchedPixels);
  if (!(spec.exempt & kReportsRowProgress)) add("ReportsRowProgressAndStops", CheckProgress);
  return true;
}

}  // namespace zdltest
