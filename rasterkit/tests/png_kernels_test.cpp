// Every SIMD kernel table of the PNG reader against the portable reference: the same raw
// bytes from the same filtered rows, for rows of every length up to a few dozen pixels
// and a long one, random and extreme.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../formats/png_kernels.h"

namespace rasterkit {

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<const PngKernels*> SimdTables() {
  std::vector<const PngKernels*> all = PngAvailableKernels();
  return std::vector<const PngKernels*>(all.begin() + 1, all.end());
}

TEST(PngKernels, BestTableIsTheLastAvailableAndX86HasSse2) {
  const std::vector<const PngKernels*> all = PngAvailableKernels();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), &PngPortableKernels());
  EXPECT_EQ(&PngBestKernels(), all.back());
#if defined(__x86_64__)
  EXPECT_NE(PngSse2Kernels(), nullptr);
  EXPECT_EQ(PngAvx2Kernels() != nullptr, static_cast<bool>(__builtin_cpu_supports("avx2")));
#endif
}

// Unfilters `filtered` below `above` with the table, each row behind bpp zero bytes as the
// reader keeps them; a guard byte after the row shows a write past its end.
Bytes Unfiltered(const PngKernels& kernels, uint8_t filter, const Bytes& filtered,
                 const Bytes& above, int bpp) {
  const size_t front = static_cast<size_t>(bpp);
  Bytes row(front, 0), up(front, 0);
  row.insert(row.end(), filtered.begin(), filtered.end());
  row.push_back(0xA5);
  up.insert(up.end(), above.begin(), above.end());
  PngUnfilterRow(kernels, filter, row.data() + front, up.data() + front, filtered.size(), bpp);
  EXPECT_EQ(row.back(), 0xA5) << "wrote past the row";
  return Bytes(row.begin() + bpp, row.end() - 1);
}

TEST(PngKernels, UnfilterMatchesThePortableFiltersByteForByte) {
  std::mt19937 rng(7);
  // Random bytes; and bytes near the ends of the range, where sums wrap and the Paeth
  // distances tie.
  const auto random = [&rng](size_t n) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    return b;
  };
  const auto extreme = [&rng](size_t n) {
    static constexpr uint8_t kValues[] = {0, 1, 127, 128, 254, 255};
    Bytes b(n);
    for (auto& v : b) v = kValues[rng() % 6];
    return b;
  };
  for (const PngKernels* simd : SimdTables()) {
    for (int bpp : {3, 4}) {
      for (uint8_t filter : {1, 3, 4}) {
        for (size_t pixels = 1; pixels <= 40; pixels += pixels < 12 ? 1 : 7) {
          for (bool wide : {false, true}) {
            const size_t n = (pixels + (wide ? 3000 : 0)) * static_cast<size_t>(bpp);
            SCOPED_TRACE(std::string(simd->name) + " bpp " + std::to_string(bpp) + " filter " +
                         std::to_string(filter) + " bytes " + std::to_string(n));
            for (bool extremes : {false, true}) {
              const Bytes filtered = extremes ? extreme(n) : random(n);
              const Bytes above = extremes ? extreme(n) : random(n);
              EXPECT_EQ(Unfiltered(*simd, filter, filtered, above, bpp),
                        Unfiltered(PngPortableKernels(), filter, filtered, above, bpp));
            }
          }
        }
      }
    }
  }
}

TEST(PngKernels, RgbRowsMatchThePortableRow) {
  std::mt19937 rng(11);
  for (const PngKernels* simd : SimdTables()) {
    for (int count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 1000, 1001}) {
      SCOPED_TRACE(std::string(simd->name) + " pixels " + std::to_string(count));
      // Exactly the row's bytes, so that a read past them shows under the sanitizer.
      Bytes rgb(static_cast<size_t>(count) * 3);
      for (auto& v : rgb) v = static_cast<uint8_t>(rng());
      std::vector<uint32_t> ours(static_cast<size_t>(count) + 1, 7),
          reference(static_cast<size_t>(count) + 1, 7);
      simd->rgbRow(rgb.data(), ours.data(), count);
      PngPortableKernels().rgbRow(rgb.data(), reference.data(), count);
      EXPECT_EQ(ours, reference);
      if (count > 0) {
        EXPECT_EQ(reference[0], uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
      }
    }
  }
}

}  // namespace

}  // namespace rasterkit
