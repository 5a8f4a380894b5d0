// Every SIMD kernel table of the JPEG codec against the portable reference: the same
// bytes for the same inputs, bit for bit, over random, extreme and exhaustive inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "../formats/jpeg_idct.h"
#include "../formats/jpeg_kernels.h"

namespace rasterkit {

namespace {

const JpegKernels& Reference() { return JpegPortableKernels(); }

// The SIMD tables this machine runs (the portable table is first in the list).
std::vector<const JpegKernels*> SimdTables() {
  std::vector<const JpegKernels*> all = JpegAvailableKernels();
  return std::vector<const JpegKernels*>(all.begin() + 1, all.end());
}

TEST(JpegKernels, BestTableIsTheLastAvailableAndX86HasSse2) {
  const std::vector<const JpegKernels*> all = JpegAvailableKernels();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), &JpegPortableKernels());
  EXPECT_EQ(&JpegBestKernels(), all.back());
#if defined(__x86_64__)
  EXPECT_NE(JpegSse2Kernels(), nullptr);
  EXPECT_EQ(JpegAvx2Kernels() != nullptr, static_cast<bool>(__builtin_cpu_supports("avx2")));
#endif
}

struct CoefficientCase {
  const char* name;
  int magnitude;   // coefficients uniformly in -magnitude..magnitude
  int quantMax;    // quantisers uniformly in 1..quantMax (then held to the ceiling)
  int density;     // percent of non-zero AC coefficients
};

TEST(JpegKernels, InverseDctMatchesThePortableTransformBitForBit) {
  const CoefficientCase cases[] = {
      {"photo-like", 60, 40, 30},      {"dc heavy", 1023, 16, 5},     {"quality 100", 1023, 1, 100},
      {"near the limit", 4096, 1, 60}, {"saturating", 32767, 4097, 100}, {"sparse large quantisers", 200, 255, 10},
  };
  for (const JpegKernels* simd : SimdTables()) {
    for (const CoefficientCase& c : cases) {
      SCOPED_TRACE(std::string(simd->name) + " " + c.name);
      std::mt19937 rng(static_cast<uint32_t>(c.magnitude * 31 + c.density));
      std::uniform_int_distribution<int> value(-c.magnitude, c.magnitude), quant(1, c.quantMax), percent(0, 99);
      for (int block = 0; block < 3000; ++block) {
        int16_t coef[64], q[64];
        for (int i = 0; i < 64; ++i) {
          coef[i] = static_cast<int16_t>(i == 0 || percent(rng) < c.density ? value(rng) : 0);
          q[i] = static_cast<int16_t>(std::min(quant(rng), kJpegQuantCeiling));
        }
        // A stride wider than the block, with guard bytes that must stay untouched.
        uint8_t expected[8 * 11], actual[8 * 11];
        std::memset(expected, 0xA5, sizeof expected);
        std::memset(actual, 0xA5, sizeof actual);
        Reference().inverseDct(coef, q, expected, 11);
        simd->inverseDct(coef, q, actual, 11);
        ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected)) << "block " << block;
      }
    }
  }
}

TEST(JpegKernels, QuantisersAboveTheCeilingGiveTheSamePixels) {
  std::mt19937 rng(5);
  for (int block = 0; block < 500; ++block) {
    int16_t coef[64], ceiling[64];
    int32_t full[64];
    for (int i = 0; i < 64; ++i) {
      coef[i] = static_cast<int16_t>(static_cast<int>(rng() % 9) - 4);
      full[i] = kJpegQuantCeiling + static_cast<int32_t>(rng() % 60000);
      ceiling[i] = kJpegQuantCeiling;
    }
    int32_t dequantised[64], samples[64];
    for (int i = 0; i < 64; ++i) dequantised[i] = coef[i] * full[i];
    uint8_t expected[64], actual[64];
    JpegInverseDct(dequantised, samples);
    JpegStoreSamples(samples, expected, 8);
    Reference().inverseDct(coef, ceiling, actual, 8);
    ASSERT_EQ(0, std::memcmp(expected, actual, 64)) << "block " << block;
  }
}

TEST(JpegKernels, DcOnlyLevelEqualsTheFullTransform) {
  for (int32_t dc = -70000; dc <= 70000; dc += (std::abs(dc) < 5000 ? 1 : 97)) {
    int32_t coef[64] = {dc}, samples[64];
    uint8_t pixels[64];
    JpegInverseDct(coef, samples);
    JpegStoreSamples(samples, pixels, 8);
    for (uint8_t p : pixels) ASSERT_EQ(p, JpegDcOnlySample(dc)) << "dc " << dc;
  }
}

// Every pair of chroma samples with several luminance values, whole rows and every tail
// length, with and without horizontal chroma repetition.
TEST(JpegKernels, ColourRowsMatchThePortableConversionForEveryChromaPair) {
  for (const JpegKernels* simd : SimdTables()) {
    SCOPED_TRACE(simd->name);
    for (int hShift = 0; hShift <= 1; ++hShift) {
      constexpr int kCount = 256 * 16;
      std::vector<uint8_t> y(kCount), cb(kCount), cr(kCount);
      for (int luma : {0, 1, 17, 128, 200, 254, 255}) {
        for (int cbValue = 0; cbValue < 256; ++cbValue) {
          for (int i = 0; i < kCount; ++i) {
            y[i] = static_cast<uint8_t>((luma + i * 37 % 5) & 255);
            cb[i] = static_cast<uint8_t>(cbValue);
            cr[i] = static_cast<uint8_t>(i);
          }
          std::vector<uint32_t> expected(kCount), actual(kCount);
          Reference().yccRow(y.data(), cb.data(), cr.data(), hShift, kCount, expected.data());
          simd->yccRow(y.data(), cb.data(), cr.data(), hShift, kCount, actual.data());
          ASSERT_EQ(expected, actual) << "hShift " << hShift << " luma " << luma << " cb " << cbValue;
        }
      }
      for (int count = 1; count <= 40; ++count) {
        std::vector<uint32_t> expected(count + 1, 7), actual(count + 1, 7);
        Reference().yccRow(y.data(), cb.data(), cr.data(), hShift, count, expected.data());
        simd->yccRow(y.data(), cb.data(), cr.data(), hShift, count, actual.data());
        ASSERT_EQ(expected, actual) << "count " << count;
      }
    }
    std::vector<uint8_t> grey(256 + 13);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i);
    for (int count : {1, 7, 8, 9, 16, 256 + 13}) {
      std::vector<uint32_t> expected(count + 1, 7), actual(count + 1, 7);
      Reference().greyRow(grey.data(), count, expected.data());
      simd->greyRow(grey.data(), count, actual.data());
      ASSERT_EQ(expected, actual) << "grey count " << count;
    }
  }
}

}  // namespace

}  // namespace rasterkit
