// Speed of Buffer::Scale on a 24-megapixel image: down to a thumbnail and up to twice its
// size, both with the automatic sampling mode, in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "rasterkit/buffer.h"

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A photograph-sized source with smooth gradients and fine noise.
Buffer& Photo() {
  static Buffer photo = [] {
    Buffer b;
    b.Alloc(Pair<int>(kWidth, kHeight));
    uint32_t noise = 2463534242u;
    for (int y = 0; y < kHeight; ++y) {
      uint32_t* row = b.Row(y);
      for (int x = 0; x < kWidth; ++x) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const uint32_t r = (x * 255 / kWidth) ^ (noise & 7),
                       g = (y * 255 / kHeight) ^ ((noise >> 8) & 7);
        row[x] = r << 16 | g << 8 | ((x + y) & 0xFF);
      }
    }
    return b;
  }();
  return photo;
}

void Run(benchmark::State& state, int w, int h) {
  Buffer& src = Photo();
  Buffer dst;
  dst.Alloc(Pair<int>(w, h));
  dst.Box(dst.Bounds(), 0);  // fault the pages in before timing
  for (auto _ : state) {
    dst.Scale(src, {0, 0}, {w, h}, 0xFFFFFFFF, -1);
    benchmark::DoNotOptimize(dst.pixels);
    benchmark::ClobberMemory();
  }
  const double mega = 1e6;
  state.counters["src_MP/s"] = benchmark::Counter(double(kWidth) * kHeight / mega,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["dst_MP/s"] =
      benchmark::Counter(double(w) * h / mega, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScaleToThumbnail(benchmark::State& state) { Run(state, 160, 107); }
void BM_ScaleUpTwice(benchmark::State& state) { Run(state, 2 * kWidth, 2 * kHeight); }

BENCHMARK(BM_ScaleToThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleUpTwice)->Unit(benchmark::kMillisecond);

}  // namespace
