// Pairs of runs that differ only in the source colours.
#include "support/source_independence.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace zdltest {

// Renders each parameter block over two images that share flag bytes but not colours and stops at
// the first painted pixel that differs. Eight cases walk four sizes twice, so the 1x1 and 5x3
// images use the whole image and the two larger ones a random rectangle. Odd cases run masked, and
// case 0 uses the default parameters.
void ExpectIgnoresSourceColours(const std::string& library) {
  const std::vector<ParamSpec> specs = LibraryParams(library);
  std::mt19937 rng(1009);
  static constexpr int kSizes[][2] = {{1, 1}, {5, 3}, {16, 9}, {7, 20}};
  for (int i = 0; i < 8; ++i) {
    const auto& size = kSizes[i % std::size(kSizes)];
    const bool selection = i % 2 == 1;
    const Image first = RandomImage(size[0], size[1], rng, selection);
    Image second = RandomImage(size[0], size[1], rng, false);
    for (size_t p = 0; p < first.pixels.size(); ++p) {
      // Sharing the flag bytes makes both runs select the same pixels.
      second.pixels[p] = (first.pixels[p] & 0xFF000000u) | (second.pixels[p] & 0x00FFFFFFu);
    }
    RunSetup setup;
    setup.masked = selection;
    setup.rect = i % 4 >= 2 ? RandomRect(first, rng) : WholeImage(first);
    const std::vector<unsigned char> block =
        Pack(specs, i == 0 ? Defaults(specs) : RandomValues(specs, rng));
    const Image a = RunEffect(library, first, block, setup).dst;
    const Image b = RunEffect(library, second, block, setup).dst;
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    for (int y = setup.rect.top; y <= setup.rect.bottom; ++y) {
      for (int x = setup.rect.left; x <= setup.rect.right; ++x) {
        // Unselected pixels are not painted, so the pair is free to differ there.
        if (selection && (first.at(x, y) >> 24) == 0) continue;
        ASSERT_EQ(a.at(x, y), b.at(x, y)) << library << " case " << i << ": pixel (" << x << ", "
                                          << y << ") follows the source colour";
      }
    }
  }
}

}  // namespace zdltest
