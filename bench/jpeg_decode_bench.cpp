// Decoding speed of our JPEG decoder against libjpeg-turbo on the same 24-megapixel
// photo, stored baseline (4:2:0) and progressive; each row reports both times and their
// ratio (ours / libjpeg-turbo).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "libjpeg_reference.h"

#include "../rasterkit/formats/jpeg_decoder.h"

using rasterkit::Buffer;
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

const std::vector<uint8_t>& Photo(bool progressive) {
  static const std::vector<uint8_t> rgb = MakePhoto();
  static const std::vector<uint8_t> files[2] = {
      EncodeWithLibjpeg(rgb, kWidth, kHeight, {.quality = 90}),
      EncodeWithLibjpeg(rgb, kWidth, kHeight, {.quality = 90, .progressive = true})};
  return files[progressive];
}

void BM_JpegDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = Photo(state.range(0) != 0);
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    std::vector<uint8_t> reference;  // fresh output memory for both, as a real load has
    const auto t0 = Clock::now();
    TMemoryStream stream(file.data(), file.size());
    Buffer image;
    if (!JpegLoadStream(image, &stream, nullptr)) throw std::runtime_error("decode stopped");
    benchmark::DoNotOptimize(image.pixels);
    const auto t1 = Clock::now();
    DecodeWithLibjpeg(file, reference, JCS_EXT_BGRX);  // the same 32-bit pixels as ours
    benchmark::DoNotOptimize(reference.data());
    theirs += Clock::now() - t1;
    ours += t1 - t0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["libjpeg_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / n;
  state.counters["ratio"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
  state.SetLabel(state.range(0) ? "progressive" : "baseline");
}

}  // namespace

BENCHMARK(BM_JpegDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
