// GIF LZW encoding, our writer against giflib's, of the same 24-megapixel picture as
// 8-bit palette indices: the photo (reduced to 3-3-2 bits of colour, noisy) and the
// flat-colour screenshot. Output size as a counter.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include "../rasterkit/formats/gif_lzw.h"
#include "bench_images.h"

using rasterkit::GifLzwWriter;
using rasterkit::TMemoryStream;

namespace {

// Compresses the same palette indices with both encoders, row by row into memory, and reports the
// size of the last output. The indices are made once, on the first call of Input, which each
// benchmark makes before its loop so that the conversion is not timed.
std::vector<uint8_t> Indices(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> indices(rgb.size() / 3);
  // Red keeps bits 7-5, green moves to bits 4-2 and blue to bits 1-0. For example (200, 100, 50)
  // gives 192 | 12 | 0 = 204.
  for (size_t i = 0; i < indices.size(); ++i)
    indices[i] = static_cast<uint8_t>((rgb[3 * i] & 0xE0) | (rgb[3 * i + 1] >> 5) << 2 |
                                      rgb[3 * i + 2] >> 6);
  return indices;
}

const std::vector<uint8_t>& Input(int which) {
  static const std::vector<uint8_t> photo = Indices(benchimages::Photo());
  static const std::vector<uint8_t> screenshot = Indices(benchimages::Screenshot());
  return which == 0 ? photo : screenshot;
}

void BM_OurGifLzwEncode(benchmark::State& state) {
  const std::vector<uint8_t>& pixels = Input(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    GifLzwWriter lzw(&stream, 8);
    for (int y = 0; y < benchimages::kHeight; ++y)
      lzw.AddPixels(pixels.data() + size_t(y) * benchimages::kWidth, benchimages::kWidth);
    // Finish has to come before the size is read, so that the end of the data is counted.
    lzw.Finish();
    size = static_cast<size_t>(stream.Size());
  }
  state.counters["compressed"] = static_cast<double>(size);
}

// giflib takes a returned count other than n as a failed write.
int AppendToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

void BM_GiflibEncode(benchmark::State& state) {
  const std::vector<uint8_t>& pixels = Input(static_cast<int>(state.range(0)));
  // The colours can all stay black: LZW compresses the indices, and the table adds the same 768
  // bytes whatever it holds.
  GifColorType colours[256] = {};
  size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, benchimages::kWidth, benchimages::kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, benchimages::kWidth, benchimages::kHeight, false, nullptr);
    // giflib masks each row in place to the colour depth; at 8 bits that changes nothing, so the
    // shared input survives the const_cast.
    for (int y = 0; y < benchimages::kHeight; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data() + size_t(y) * benchimages::kWidth),
                  benchimages::kWidth);
    // Closing writes the trailer and frees gif, so out is complete only after it. The map is still
    // ours to free, as giflib keeps its own copy.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    size = out.size();
  }
  state.counters["compressed"] = static_cast<double>(size);
}

// Argument 0: photo, 1: screenshot.
BENCHMARK(BM_OurGifLzwEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GiflibEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
