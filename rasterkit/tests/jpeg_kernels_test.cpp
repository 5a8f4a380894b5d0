// Every SIMD kernel table of the JPEG codec against the portable reference: the same
// bytes for the same inputs, bit for bit, over random, extreme and exhaustive inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "../formats/jpeg_fdct.h"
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
  int magnitude;  // coefficients uniformly in -magnitude..magnitude
  int quantMax;   // quantisers uniformly in 1..quantMax (then held to the ceiling)
  int density;    // percent of non-zero AC coefficients
};

TEST(JpegKernels, InverseDctMatchesThePortableTransformBitForBit) {
  const CoefficientCase cases[] = {
      {"photo-like", 60, 40, 30},       {"dc heavy", 1023, 16, 5},
      {"quality 100", 1023, 1, 100},    {"near the limit", 4096, 1, 60},
      {"saturating", 32767, 4097, 100}, {"sparse large quantisers", 200, 255, 10},
  };
  for (const JpegKernels* simd : SimdTables()) {
    for (const CoefficientCase& c : cases) {
      SCOPED_TRACE(std::string(simd->name) + " " + c.name);
      std::mt19937 rng(static_cast<uint32_t>(c.magnitude * 31 + c.density));
      std::uniform_int_distribution<int> value(-c.magnitude, c.magnitude), quant(1, c.quantMax),
          percent(0, 99);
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

// Two blocks transformed together, each with its own quantisers, area and stride, come out
// as each alone: in every table, the portable one too.
TEST(JpegKernels, InverseDctPairMatchesTwoSingleTransforms) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> value(-1200, 1200), quant(1, 99), percent(0, 99);
  for (const JpegKernels* kernels : JpegAvailableKernels()) {
    SCOPED_TRACE(kernels->name);
    for (int round = 0; round < 2000; ++round) {
      int16_t coef[2][64], q[2][64];
      const int density = round % 100;
      for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < 64; ++i) {
          coef[b][i] = static_cast<int16_t>(i == 0 || percent(rng) < density ? value(rng) : 0);
          q[b][i] = static_cast<int16_t>(round % 7 == 0 ? kJpegQuantCeiling : quant(rng));
        }
      }
      // Strides 8 and 13 in one buffer with guard bytes around both areas.
      uint8_t expected[8 * 8 + 8 * 13 + 3], actual[sizeof expected];
      std::memset(expected, 0xA5, sizeof expected);
      std::memset(actual, 0xA5, sizeof actual);
      Reference().inverseDct(coef[0], q[0], expected + 1, 8);
      Reference().inverseDct(coef[1], q[1], expected + 8 * 8 + 2, 13);
      const JpegIdctJob jobs[2] = {{coef[0], q[0], actual + 1, 8},
                                   {coef[1], q[1], actual + 8 * 8 + 2, 13}};
      kernels->inverseDctPair(jobs);
      ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected)) << "round " << round;
    }
  }
}

// The blocks that drive each output to its largest magnitude: every coefficient at the
// given size with the sign of its basis function at that output. The rows pass then
// saturates its intermediates, and the columns pass meets the largest sums it can have.
TEST(JpegKernels, InverseDctMatchesForTheLargestSumsOfEveryOutput) {
  const double pi = std::acos(-1.0);
  const auto sign = [&](int frequency, int position) {
    return std::cos((2 * position + 1) * frequency * pi / 16) < 0 ? -1 : 1;
  };
  struct Size {
    int16_t coefficient, quantiser;
  };
  // At the transform's input limit, just below it, and far beyond it (clamped).
  const Size sizes[] = {{4096, 1}, {1, 4096}, {2047, 2}, {32767, kJpegQuantCeiling}, {300, 7}};
  int saturated = 0;
  for (const JpegKernels* kernels : JpegAvailableKernels()) {
    for (const Size& size : sizes) {
      for (int output = 0; output < 64; ++output) {
        for (int polarity : {1, -1}) {
          int16_t coef[64], q[64];
          for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u)
              coef[v * 8 + u] = static_cast<int16_t>(polarity * sign(u, output % 8) *
                                                     sign(v, output / 8) * size.coefficient);
          std::fill(q, q + 64, size.quantiser);
          uint8_t expected[64], actual[64];
          Reference().inverseDct(coef, q, expected, 8);
          kernels->inverseDct(coef, q, actual, 8);
          ASSERT_EQ(0, std::memcmp(expected, actual, 64))
              << kernels->name << " coefficient " << size.coefficient << " output " << output;
          // The output aimed at is as far from mid-grey as it gets.
          EXPECT_EQ(actual[output], polarity > 0 ? 255 : 0) << output;
          saturated += kernels == &Reference();
        }
      }
    }
  }
  EXPECT_EQ(saturated, 5 * 64 * 2);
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

