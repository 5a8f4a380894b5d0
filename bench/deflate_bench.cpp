// Our Deflater against zlib level 6 on a 24-megapixel photo and a flat-colour screenshot
// (RGB rows, each led by filter byte 0) and on the photo's rows as the PNG writer filters
// them: time, and compressed size as a counter. Our Inflater against zlib's inflate on the
// zlib streams of filtered plasma, photo and screenshot rows.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

#include "../rasterkit/formats/deflate.h"
#include "../rasterkit/formats/inflate.h"
#include "../rasterkit/formats/png_filter.h"
#include "bench_images.h"

using rasterkit::Deflater;
using rasterkit::DeflateSink;
using rasterkit::FilterRowAdaptive;
using rasterkit::InflateSource;
using rasterkit::Inflater;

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

std::vector<uint8_t> FilteredRows(const std::vector<uint8_t>& rgb) {
  const size_t stride = size_t(benchimages::kWidth) * 3;
  std::vector<uint8_t> rows((stride + 1) * benchimages::kHeight);
  const std::vector<uint8_t> zeros(stride);
  for (int y = 0; y < benchimages::kHeight; ++y)
    FilterRowAdaptive(rgb.data() + y * stride, y > 0 ? rgb.data() + (y - 1) * stride : zeros.data(),
                      stride, 3, rows.data() + y * (stride + 1));
  return rows;
}

const std::vector<uint8_t>& Input(int which) {
  static const std::vector<uint8_t> photoRgb = benchimages::Photo();
  static const std::vector<uint8_t> photo = Rows(photoRgb);
  static const std::vector<uint8_t> screenshot = Rows(benchimages::Screenshot());
  static const std::vector<uint8_t> filtered = FilteredRows(photoRgb);
  return which == 0 ? photo : which == 1 ? screenshot : filtered;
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
    Deflater deflater(
        sink, state.range(0) == 2 ? Deflater::Content::kFilteredRows : Deflater::Content::kGeneral);
    deflater.Put(data.data(), data.size());
    deflater.Finish();
    size = sink.bytes;
  }
  state.counters["compressed"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

size_t ZlibCompress(const std::vector<uint8_t>& data, int strategy, std::vector<uint8_t>& out) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 15, 8, strategy);
  out.resize(deflateBound(&z, data.size()));
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

// zlib level 6 with its default strategy and, on filtered rows, with the strategy for
// filtered data that libpng uses.
void ZlibDeflate6(benchmark::State& state, int strategy) {
  const std::vector<uint8_t>& data = Input(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out;
  size_t size = 0;
  for (auto _ : state) size = ZlibCompress(data, strategy, out);
  state.counters["compressed"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibDeflate6(benchmark::State& state) { ZlibDeflate6(state, Z_DEFAULT_STRATEGY); }
void BM_ZlibDeflate6Filtered(benchmark::State& state) { ZlibDeflate6(state, Z_FILTERED); }

// Argument 0: photo, 1: screenshot, 2: photo rows filtered as the PNG writer does (ours
// told so, as the PNG writer tells it).
// The zlib stream (level 6, filtered strategy, as libpng writes) of filtered rows.
// Argument 0: plasma, 1: photo, 2: screenshot.
const std::vector<uint8_t>& Compressed(int which) {
  static const std::vector<uint8_t> streams[3] = {
      [] {
        std::vector<uint8_t> out;
        out.resize(ZlibCompress(FilteredRows(benchimages::Plasma()), Z_FILTERED, out));
        return out;
      }(),
      [] {
        std::vector<uint8_t> out;
        out.resize(ZlibCompress(Input(2), Z_FILTERED, out));
        return out;
      }(),
      [] {
        std::vector<uint8_t> out;
        out.resize(ZlibCompress(FilteredRows(benchimages::Screenshot()), Z_FILTERED, out));
        return out;
      }(),
  };
  return streams[which];
}

constexpr size_t kRowsSize = (size_t(benchimages::kWidth) * 3 + 1) * benchimages::kHeight;

// Hands the stream over in IDAT-sized pieces, as the PNG reader does.
class PieceSource : public InflateSource {
 public:
  explicit PieceSource(const std::vector<uint8_t>& data) : data_(data) {}
  size_t Fill(uint8_t* dest, size_t capacity) override {
    const size_t n = std::min({capacity, data_.size() - pos_, size_t{8192}});
    std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
};

void BM_OurInflate(benchmark::State& state) {
  const std::vector<uint8_t>& data = Compressed(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(kRowsSize);
  for (auto _ : state) {
    PieceSource source(data);
    Inflater inflater(source);
    inflater.ReadHeaderByte();
    inflater.ReadHeaderByte();
    inflater.Read(out.data(), out.size());
    inflater.FinishAndCheckAdler();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["compressed"] = static_cast<double>(data.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void BM_ZlibInflate(benchmark::State& state) {
  const std::vector<uint8_t>& data = Compressed(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(kRowsSize);
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, data.data(), data.size()) != Z_OK || size != out.size())
      state.SkipWithError("zlib refused the stream");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["compressed"] = static_cast<double>(data.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

BENCHMARK(BM_OurInflate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_OurDeflate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZlibDeflate6)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZlibDeflate6Filtered)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
