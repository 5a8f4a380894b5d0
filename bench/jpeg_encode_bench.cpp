// Encoding speed of our JPEG encoder against libjpeg-turbo on the same 24-megapixel
// photo at quality 75, both without chroma subsampling, baseline and progressive; each
// row reports both times, their ratio (ours / libjpeg-turbo), both file sizes and the
// PSNR of both files (decoded by libjpeg-turbo) against the source.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "libjpeg_reference.h"

#include "../rasterkit/formats/jpeg_encoder.h"

using rasterkit::Buffer;
using rasterkit::GFXSaveParams;
using rasterkit::Pair;
using rasterkit::TMemoryStream;

namespace {

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return 10 * std::log10(255.0 * 255.0 * a.size() / squares);
}

constexpr int kWidth = 6000, kHeight = 4000, kQuality = 75;

// Gradients, soft bands, hard tile edges and sensor-like noise, as 0x00RRGGBB words.
const std::vector<uint32_t>& Photo() {
  static const std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    std::mt19937 rng(23);
    size_t i = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double fx = double(x) / kWidth, fy = double(y) / kHeight;
        const int noise = static_cast<int>(rng() % 7) - 3;
        const auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
        const uint32_t r = clamp(static_cast<int>(110 + 90 * std::sin(fx * 7 + fy * 5)) + noise);
        const uint32_t g = clamp(static_cast<int>(130 + 80 * std::cos(fy * 11 - fx * 3)) + noise);
        const uint32_t b = clamp(((x / 200 + y / 120) % 3) * 70 + 40 + noise);
        out[i++] = r << 16 | g << 8 | b;
      }
    }
    return out;
  }();
  return pixels;
}

void BM_JpegEncode(benchmark::State& state) {
  const bool progressive = state.range(0) != 0;
  std::vector<uint32_t> pixels = Photo();
  Buffer image;
  image.Alloc(Pair<int>(kWidth, kHeight), pixels.data(), kWidth);
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (uint32_t p : pixels) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  GFXSaveParams params;
  params.quality = kQuality;
  params.interlaced = progressive;

  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  std::vector<uint8_t> ourFile, theirFile;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    TMemoryStream stream;
    if (!JpegSaveStream(image, &stream, params)) throw std::runtime_error("encode stopped");
    const auto t1 = Clock::now();
    theirFile =
        EncodeWithLibjpeg(rgb, kWidth, kHeight,
                          {.quality = kQuality, .progressive = progressive, .fullChroma = true});
    theirs += Clock::now() - t1;
    ours += t1 - t0;
    ourFile = stream.Bytes();
  }
  std::vector<uint8_t> decoded;
  DecodeWithLibjpeg(ourFile, decoded, JCS_RGB);
  state.counters["ours_dB"] = Psnr(decoded, rgb);
  DecodeWithLibjpeg(theirFile, decoded, JCS_RGB);
  state.counters["libjpeg_dB"] = Psnr(decoded, rgb);
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["libjpeg_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / n;
  state.counters["ratio"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
  state.counters["ours_MB"] = ourFile.size() / 1e6;
  state.counters["libjpeg_MB"] = theirFile.size() / 1e6;
  state.SetLabel(progressive ? "progressive" : "baseline");
}

}  // namespace

BENCHMARK(BM_JpegEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
