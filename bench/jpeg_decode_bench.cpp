// Decoding speed of our JPEG decoder against libjpeg-turbo on the same 24-megapixel
// photo, stored baseline at quality 75 and 90 and progressive, each with 4:2:0 and 4:4:4
// chroma. Every iteration decodes the file with both, in alternating order, into output
// memory kept from the previous iteration; each row reports the medians of both times
// and of their ratios (ours / libjpeg-turbo).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <jpeglib.h>

#include "libjpeg_reference.h"

#include "../rasterkit/formats/jpeg_decoder.h"

using rasterkit::Buffer;
using rasterkit::Pair;
using rasterkit::TMemoryStream;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Smooth gradients, edges and sensor-like noise: compresses like a photograph.
std::vector<uint8_t> MakePhoto() {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  std::mt19937 rng(11);
  size_t i = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double fx = double(x) / kWidth, fy = double(y) / kHeight;
      const int noise = static_cast<int>(rng() % 7) - 3;
      const int r = static_cast<int>(120 + 100 * std::sin(fx * 9 + fy * 3)) + noise;
      const int g = static_cast<int>(128 + 90 * std::cos(fy * 13 - fx * 2)) + noise;
      const int b = ((x / 150 + y / 150) % 2 ? 60 : 190) + noise;
      rgb[i++] = static_cast<uint8_t>(std::clamp(r, 0, 255));
      rgb[i++] = static_cast<uint8_t>(std::clamp(g, 0, 255));
      rgb[i++] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }
  }
  return rgb;
}

const std::vector<uint8_t>& Photo(int quality, bool progressive, bool fullChroma) {
  static const std::vector<uint8_t> rgb = MakePhoto();
  static std::map<std::tuple<int, bool, bool>, std::vector<uint8_t>> files;
  std::vector<uint8_t>& file = files[{quality, progressive, fullChroma}];
  if (file.empty()) {
    file = EncodeWithLibjpeg(
        rgb, kWidth, kHeight,
        {.quality = quality, .progressive = progressive, .fullChroma = fullChroma});
  }
  return file;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_JpegDecode(benchmark::State& state) {
  const int quality = static_cast<int>(state.range(0));
  const bool progressive = state.range(1) != 0, fullChroma = state.range(2) != 0;
  const std::vector<uint8_t>& file = Photo(quality, progressive, fullChroma);
  using Clock = std::chrono::steady_clock;
  Buffer image;
  image.Alloc(Pair<int>(kWidth, kHeight));
  std::vector<uint8_t> reference;
  const auto ours = [&] {
    const auto t0 = Clock::now();
    TMemoryStream stream(file.data(), file.size());
    if (!JpegLoadStream(image, &stream, nullptr)) throw std::runtime_error("decode stopped");
    benchmark::DoNotOptimize(image.pixels);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  const auto theirs = [&] {
    const auto t0 = Clock::now();
    DecodeWithLibjpeg(file, reference, JCS_EXT_BGRX);  // the same 32-bit pixels as ours
    benchmark::DoNotOptimize(reference.data());
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  ours(), theirs();  // both outputs warm
  std::vector<double> ourTimes, theirTimes, ratios;
  bool oursFirst = true;
  for (auto _ : state) {
    double a = 0, b = 0;
    if (oursFirst) {
      a = ours(), b = theirs();
    } else {
      b = theirs(), a = ours();
    }
    oursFirst = !oursFirst;
    ourTimes.push_back(a), theirTimes.push_back(b), ratios.push_back(a / b);
  }
  state.counters["ours_ms"] = Median(ourTimes);
  state.counters["libjpeg_ms"] = Median(theirTimes);
  state.counters["ratio"] = Median(ratios);
  char label[64];
  std::snprintf(label, sizeof label, "%s q%d %s", progressive ? "progressive" : "baseline",
                quality, fullChroma ? "4:4:4" : "4:2:0");
  state.SetLabel(label);
}

}  // namespace

// Arguments: quality, progressive, 4:4:4.
BENCHMARK(BM_JpegDecode)
    ->Args({75, 0, 0})
    ->Args({90, 0, 0})
    ->Args({75, 0, 1})
    ->Args({90, 0, 1})
    ->Args({90, 1, 0})
    ->Args({90, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
