// What running a filter through the Windows bridge under Wine costs over running it in
// the program: one run of the same tile-inverting test filter on a 24-megapixel image
// natively and bridged, the bridge's start-up alone (a 1 x 1 image), and the transfer
// alone (the image into the shared file and the result back, no process).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "filters/filterhost.h"
#include "filters/wine/bridgeclient.h"
#include "filters/wine/sharedimagefile.h"
#include "filters/wine/wineprefix.h"

namespace {

// Times the same inverting filter along two routes, in this process and through the bridge, then
// two parts of the bridged route by themselves. Each benchmark builds its pixels and request
// before its loop, so that only the filter call or the copying is timed. main prepares the Wine
// prefix before any benchmark runs, because Setup hands that same prefix to the bridged runs.
constexpr int32_t kWidth = 6000, kHeight = 4000;  // 24 megapixels

// The request holds pointers into source and copy, so the object must outlive every run that uses
// it and neither vector may be resized.
struct Images {
  std::vector<uint32_t> source, copy;
  FilterRunRequest request;

  Images(int32_t width, int32_t height, const std::string& module)
      : source(size_t(width) * size_t(height)), copy(source.size()) {
    uint32_t state = 1;
    // The fixed seed gives equal pixels to every image of one size. The shift by 8 leaves the top
    // byte zero.
    for (uint32_t& p : source) p = (state = state * 1664525u + 1013904223u) >> 8;
    request = {{source.data(), width, width, height},
               {copy.data(), width, width, height},
               module + "#InvertTiles",
               0,
               0,
               0,
               {0, 0, width - 1, height - 1},
               0};
  }
};

BridgeSetup Setup() { return {FindWine64(), FILTER_BRIDGE, BENCH_WINE_PREFIX}; }

void Report(benchmark::State& state, int result) {
  if (result != kFilterDone) state.SkipWithError("the filter did not finish");
}

void BM_NativeRun24MP(benchmark::State& state) {
  Images images(kWidth, kHeight, NATIVE_FILTER);
  for (auto _ : state) Report(state, RunPlugInFilter(images.request, {}));
}

void BM_BridgedRun24MP(benchmark::State& state) {
  Images images(kWidth, kHeight, WINDOWS_FILTER);
  const BridgeSetup setup = Setup();
  for (auto _ : state) Report(state, RunBridgedFilter(images.request, {}, setup));
}

void BM_BridgeStartUp(benchmark::State& state) {
  Images images(1, 1, WINDOWS_FILTER);
  const BridgeSetup setup = Setup();
  for (auto _ : state) Report(state, RunBridgedFilter(images.request, {}, setup));
}

// Creating the shared file is inside the loop and so part of the time.
void BM_Transfer24MP(benchmark::State& state) {
  Images images(kWidth, kHeight, WINDOWS_FILTER);
  for (auto _ : state) {
    auto shared = SharedImageFile::Create(SharedImageBase(), kWidth, kHeight);
    std::copy(images.source.begin(), images.source.end(), shared->Image());
    std::copy_n(shared->Copy(), images.copy.size(), images.copy.begin());
    benchmark::DoNotOptimize(images.copy.data());
  }
}

// Wall-clock time is the measure, since work done in the Wine process does not count as CPU time
// of this one.
BENCHMARK(BM_NativeRun24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BridgedRun24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BridgeStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Transfer24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // This comes before the command line is read, so without Wine not even the native row runs.
  if (FindWine64().isEmpty() ||
      !EnsureWinePrefix(FindWine64(), BENCH_WINE_PREFIX, [] { return true; })) {
    std::fprintf(stderr, "filterbridge_bench: wine64 is missing or its prefix cannot be made\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
