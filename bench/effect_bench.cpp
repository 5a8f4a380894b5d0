// Speed of every built effect library with its default values, on one thread: on the
// 24-megapixel photo and on a 160 x 120 thumbnail of it (with --scaling also on the photo
// drawn at 1 and 96 megapixels). Only ZDL_RUN is timed; the per_px column is the time per
// pixel of the image, and the label a checksum of the output.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench_images.h"
#include "support/descriptor.h"
#include "tables/trig_tables.h"
#include "zdl.h"

namespace {

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The photo at a size as pixel words, every pixel selected.
Picture PhotoOfSize(int32_t width, int32_t height) {
  const std::vector<uint8_t> rgb = benchimages::Photo(width, height);
  Picture p{width, height, std::vector<uint32_t>(rgb.size() / 3)};
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    p.pixels[i] =
        0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  }
  return p;
}

const Picture& Photo() {
  static const Picture photo = PhotoOfSize(benchimages::kWidth, benchimages::kHeight);
  return photo;
}

// The sizes that show whether an effect's cost per pixel grows with the picture (the
// cache behaviour of its reads): 1 and 96 megapixels.
const Picture& SmallPhoto() {
  static const Picture photo = PhotoOfSize(1224, 816);
  return photo;
}
const Picture& LargePhoto() {
  static const Picture photo = PhotoOfSize(12000, 8000);
  return photo;
}

// Every n-th pixel of the photo in each direction.
const Picture& Thumbnail() {
  static const Picture thumbnail = [] {
    const Picture& photo = Photo();
    Picture t{160, 120, std::vector<uint32_t>(160 * 120)};
    for (int32_t y = 0; y < t.height; ++y) {
      for (int32_t x = 0; x < t.width; ++x) {
        t.pixels[size_t(y) * 160 + size_t(x)] =
            photo.pixels[size_t(y * photo.height / t.height) * size_t(photo.width) +
                         size_t(x * photo.width / t.width)];
      }
    }
    return t;
  }();
  return thumbnail;
}

// The host side of the runs: a window that lets every run go on and grants a new
// canvas, and the get and put services on the record of the benchmark in progress
// (the services carry no context).
struct Host : ZdlWindow {
  EffectRecord record{};
  std::vector<uint32_t> canvas;
};
Host* current = nullptr;

intptr_t Send(ZdlWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg != ZDLM_NEWCANVAS) return 0;
  Host& host = *static_cast<Host*>(window);
  const int32_t width = int32_t(wParam & 0xFFFF), height = int32_t(lParam);
  if (width < 1 || height < 1) return 0;
  host.canvas.assign(size_t(width) * size_t(height),
                     uint32_t(host.record.back_color) & 0x00FFFFFFu);
  host.record.canvas = host.canvas.data();
  host.record.canvas_width = width;
  host.record.canvas_height = height;
  return reinterpret_cast<intptr_t>(host.record.canvas);
}
void Post(ZdlWindow*, uint32_t, uintptr_t, intptr_t) {}

int32_t Held(int32_t v, int32_t size) { return std::clamp(v, 0, size - 1); }
uint32_t& SrcAt(int32_t y, int32_t x) {
  const EffectRecord& r = current->record;
  return r.src[size_t(Held(y, r.height)) * size_t(r.width) + size_t(Held(x, r.width))];
}
uint32_t& CanvasAt(int32_t y, int32_t x) {
  const EffectRecord& r = current->record;
  return r.canvas[size_t(Held(y, r.canvas_height)) * size_t(r.canvas_width) +
                  size_t(Held(x, r.canvas_width))];
}
uint32_t GetSrcPixel(int32_t y, int32_t x) { return SrcAt(y, x) & 0x00FFFFFFu; }
uint32_t GetSrcMask(int32_t y, int32_t x) { return SrcAt(y, x) & 0xFF000000u; }
void PutDstPixel(uint32_t rgb, int32_t y, int32_t x) {
  CanvasAt(y, x) = (CanvasAt(y, x) & 0xFF000000u) | rgb;
}
void PutDstMask(uint32_t mask, int32_t y, int32_t x) {
  CanvasAt(y, x) = (CanvasAt(y, x) & 0x00FFFFFFu) | mask;
}
int32_t ReportProgress(int32_t) { return 1; }
void SetProgressMax(int32_t) {}

// FNV-1a over the pixel words and the row length of an output.
uint32_t Fnv1a(const std::vector<uint32_t>& words, int32_t row) {
  uint32_t h = 2166136261u;
  const auto mix = [&h](uint32_t w) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 0xFFu)) * 16777619u;
  };
  mix(uint32_t(row));
  for (const uint32_t w : words) mix(w);
  return h;
}

