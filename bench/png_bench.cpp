// PNG decoding and encoding, ours against libpng (compression level 6, its default
// filter choice), of the same 24-megapixel plasma, noisy photo and flat-colour screenshot
// (RGB 24, in memory; the decoders read the files our writer made).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>

#include "bench_images.h"
#include "rasterkit/gfxfiles.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::Pair;
using rasterkit::TFixedMemoryStream;
using rasterkit::TMemoryStream;

namespace rasterkit {
// Times both PNG codecs on three pictures and reports the file size next to each time. The inputs
// form a chain of caches built on first use: File encodes what Image holds, and Image packs the
// bytes of Rgb. Each benchmark fetches its input before its loop, which keeps this preparation out
// of the timing. Our encoder starts from the packed words and libpng from the RGB bytes, while
// both decoders read the same files.
GFXFile& PNGFormat();
}
using rasterkit::PNGFormat;

namespace {

Buffer ImageOf(const std::vector<uint8_t>& rgb) {
  Buffer image;
  image.Alloc(Pair<int>(benchimages::kWidth, benchimages::kHeight));
  for (int y = 0; y < benchimages::kHeight; ++y)
    for (int x = 0; x < benchimages::kWidth; ++x) {
      // Three bytes become one 0x00RRGGBB word: 18, 52, 86 gives 0x123456.
      const uint8_t* p = &rgb[(size_t(y) * benchimages::kWidth + x) * 3];
      image.At(x, y) = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
  return image;
}

std::vector<uint8_t> EncodePng(Buffer& image) {
  GFXSaveParams params;
  // 24 bits match the 8-bit RGB that LibpngEncode writes, so the two file sizes compare like with
  // like.
  params.bitsPerPixel = 24;
  TMemoryStream stream;
  PNGFormat().SaveStream(image, nullptr, &stream, &params, nullptr);
  return stream.Bytes();
}

// The initialiser lists below and the DenseRange bounds at the end must change together with this
// count. The accessors do not check their index, which has to lie in 0 to kKinds - 1.
constexpr int kKinds = 3;

const std::vector<uint8_t>& Rgb(int which) {
  static const std::vector<uint8_t> rgb[kKinds] = {benchimages::Plasma(), benchimages::Photo(),
                                                   benchimages::Screenshot()};
  return rgb[which];
}

Buffer& Image(int which) {
  static Buffer images[kKinds] = {ImageOf(Rgb(0)), ImageOf(Rgb(1)), ImageOf(Rgb(2))};
  return images[which];
}

const std::vector<uint8_t>& File(int which) {
  // The first call encodes all three pictures, even if only one is asked for.
  static const std::vector<uint8_t> files[kKinds] = {EncodePng(Image(0)), EncodePng(Image(1)),
                                                     EncodePng(Image(2))};
  return files[which];
}

// libpng calls this many times per file, with a piece of the output each time; the io pointer is
// the vector given to png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> LibpngEncode(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, benchimages::kWidth, benchimages::kHeight, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The order is fixed by the format: the header chunks go out before the first row, and
  // png_write_end flushes no rows of its own but closes the file with IEND.
  png_write_info(png, info);
  for (int y = 0; y < benchimages::kHeight; ++y)
    png_write_row(png, rgb.data() + size_t(y) * benchimages::kWidth * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void BM_OurPngEncode(benchmark::State& state) {
  Buffer& image = Image(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) size = EncodePng(image).size();
  state.counters["file"] = static_cast<double>(size);
}

void BM_LibpngEncode(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Rgb(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) size = LibpngEncode(rgb).size();
  state.counters["file"] = static_cast<double>(size);
}

void BM_OurPngDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = File(static_cast<int>(state.range(0)));
  // The output is allocated once and touched before the timing (the libpng side's vector
  // comes zeroed), and the file read where it lies, as libpng's are below.
  Buffer image;
  image.Alloc(Pair<int>(benchimages::kWidth, benchimages::kHeight));
  image.VClr(0);
  for (auto _ : state) {
    // A new stream for each iteration starts reading at the beginning of the file again.
    TFixedMemoryStream stream(file.data(), file.size());
    PNGFormat().LoadStream(image, &stream, 0, nullptr, nullptr);
    benchmark::DoNotOptimize(image.pixels);
  }
  state.counters["file"] = static_cast<double>(file.size());
}

void BM_LibpngDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = File(static_cast<int>(state.range(0)));
  // Four bytes per pixel, as PNG_FORMAT_BGRA needs; the file has no alpha, so libpng fills that
  // byte with 255.
  std::vector<uint8_t> pixels(size_t(benchimages::kWidth) * benchimages::kHeight * 4);
  for (auto _ : state) {
    png_image image;
    // libpng's simplified interface requires a zeroed structure with the version set before the
    // read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    // The format is set between the two calls because the first one fills in the file's own
    // format, and the second converts to whatever stands here.
    image.format = PNG_FORMAT_BGRA;
    // A row stride of 0 means rows packed without gaps. This call also releases what the first one
    // allocated, so each iteration begins anew.
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["file"] = static_cast<double>(file.size());
}

// Argument 0: plasma, 1: photo, 2: screenshot.
BENCHMARK(BM_OurPngDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
// DenseRange includes both ends, so 0 to 2 covers the three pictures.
BENCHMARK(BM_LibpngDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OurPngEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibpngEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
