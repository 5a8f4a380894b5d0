// Speed of the image display's band renderer: a 24-megapixel image shown in a
// 1920 x 1080 view at zoom 1, 1/10 and 8, by nearest pixels and pre-scaled through
// Buffer::Scale, in screen megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_images.h"
#include "comps/zoomband.h"
#include "rasterkit/buffer.h"

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

using benchimages::kHeight;
using benchimages::kWidth;
constexpr int kViewWidth = 1920, kViewHeight = 1080;

Buffer& Photo() {
  static Buffer photo = [] {
    const std::vector<uint8_t> rgb = benchimages::Photo();
    Buffer b;
    b.Alloc(Pair<int>(kWidth, kHeight));
    const uint8_t* p = rgb.data();
    for (int y = 0; y < kHeight; ++y) {
      uint32_t* row = b.Row(y);
      for (int x = 0; x < kWidth; ++x, p += 3)
        row[x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    return b;
  }();
  return photo;
}

// args: n, d, pre-scaled, gamma corrected. The view looks at the middle of the zoomed image.
void BM_RenderView(benchmark::State& state) {
  const ZoomRatio zoom{state.range(0), state.range(1)};
  const bool prescale = state.range(2) != 0;
  const GammaTable table = MakeGammaTable(0x1CCCD, 0x1CCCD, 0x1CCCD);
  const GammaTable* gamma = state.range(3) != 0 ? &table : nullptr;
  const int64_t zw = kWidth * zoom.n / zoom.d, zh = kHeight * zoom.n / zoom.d;
  const int left = static_cast<int>(zw > kViewWidth ? (zw - kViewWidth) / 2 : 0);
  const int top = static_cast<int>(zh > kViewHeight ? (zh - kViewHeight) / 2 : 0);
  std::vector<uint32_t> view(size_t(kViewWidth) * kViewHeight, 0);
  Buffer& src = Photo();
  for (auto _ : state) {
    RenderZoomedBand(src, zoom, prescale, gamma, 0x808080,
                     BandTarget{view.data(), kViewWidth, left, top, kViewWidth, kViewHeight});
    benchmark::DoNotOptimize(view.data());
    benchmark::ClobberMemory();
  }
  state.counters["screen_MP/s"] = benchmark::Counter(double(kViewWidth) * kViewHeight / 1e6,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_RenderView)
    ->ArgNames({"n", "d", "prescale", "gamma"})
    ->Args({1, 1, 0, 0})
    ->Args({1, 1, 0, 1})
    ->Args({1, 10, 0, 0})
    ->Args({1, 10, 1, 0})
    ->Args({8, 1, 0, 0})
    ->Args({8, 1, 1, 0})
    ->Args({8, 1, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