// The conversion's channels for every chroma pair are the exact formula's, rounded to
// nearest: the fixed-point weights move no result by a hundredth.
TEST(JpegKernels, ColourConversionRoundsEveryChannelToNearest) {
  for (int luma : {0, 77, 128, 200, 255}) {
    for (int cb = 0; cb < 256; ++cb) {
      std::vector<uint8_t> y(256, static_cast<uint8_t>(luma)), cbRow(256, static_cast<uint8_t>(cb)),
          cr(256);
      for (int i = 0; i < 256; ++i) cr[i] = static_cast<uint8_t>(i);
      std::vector<uint32_t> pixels(256);
      Reference().yccRow(y.data(), cbRow.data(), cr.data(), 0, 256, pixels.data());
      for (int i = 0; i < 256; ++i) {
        const double db = cb - 128, dr = i - 128;
        const double exact[3] = {luma + 1.402 * dr, luma - 0.34414 * db - 0.71414 * dr,
                                 luma + 1.772 * db};
        for (int channel = 0; channel < 3; ++channel) {
          const int ours = static_cast<int>(pixels[i] >> (16 - 8 * channel) & 255);
          ASSERT_LE(std::abs(ours - std::clamp(exact[channel], 0.0, 255.0)), 0.51)
              << "luma " << luma << " cb " << cb << " cr " << i << " channel " << channel;
        }
      }
    }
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
          ASSERT_EQ(expected, actual)
              << "hShift " << hShift << " luma " << luma << " cb " << cbValue;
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

// Every red-green pair with varied blue, in rows of 8, 16 and 24 pixels (the widths of the
// tables' steps and their sum).
TEST(JpegKernels, RgbToYccMatchesThePortableConversionForEveryRedGreenPair) {
  for (const JpegKernels* simd : SimdTables()) {
    SCOPED_TRACE(simd->name);
    int count = 8;
    for (uint32_t first = 0; first < 65536; first += count, count = count % 24 + 8) {
      uint32_t pixels[24];
      for (int i = 0; i < count; ++i) {
        const uint32_t rg = (first + i) & 0xFFFF;
        pixels[i] = rg << 8 | ((rg * 8 + i * 37) & 255) | (i % 8 == 7 ? 0xFF000000u : 0);
      }
      int16_t expected[3][24], actual[3][24];
      Reference().rgbToYcc(pixels, count, expected[0], expected[1], expected[2]);
      simd->rgbToYcc(pixels, count, actual[0], actual[1], actual[2]);
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(0, std::memcmp(expected[c], actual[c], sizeof(int16_t) * count))
            << "from red-green " << first << " component " << c;
    }
  }
}

// Divisors of random quantisers 1..maxQuant at every position.
JpegQuantDivisors Divisors(std::mt19937& rng, int maxQuant) {
  JpegQuantDivisors d;
  for (int i = 0; i < 64; ++i) d.Set(i, 1 + static_cast<int>(rng() % maxQuant));
  return d;
}

// Rows of one to five blocks side by side, rows wider than the blocks, so that both the
// paired and the single blocks of each table are met.
TEST(JpegKernels, ForwardDctQuantiseMatchesThePortablePathBitForBit) {
  for (const JpegKernels* simd : SimdTables()) {
    SCOPED_TRACE(simd->name);
    std::mt19937 rng(17);
    for (int row = 0; row < 8000; ++row) {
      const int count = 1 + row % 5;
      const ptrdiff_t stride = 8 * count + 3;
      std::vector<int16_t> samples(8 * stride);
      const int kind = row % 4;
      for (size_t i = 0; i < samples.size(); ++i) {
        const int x = static_cast<int>(i % stride), y = static_cast<int>(i / stride);
        // Uniform noise, extremes only (the largest sums of the transform), smooth ramps.
        samples[i] = static_cast<int16_t>(
            kind == 0   ? static_cast<int>(rng() % 256) - 128
            : kind == 1 ? (rng() & 1 ? 127 : -128)
            : kind == 2 ? ((x % 8 + y) * 16 + static_cast<int>(rng() % 3)) % 256 - 128
                        : (row & 8 ? 127 : -128));
      }
      const JpegQuantDivisors divisors = Divisors(rng, row % 3 == 0 ? 1 : 255);
      int16_t expected[5][64], actual[5][64];
      Reference().forwardDctQuantise(samples.data(), stride, count, divisors, expected);
      simd->forwardDctQuantise(samples.data(), stride, count, divisors, actual);
      ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected[0] * count)) << "row " << row;
    }
  }
}

