// Encoding speed of our JPEG encoder against libjpeg-turbo on the same 24-megapixel
// photo: baseline at qualities 75 and 90 and progressive at 75, both without chroma
// subsampling, and our file (always 4:4:4) against libjpeg's default 4:2:0 at 75. Each
// run encodes with both, one after the other, into output memory kept from the previous
// run; a row reports the medians of both times and of their ratios (ours / libjpeg-turbo),
// both file sizes and the PSNR of both files (decoded by libjpeg-turbo) against the source.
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

constexpr int kWidth = 6000, kHeight = 4000;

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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

enum Layout { kBaseline, kProgressive, kAgainstSubsampled };

void BM_JpegEncode(benchmark::State& state) {
  const Layout layout = static_cast<Layout>(state.range(0));
  const int quality = static_cast<int>(state.range(1));
  std::vector<uint32_t> pixels = Photo();
  Buffer image;
  image.Alloc(Pair<int>(kWidth, kHeight), pixels.data(), kWidth);
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (uint32_t p : pixels) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  GFXSaveParams params;
  params.quality = static_cast<uint8_t>(quality);
  params.interlaced = layout == kProgressive;
  const LibjpegOptions options{.quality = quality,
                               .progressive = layout == kProgressive,
                               .fullChroma = layout != kAgainstSubsampled};

  // Output memory of both sides, filled once before the timed runs.
  TMemoryStream stream;
  std::vector<uint8_t> theirFile(rgb.size());
  const auto encodeOurs = [&] {
    stream.Seek(0, rasterkit::SeekOrigin::Begin);
    if (!JpegSaveStream(image, &stream, params)) throw std::runtime_error("encode stopped");
    return static_cast<size_t>(stream.Position());
  };
  const auto encodeTheirs = [&] {
    return EncodeWithLibjpegInto(rgb, kWidth, kHeight, options, theirFile);
  };
  const size_t ourSize = encodeOurs(), theirSize = encodeTheirs();

  using Clock = std::chrono::steady_clock;
  std::vector<double> ours, theirs, ratios;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    encodeOurs();
    const auto t1 = Clock::now();
    encodeTheirs();
    const auto t2 = Clock::now();
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    ratios.push_back(ours.back() / theirs.back());
  }
  const std::vector<uint8_t> ourFile(stream.Bytes().begin(), stream.Bytes().begin() + ourSize);
  theirFile.resize(theirSize);
  std::vector<uint8_t> decoded;
  DecodeWithLibjpeg(ourFile, decoded, JCS_RGB);
  state.counters["ours_dB"] = Psnr(decoded, rgb);
  DecodeWithLibjpeg(theirFile, decoded, JCS_RGB);
  state.counters["libjpeg_dB"] = Psnr(decoded, rgb);
  state.counters["ours_ms"] = Median(ours);
  state.counters["libjpeg_ms"] = Median(theirs);
  state.counters["ratio"] = Median(ratios);
  state.counters["ours_MB"] = ourSize / 1e6;
  state.counters["libjpeg_MB"] = theirSize / 1e6;
  state.SetLabel(layout == kBaseline      ? "baseline 4:4:4"
                 : layout == kProgressive ? "progressive 4:4:4"
                                          : "baseline 4:4:4, libjpeg 4:2:0");
}

}  // namespace

BENCHMARK(BM_JpegEncode)
    ->ArgNames({"layout", "quality"})
    ->Args({kBaseline, 75})
    ->Args({kBaseline, 90})
    ->Args({kProgressive, 75})
    ->Args({kAgainstSubsampled, 75})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
