// PNG decoding, ours against libpng, of the same 24-megapixel photo and flat-colour
// screenshot (written once by our writer, RGB 24, decoded from memory).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>

#include "bench_images.h"
#include "rasterkit/gfxfiles.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::Pair;
using rasterkit::TMemoryStream;

namespace rasterkit {
GFXFile& PNGFormat();
}
using rasterkit::PNGFormat;

namespace {

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb) {
  Buffer image;
  image.Alloc(Pair<int>(benchimages::kWidth, benchimages::kHeight));
  for (int y = 0; y < benchimages::kHeight; ++y)
    for (int x = 0; x < benchimages::kWidth; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * benchimages::kWidth + x) * 3];
      image.At(x, y) = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
  GFXSaveParams params;
  params.bitsPerPixel = 24;
  TMemoryStream stream;
  PNGFormat().SaveStream(image, nullptr, &stream, &params, nullptr);
  return stream.Bytes();
}

const std::vector<uint8_t>& File(int which) {
  static const std::vector<uint8_t> photo = EncodePng(benchimages::Photo());
  static const std::vector<uint8_t> screenshot = EncodePng(benchimages::Screenshot());
  return which == 0 ? photo : screenshot;
}

void BM_OurPngDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = File(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMemoryStream stream(file.data(), file.size());
    Buffer image;
    PNGFormat().LoadStream(image, &stream, 0, nullptr, nullptr);
    benchmark::DoNotOptimize(image.pixels);
  }
  state.counters["file"] = static_cast<double>(file.size());
}

void BM_LibpngDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = File(static_cast<int>(state.range(0)));
  std::vector<uint8_t> pixels(size_t(benchimages::kWidth) * benchimages::kHeight * 4);
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["file"] = static_cast<double>(file.size());
}

// Argument 0: photo, 1: screenshot.
BENCHMARK(BM_OurPngDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LibpngDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