// The portable quantiser divides exactly: its quotient is the transform output divided
// by 8Q, rounded to nearest with halves away from zero.
TEST(JpegKernels, QuantiserRoundsTheTransformOutputToNearest) {
  std::mt19937 rng(23);
  for (int block = 0; block < 2000; ++block) {
    int16_t samples[64];
    for (int16_t& s : samples) s = static_cast<int16_t>(static_cast<int>(rng() % 256) - 128);
    const JpegQuantDivisors divisors = Divisors(rng, block % 2 ? 4 : 255);
    int32_t transformed[64];
    for (int i = 0; i < 64; ++i) transformed[i] = samples[i];
    JpegForwardDct(transformed);
    int16_t quantised[1][64];
    Reference().forwardDctQuantise(samples, 8, 1, divisors, quantised);
    for (int i = 0; i < 64; ++i) {
      const int divisor = static_cast<int>(divisors.half[i] * 2);
      const int magnitude = (std::abs(transformed[i]) * 2 + divisor) / (2 * divisor);
      ASSERT_EQ(quantised[0][i], transformed[i] < 0 ? -magnitude : magnitude)
          << "block " << block << " at " << i;
    }
  }
}

// The 16-bit fields the SIMD tables divide with give the rounded quotient for every
// quantiser and every magnitude a 16-bit transform output can have.
TEST(JpegKernels, SixteenBitDivisorsRoundEveryMagnitudeToNearest) {
  for (int q = 1; q <= 255; ++q) {
    JpegQuantDivisors d;
    d.Set(0, q);
    for (uint32_t c = 0; c <= 32768; ++c) {
      const uint32_t numerator = (c + d.half16[0]) & ~7u;
      const uint32_t quotient = ((numerator * d.multiplier[0]) >> 16) * d.scale[0] >> 16;
      ASSERT_EQ(quotient, (2 * c + 8 * q) / (16 * q)) << "q " << q << " |c| " << c;
    }
  }
}

TEST(JpegKernels, MagnitudeMaskMarksExactlyTheCoefficientsAtTheThreshold) {
  std::mt19937 rng(29);
  for (int threshold : {1, 2, 4, 8, 16384}) {
    for (int block = 0; block < 5000; ++block) {
      int16_t coef[64];
      uint64_t expected = 0;
      for (int k = 0; k < 64; ++k) {
        const int percent = block % 101;
        // Any value, or one next to the threshold on either side, or the extremes.
        const int near = threshold - 1 + static_cast<int>(rng() % 2);
        const int value = rng() % 4 == 0 ? (rng() & 1 ? -32768 : 32767)
                          : rng() % 2    ? static_cast<int>(rng() % 65536) - 32768
                                         : (rng() & 1 ? -near : near);
        coef[k] = static_cast<int16_t>(static_cast<int>(rng() % 100) < percent ? value : 0);
        if (std::abs(coef[k]) >= threshold) expected |= uint64_t{1} << k;
      }
      for (const JpegKernels* kernels : JpegAvailableKernels()) {
        ASSERT_EQ(kernels->magnitudeMask(coef, threshold), expected)
            << kernels->name << " threshold " << threshold << " block " << block;
      }
    }
  }
}

}  // namespace

}  // namespace rasterkit
