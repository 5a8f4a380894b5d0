// Every effect library of the program's folder on images without pixels (0 x 0, 0 x N,
// N x 0) and on rectangles without pixels, and on the smallest images that have some
// (1 x 1, 1 x N, N x 1): defaults and both ends of every range, full-size and thumbnail
// runs, with and without a selection, clicks after the run. Nothing may fault, and where
// there is nothing to process the destination and the source stay as they were and no
// canvas is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace zdltest {
namespace {

std::vector<std::string> AllEffects() {
  std::vector<std::string> names;
  const char* bin = std::getenv("TESSALINE_BIN_DIR");
  if (bin == nullptr) return names;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(bin) / "Comps"))
    if (entry.path().extension() == ".zdl") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Size {
  int width, height;
};

// A rectangle of no pixels inside a non-empty image: no rows, or rows without columns
// (left beyond the image, which clamping leaves with right < left).
const Rect kNoRows{0, 1, 0, 0};
const Rect kNoColumns{7, 0, 9, 0};

bool AsksForCanvas(const RunResult& result) {
  return std::any_of(result.messages.begin(), result.messages.end(),
                     [](const Message& m) { return m.msg == uint32_t(ZDLM_NEWCANVAS); });
}

void Sweep(const std::string& library) {
  const std::vector<ParamSpec> params = LibraryParams(library);
  const ParamValues sets[] = {Defaults(params), Extremes(params, false), Extremes(params, true)};
  static constexpr Size kEmpty[] = {{0, 0}, {0, 5}, {5, 0}, {0, 1}, {1, 0}};
  static constexpr Size kSmallest[] = {{1, 1}, {1, 5}, {5, 1}};
  std::mt19937 rng(58);

  auto run = [&](const Image& src, const ParamValues& values, RunSetup setup) {
    setup.clicks = {{0, 0, src.width, src.height, 0, 1},
                    {65535, 65535, src.width, src.height, 1, 0}};
    setup.earlier_runs = 1;
    setup.grant_canvas = true;
    return RunEffect(library, src, Pack(params, values), setup);
  };

  for (const ParamValues& values : sets) {
    for (const Size size : kEmpty) {
      const Image src{size.width, size.height, {}};
      for (bool masked : {false, true})
        for (bool progress : {true, false}) {
          SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", masked "
                                          << masked << ", progress " << progress);
          const RunResult result = run(src, values, {.masked = masked, .progress = progress});
          EXPECT_TRUE(result.dst.pixels.empty());
          EXPECT_FALSE(AsksForCanvas(result));
          for (const Message& m : result.messages)
            EXPECT_NE(m.msg, uint32_t(ZDLM_PROGRESS)) << "an image without rows reported progress";
        }
    }
    for (const Size size : kSmallest) {
      const Image src = RandomImage(size.width, size.height, rng, true);
      for (const Rect& rect : {kNoRows, kNoColumns}) {
        SCOPED_TRACE(testing::Message()
                     << size.width << " x " << size.height << ", rectangle " << rect.left << ".."
                     << rect.right << " x " << rect.top << ".." << rect.bottom);
        const RunResult result = run(src, values, {.rect = rect, .masked = true});
        EXPECT_EQ(result.dst, src) << "a rectangle without pixels changed the image";
        EXPECT_FALSE(AsksForCanvas(result));
      }
      for (bool masked : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << size.width << " x " << size.height << ", masked " << masked);
        const RunResult result = run(src, values, {.masked = masked});
        ASSERT_EQ(result.dst.pixels.size(), src.pixels.size());
      }
    }
  }
}

TEST(EmptyImages, EveryEffectLeavesImagesAndRectanglesWithoutPixelsAlone) {
  const std::vector<std::string> effects = AllEffects();
  ASSERT_EQ(effects.size(), 94u);
  for (const std::string& library : effects) {
    SCOPED_TRACE(library);
    Sweep(library);
  }
}

// The progress of a rectangle whose rows have no columns counts its rows, as the row loop
// does; a stop ends the count.
TEST(EmptyImages, RowsWithoutColumnsStillCountAsProgress) {
  std::mt19937 rng(5);
  const Image src = RandomImage(4, 6, rng, false);
  const std::string library = "effect-polar-transform";
  const std::vector<unsigned char> block =
      Pack(LibraryParams(library), Defaults(LibraryParams(library)));
  RunResult result = RunEffect(library, src, block, {.rect = {9, 1, 12, 3}});
  ASSERT_EQ(result.messages.size(), 3u);
  for (size_t i = 0; i < result.messages.size(); ++i) {
    EXPECT_EQ(result.messages[i].msg, uint32_t(ZDLM_PROGRESS));
    EXPECT_EQ(result.messages[i].wParam, i + 1);
  }
  result = RunEffect(library, src, block, {.rect = {9, 1, 12, 3}, .stop_at_row = 2});
  EXPECT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(result.dst, src);
}

}  // namespace
}  // namespace zdltest
