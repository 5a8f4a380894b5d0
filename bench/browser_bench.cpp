// The image browser on a folder of 2,000 photos (2000 x 1500 JPEGs): the time from opening
// the browser to a full first screen of thumbnails, on a first visit (every thumbnail
// decoded) and on a second one (every thumbnail from the folder's cache). The folder is
// generated once under $TMPDIR: 20 distinct photos written by libjpeg-turbo, each behind
// 100 names (hard links), so that the first screen shows distinct pictures. And lookups
// in the largest thumbnail cache a folder can have.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "browser/browsefrm.h"
#include "browser/browsegrid.h"
#include "browser/cachefile.h"
#include "browser/thumbcache.h"
#include "libjpeg_reference.h"
#include "rasterkit/buffer.h"
#include "shell/program.h"
#include "shell/settings.h"

namespace {

constexpr int kFiles = 2000, kDistinct = 20, kWidth = 2000, kHeight = 1500;

QString BenchFolder() {
  return QDir::tempPath() + QStringLiteral("/tessaline-browser-bench/photos/");
}

void MakeFolder() {
  const QString folder = BenchFolder();
  if (QFile::exists(folder + QStringLiteral("photo%1.jpg").arg(kFiles - 1, 4, 10, QChar('0'))))
    return;
  QDir().mkpath(folder);
  std::mt19937 rng(7);
  for (int d = 0; d < kDistinct; ++d) {
    std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
    size_t i = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          const int base = (x * (c + 2) / 23 + y * (3 - c) / 17 + d * 40 + c * 60) % 256;
          rgb[i++] =
              static_cast<uint8_t>(std::clamp(base + static_cast<int>(rng() % 9) - 4, 0, 255));
        }
    const std::vector<uint8_t> jpeg = EncodeWithLibjpeg(rgb, kWidth, kHeight, {85, false, false});
    QFile file(folder + QStringLiteral("source%1.bin").arg(d));
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size()));
  }
  for (int n = 0; n < kFiles; ++n) {
    const QString source = folder + QStringLiteral("source%1.bin").arg(n % kDistinct);
    const QString name = folder + QStringLiteral("photo%1.jpg").arg(n, 4, 10, QChar('0'));
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(name).constData()) != 0)
      QFile::copy(source, name);
  }
}

// Opens the browser on the folder and runs its timer until the first screen is complete;
// the thumbnails that took it.
struct FirstScreen {
  int thumbnails = 0;
  double openMs = 0;  // of the whole time: the window, its tree and the folder's list
};

// What lasts from one visit to the next: the program, whose browser caches thumbnails, and
// the browser's own state.
struct Visits {
  Visits() { program.settings.CacheThumbs = true; }
  Program program;
  BrowserState state;
};

FirstScreen ShowFirstScreen(Visits& visits) {
  const auto start = std::chrono::steady_clock::now();
  TBrowseForm form(visits.program, TBrowseForm::kImageBrowser, 0, visits.state);
  form.show();
  form.SelectFolder(BenchFolder());
  FirstScreen result;
  result.openMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto range =
        browsegrid::VisibleItems(0, form.ScrollBox->viewport()->height(), form.Columns());
    const int wanted = std::min(range.last, static_cast<int>(form.Items().size()) - 1) + 1;
    int shown = 0;
    for (const auto& cell : form.Cells()) shown += cell.tag >= 0;
    if (shown >= wanted) {
      result.thumbnails = wanted;
      return result;
    }
  }
}

void BM_BrowserFirstVisit(benchmark::State& bench) {
  MakeFolder();
  Visits visits;
  FirstScreen screen;
  for (auto _ : bench) {
    QFile::remove(CacheFilePath(BenchFolder()));
    screen = ShowFirstScreen(visits);
  }
  bench.counters["thumbnails"] = screen.thumbnails;
  bench.counters["open_ms"] = screen.openMs;
}
BENCHMARK(BM_BrowserFirstVisit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BrowserSecondVisit(benchmark::State& bench) {
  MakeFolder();
  Visits visits;
  QFile::remove(CacheFilePath(BenchFolder()));
  ShowFirstScreen(visits);  // the visit that fills the cache
  FirstScreen screen;
  for (auto _ : bench) screen = ShowFirstScreen(visits);
  bench.counters["thumbnails"] = screen.thumbnails;
  bench.counters["open_ms"] = screen.openMs;
}
BENCHMARK(BM_BrowserSecondVisit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A cache store that keeps the block headers and drops the thumbnails (they read back as
// zeros): the largest cache, 1,024 blocks, in 37 MB instead of 4.3 GB.
class HeadersOnlyStore : public CacheStore {
 public:
  bool ReadAt(int64_t offset, void* data, size_t size) override {
    const size_t block = static_cast<size_t>(offset / ThumbCache::kBlockBytes);
    const int64_t at = offset % ThumbCache::kBlockBytes;
    if (at >= ThumbCache::kHeaderBytes) {
      std::memset(data, 0, size);
      return true;
    }
    if (block >= headers_.size() || at + static_cast<int64_t>(size) > ThumbCache::kHeaderBytes)
      return false;
    std::memcpy(data, headers_[block].data() + at, size);
    return true;
  }
  bool WriteAt(int64_t offset, const void* data, size_t size) override {
    const size_t block = static_cast<size_t>(offset / ThumbCache::kBlockBytes);
    const int64_t at = offset % ThumbCache::kBlockBytes;
    if (at >= ThumbCache::kHeaderBytes) return true;
    if (block >= headers_.size())
      headers_.resize(block + 1, std::vector<uint8_t>(ThumbCache::kHeaderBytes, 0));
    std::memcpy(headers_[block].data() + at, data, size);
    return true;
  }
  bool Truncate(int64_t size) override {
    headers_.resize(static_cast<size_t>(size / ThumbCache::kBlockBytes));
    return true;
  }

 private:
  std::vector<std::vector<uint8_t>> headers_;
};

// 10,000 lookups, each a hit, in the largest cache a folder can have (131,072 entries),
// read from its headers as the browser reads it when it enters the folder.
void BM_ThumbCacheLookups(benchmark::State& bench) {
  constexpr int kEntries = 1024 * ThumbCache::kEntriesPerBlock, kLookups = 10000;
  auto name = [](int n) { return "photo" + std::to_string(n) + ".jpg"; };
  HeadersOnlyStore store;
  ThumbCache cache;
  cache.Open(store);
  rasterkit::Buffer thumb;
  thumb.Alloc(rasterkit::Pair<int>(4, 3));
  for (int n = 0; n < kEntries; ++n) cache.Store(name(n), {n, 100}, thumb, 40, 30);
  cache.Close();
  cache.Open(store);
  if (cache.BlockCount() != 1024) bench.SkipWithError("the cache is not at its largest");
  int hits = 0;
  for (auto _ : bench) {
    hits = 0;
    rasterkit::Buffer back;
    int width = 0, height = 0;
    for (int i = 0; i < kLookups; ++i) {
      const int n = static_cast<int>((int64_t{i} * 7919) % kEntries);
      hits += cache.Lookup(name(n), {n, 100}, back, width, height);
    }
  }
  cache.Close();
  bench.counters["hits"] = hits;
  bench.SetItemsProcessed(bench.iterations() * kLookups);
}
BENCHMARK(BM_ThumbCacheLookups)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString cache = QDir::tempPath() + QStringLiteral("/tessaline-browser-bench/cache");
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(cache + QStringLiteral("/config")));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
