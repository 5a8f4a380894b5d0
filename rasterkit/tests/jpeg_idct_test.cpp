// The decoder's integer inverse DCT against a double-precision reference, with the
// accuracy measures of IEEE 1180 on random blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "../formats/jpeg_idct.h"

namespace rasterkit {

namespace {

// kBasis[u][x]: the orthonormal DCT basis.
struct BasisTable {
  double b[8][8];
  BasisTable() {
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        b[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * pi / 16);
  }
};
const BasisTable kBasis;

// Separable transform: out = B^T in B (inverse) or B in B^T (forward), in doubles.
template <typename T>
void Transform(const T in[64], double out[64], bool forward) {
  double temp[64];
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) {
      double s = 0;
      for (int i = 0; i < 8; ++i) s += in[r * 8 + i] * (forward ? kBasis.b[k][i] : kBasis.b[i][k]);
      temp[r * 8 + k] = s;
    }
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 8; ++k) {
      double s = 0;
      for (int i = 0; i < 8; ++i)
        s += temp[i * 8 + c] * (forward ? kBasis.b[k][i] : kBasis.b[i][k]);
      out[k * 8 + c] = s;
    }
}

struct Accuracy {
  int peak = 0;
  double worstPixelMse = 0, overallMse = 0, worstPixelMean = 0, overallMean = 0;
};

// Random spatial blocks in [-low, high] (negated when `negate`), transformed forward in
// double precision, rounded and clamped to the 12-bit coefficient range; both inverse
// transforms then reconstruct them and the outputs are compared, clamped to [-256, 255].
Accuracy Measure(int low, int high, bool negate, int blocks) {
  std::mt19937 rng(static_cast<uint32_t>(low * 7919 + high + negate));
  std::uniform_int_distribution<int> sample(-low, high);
  double sumErr[64] = {}, sumSq[64] = {};
  Accuracy a;
  for (int b = 0; b < blocks; ++b) {
    double spatial[64], freq[64], reference[64];
    int32_t coef[64], ours[64];
    for (double& s : spatial) s = sample(rng) * (negate ? -1 : 1);
    Transform(spatial, freq, true);
    for (int i = 0; i < 64; ++i)
      coef[i] = std::clamp(static_cast<int32_t>(std::lround(freq[i])), -2048, 2047);
    Transform(coef, reference, false);
    JpegInverseDct(coef, ours);
    for (int i = 0; i < 64; ++i) {
      const double ref = std::clamp(std::round(reference[i]), -256.0, 255.0);
      const int err = std::clamp(ours[i], -256, 255) - static_cast<int>(ref);
      a.peak = std::max(a.peak, std::abs(err));
      sumErr[i] += err;
      sumSq[i] += err * err;
    }
  }
  double totalErr = 0, totalSq = 0;
  for (int i = 0; i < 64; ++i) {
    a.worstPixelMse = std::max(a.worstPixelMse, sumSq[i] / blocks);
    a.worstPixelMean = std::max(a.worstPixelMean, std::abs(sumErr[i]) / blocks);
    totalErr += sumErr[i];
    totalSq += sumSq[i];
  }
  a.overallMse = totalSq / (64.0 * blocks);
  a.overallMean = std::abs(totalErr) / (64.0 * blocks);
  return a;
}

// The limits of IEEE 1180 on its three input ranges, each also negated. The rows pass
// hands its results on with fraction bits; rounding them to whole numbers there instead
// gives a peak error of 2 and squared errors of about 0.2, far beyond these limits.
TEST(JpegIdct, RandomBlocksMeetIeee1180) {
  struct Range {
    int low, high;
  };
  for (Range r : {Range{256, 255}, Range{5, 5}, Range{300, 300}}) {
    for (bool negate : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "range -" << r.low << ".." << r.high << (negate ? " negated" : ""));
      const Accuracy a = Measure(r.low, r.high, negate, 10000);
      EXPECT_LE(a.peak, 1);
      EXPECT_LE(a.worstPixelMse, 0.06);
      EXPECT_LE(a.overallMse, 0.02);
      EXPECT_LE(a.worstPixelMean, 0.015);
      EXPECT_LE(a.overallMean, 0.0015);
    }
  }
}

TEST(JpegIdct, ZeroBlockGivesZeroAndLevelShiftClamps) {
  int32_t coef[64] = {}, out[64];
  JpegInverseDct(coef, out);
  for (int v : out) EXPECT_EQ(v, 0);

  // A DC of 8 x 200 reconstructs +200 everywhere: 328 after the shift, clamped to 255.
  coef[0] = 1600;
  JpegInverseDct(coef, out);
  uint8_t pixels[8 * 10];
  JpegStoreSamples(out, pixels, 10);
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[7 * 10 + 7], 255);
  coef[0] = -1600;
  JpegInverseDct(coef, out);
  JpegStoreSamples(out, pixels, 10);
  EXPECT_EQ(pixels[3 * 10 + 4], 0);
}

TEST(JpegIdct, ExtremeCoefficientsDoNotOverflow) {
  // Corrupt files can dequantise to 32767 x 65535; the result is clamped, never undefined,
  // and equals that of the inputs held to the limit.
  int32_t coef[64], limited[64], out[64], expected[64];
  for (int i = 0; i < 64; ++i) {
    coef[i] = (i % 3 == 0 ? -1 : 1) * 2147000000;
    limited[i] = (i % 3 == 0 ? -1 : 1) * kIdctLimit;
  }
  JpegInverseDct(coef, out);
  JpegInverseDct(limited, expected);
  for (int i = 0; i < 64; ++i) {
    EXPECT_LE(std::abs(out[i]), 64 * kIdctLimit);
    EXPECT_EQ(out[i], expected[i]) << i;
  }
}

}  // namespace

}  // namespace rasterkit
