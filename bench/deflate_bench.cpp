// Our Deflater against zlib level 6 on a 24-megapixel photo and a flat-colour screenshot
// (RGB rows, each led by a filter byte): time, and compressed size as a counter.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "../rasterkit/formats/deflate.h"
#include "bench_images.h"

using rasterkit::DeflateSink;
using rasterkit::Deflater;

namespace {

std::vector<uint8_t> Rows(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> rows;
  rows.reserve(rgb.size() + benchimages::kHeight);
  const size_t stride = size_t(benchimages::kWidth) * 3;
  for (int y = 0; y < benchimages::kHeight; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), rgb.begin() + y * stride, rgb.begin() + (y + 1) * stride);
  }
  return rows;
}

const std::vector<uint8_t>& Input(int which) {
  static const std::vector<uint8_t> photo = Rows(benchimages::Photo());
  static const std::vector<uint8_t> screenshot = Rows(benchimages::Screenshot());
  return which == 0 ? photo : screenshot;
}

class CountingSink : public DeflateSink {
 public:
  void Write(const uint8_t*, size_t n) override { bytes += n; }
  size_t bytes = 0;
};

void BM_OurDeflate(benchmark::State& state) {
  const std::vector<uint8_t>& data = Input(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) {
    CountingSink sink;
    Deflater deflater(sink);
    deflater.Put(data.data(), data.size());
    deflater.Finish();
    size = sink.bytes;
  }
  state.counters["compressed"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibDeflate6(benchmark::State& state) {
  const std::vector<uint8_t>& data = Input(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(compressBound(data.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    compress2(out.data(), &size, data.data(), data.size(), 6);
  }
  state.counters["compressed"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// Argument 0: photo, 1: screenshot.
BENCHMARK(BM_OurDeflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZlibDeflate6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