void RunEffect(benchmark::State& state, const std::string& path, const Picture& picture) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto process =
      handle ? reinterpret_cast<ZdlProcessFn>(dlsym(handle, ZDL_EXPORT_PROCESS)) : nullptr;
  const auto describe =
      handle ? reinterpret_cast<ZdlGetDescFn>(dlsym(handle, ZDL_EXPORT_GETDESC)) : nullptr;
  if (process == nullptr || describe == nullptr) {
    state.SkipWithError(("cannot load " + path).c_str());
    if (handle != nullptr) dlclose(handle);
    return;
  }
  const std::vector<zdltest::ParamSpec> specs = zdltest::ParseParams(describe());
  std::vector<unsigned char> block = zdltest::Pack(specs, zdltest::Defaults(specs));

  std::vector<uint32_t> dst = picture.pixels;
  std::vector<int32_t> palette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                  0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  EffectImage images[1] = {
      {const_cast<uint32_t*>(picture.pixels.data()), picture.width, picture.height}};
  const bool thumbnail = picture.width * picture.height < 100000;
  Host host;
  host.send = Send;
  host.post = Post;
  EffectRecord& r = host.record;
  r.window = &host;
  r.src = const_cast<uint32_t*>(picture.pixels.data());
  r.dst = dst.data();
  r.width = picture.width;
  r.height = picture.height;
  r.right = picture.width - 1;
  r.bottom = picture.height - 1;
  r.progress = !thumbnail;
  r.back_color = 0xFFFFFF;
  r.cos_table = zdl::CosineTable();
  r.sin_table = zdl::SineTable();
  r.tan_table = zdl::TangentTable();
  r.images = images;
  r.image_number = 1;
  r.palette_count = int32_t(palette.size());
  r.palette = palette.data();
  r.thumbnail = thumbnail;
  r.services = {GetSrcPixel, GetSrcMask,  PutDstPixel, PutDstMask,     GetSrcPixel,
                GetSrcMask,  PutDstPixel, PutDstMask,  ReportProgress, SetProgressMax};
  r.canvas = r.dst;
  r.canvas_width = picture.width;
  r.canvas_height = picture.height;

  current = &host;
  process(&r, ZDL_BEGIN);
  process(block.data(), ZDL_PARAMS);
  bool first = true;
  for (auto _ : state) {
    process(&r, ZDL_RUN);
    benchmark::DoNotOptimize(dst.data());
    if (first) {
      // The output of the first run, so that a change meant to be only faster shows up as a
      // changed label when it is not.
      state.PauseTiming();
      char label[32];
      std::snprintf(label, sizeof label, "out=%08x",
                    Fnv1a(host.canvas.empty() ? dst : host.canvas, r.canvas_width));
      state.SetLabel(label);
      first = false;
      state.ResumeTiming();
    }
  }
  process(nullptr, ZDL_END);
  current = nullptr;
  dlclose(handle);
  state.counters["per_px"] = benchmark::Counter(
      double(picture.pixels.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  // --scaling adds runs on 1 and 96 megapixels; the benchmark library must not see it.
  bool scaling = false;
  argc = static_cast<int>(std::remove_if(argv + 1, argv + argc, [&scaling](const char* arg) {
                            const bool mine = std::string(arg) == "--scaling";
                            scaling = scaling || mine;
                            return mine;
                          }) -
                          argv);
  // TESSALINE_BIN_DIR, as for the tests, runs the libraries of another build.
  const char* bin = std::getenv("TESSALINE_BIN_DIR");
  const std::filesystem::path folder =
      bin != nullptr ? std::filesystem::path(bin) / "Comps" : TESSALINE_EFFECT_DIR;
  std::vector<std::filesystem::path> libraries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".zdl") libraries.push_back(entry.path());
  }
  std::sort(libraries.begin(), libraries.end());
  using PictureFn = const Picture& (*)();
  const std::pair<const char*, PictureFn> sizes[] = {{"/6000x4000", Photo},
                                                     {"/160x120", Thumbnail},
                                                     {"/1224x816", SmallPhoto},
                                                     {"/12000x8000", LargePhoto}};
  for (const auto& library : libraries) {
    const std::string name = library.stem().string(), path = library.string();
    for (size_t i = 0; i < (scaling ? std::size(sizes) : 2); ++i) {
      const PictureFn picture = sizes[i].second;
      benchmark::RegisterBenchmark((name + sizes[i].first).c_str(),
                                   [path, picture](benchmark::State& s) {
                                     RunEffect(s, path, picture());
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
