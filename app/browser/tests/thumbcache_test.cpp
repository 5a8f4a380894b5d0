// The folder thumbnail cache: its block layout in bytes, stamps (also past 32 bits), hostile
// files that must be misses, the sweep, and the locked file between two holders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "browser/cachefile.h"
#include "browser/thumbcache.h"
#include "rasterkit/buffer.h"
#include "support/same_pixels.h"

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

void Fill(Buffer& thumb, int width, int height, uint32_t seed) {
  thumb.Alloc(Pair<int>(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      thumb.At(x, y) = seed >> 8;
    }
}

int32_t Int32At(const std::vector<uint8_t>& bytes, int64_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void PutInt32(std::vector<uint8_t>& bytes, int64_t at, int32_t v) {
  std::memcpy(bytes.data() + at, &v, 4);
}

std::string Name(int n) { return "photo" + std::to_string(n) + ".jpg"; }

TEST(ThumbCacheTest, LayoutOfTheBlocksAsSpecifiedInBytes) {
  EXPECT_EQ(ThumbCache::kHeaderBytes, 36356);
  EXPECT_EQ(ThumbCache::kBlockBytes, 4183556);
  EXPECT_EQ(ThumbCache::ThumbnailOffset(0), 36356);
  EXPECT_EQ(ThumbCache::ThumbnailOffset(127), 36356 + 127 * 32400);
  EXPECT_EQ(ThumbCache::ThumbnailOffset(128), 4183556 + 36356);  // block 2's thumbnail area
}

TEST(ThumbCacheTest, TwoHundredFilesMakeTwoBlocksAndComeBackWhole) {
  MemoryStore store;
  ThumbCache cache;
  ASSERT_TRUE(cache.Open(store));
  for (int n = 0; n < 200; ++n) {
    Buffer thumb;
    Fill(thumb, 120 - n % 7, 90 - n % 5, static_cast<uint32_t>(n));
    ASSERT_TRUE(cache.Store(Name(n), {1000 + n, 5000 + n}, thumb, 2000 + n, 1500)) << n;
  }
  EXPECT_EQ(cache.BlockCount(), 2);
  EXPECT_FALSE(cache.Close());
  const std::vector<uint8_t>& bytes = store.bytes;

  // The link of block 1 names a follower, block 2's ends the chain.
  EXPECT_NE(Int32At(bytes, 128 * 284), 0);
  EXPECT_EQ(Int32At(bytes, 4183556 + 128 * 284), 0);
  // Entry 128 is the first of block 2; its thumbnail starts block 2's thumbnail area.
  const int64_t entry = 4183556;
  EXPECT_EQ(bytes[entry], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[entry + 1]), Name(128).c_str());
  EXPECT_EQ(Int32At(bytes, entry + 260), 1128);
  EXPECT_EQ(Int32At(bytes, entry + 264), 5128);
  EXPECT_EQ(Int32At(bytes, entry + 268), 120 - 128 % 7);
  EXPECT_EQ(Int32At(bytes, entry + 272), 90 - 128 % 5);
  EXPECT_EQ(Int32At(bytes, entry + 276), 2128);
  EXPECT_EQ(Int32At(bytes, entry + 280), 1500);
  Buffer expected;
  Fill(expected, 120 - 128 % 7, 90 - 128 % 5, 128);
  const int64_t area = 4183556 + 36356;
  for (int y : {0, 40, expected.Height() - 1})
    for (int x : {0, 17, expected.Width() - 1}) {
      const uint8_t* rgb = &bytes[static_cast<size_t>(area + (y * 120 + x) * 3)];
      EXPECT_EQ(uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2], expected.At(x, y));
    }

  ASSERT_TRUE(cache.Open(store));
  EXPECT_EQ(cache.BlockCount(), 2);
  for (int n = 0; n < 200; ++n) {
    Buffer thumb, want;
    int w = 0, h = 0;
    ASSERT_TRUE(cache.Lookup(Name(n), {1000 + n, 5000 + n}, thumb, w, h)) << n;
    Fill(want, 120 - n % 7, 90 - n % 5, static_cast<uint32_t>(n));
    EXPECT_TRUE(SamePixels(thumb, want)) << n;
    EXPECT_EQ(w, 2000 + n);
    EXPECT_EQ(h, 1500);
  }
}

// Stamps agree in all their bits or the entry is stale; stamps past 32 bits (times after
// 2038, sizes past 2 and 4 GiB, times before 1970) round-trip.
TEST(ThumbCacheTest, OnlyTheSameStampHitsAndAStaleEntryIsFreed) {
  const int64_t k2038 = int64_t{1} << 31, k4G = int64_t{1} << 32;
  struct Case {
    FileStamp stored, asked;
    bool hit;
  } cases[] = {
      {{1700000000, 4096}, {1700000000, 4096}, true},
      {{1700000000, 4096}, {1700000001, 4096}, false},
      {{1700000000, 4096}, {1700000000, 4097}, false},
      {{k2038 + 100, 4096}, {k2038 + 100, 4096}, true},
      {{k4G + 100, 4096}, {100, 4096}, false},
      {{100, 4096}, {k4G + 100, 4096}, false},
      {{-86400, 10}, {-86400, 10}, true},
      {{-86400, 10}, {k4G - 86400, 10}, false},
      {{5, k2038 + 7}, {5, k2038 + 7}, true},
      {{5, 3 * k4G + 7}, {5, 3 * k4G + 7}, true},
      {{5, 3 * k4G + 7}, {5, 7}, false},
      {{5, 7}, {5, 2 * k4G + 7}, false},
  };
  for (const Case& c : cases) {
    MemoryStore store;
    ThumbCache cache;
    ASSERT_TRUE(cache.Open(store));
    Buffer thumb, back;
    Fill(thumb, 30, 20, 9);
    ASSERT_TRUE(cache.Store("a.png", c.stored, thumb, 300, 200));
    cache.Close();
    ASSERT_TRUE(cache.Open(store));
    int w, h;
    EXPECT_EQ(cache.Lookup("a.png", c.asked, back, w, h), c.hit)
        << c.stored.mtime << " " << c.stored.size << " / " << c.asked.mtime << " " << c.asked.size;
    if (!c.hit) {
      EXPECT_EQ(cache.Find("a.png"), -1);
    }
    EXPECT_EQ(cache.Close(), !c.hit);  // the last entry gone: the file may go
  }
}

TEST(ThumbCacheTest, WhatTheLayoutCannotHoldIsNotStored) {
  MemoryStore store;
  ThumbCache cache;
  ASSERT_TRUE(cache.Open(store));
  Buffer fits, wide, tall;
  Fill(fits, 120, 90, 1);
  Fill(wide, 121, 10, 2);
  Fill(tall, 10, 91, 3);
  EXPECT_FALSE(cache.Store("a", {1, 1}, wide, 1, 1));
  EXPECT_FALSE(cache.Store("a", {1, 1}, tall, 1, 1));
  EXPECT_FALSE(cache.Store(std::string(256, 'x'), {1, 1}, fits, 1, 1));
  EXPECT_FALSE(cache.Store("", {1, 1}, fits, 1, 1));
  EXPECT_FALSE(cache.Store("a/b", {1, 1}, fits, 1, 1));
  EXPECT_FALSE(cache.Store("a", {int64_t{1} << 40, 1}, fits, 1, 1));
  EXPECT_FALSE(cache.Store("a", {1, int64_t{1} << 41}, fits, 1, 1));
  EXPECT_FALSE(cache.Store("a", {1, 1}, fits, 0, 5));
  EXPECT_TRUE(cache.Store(std::string(255, 'x'), {1, 1}, fits, 1, 1));
  EXPECT_FALSE(cache.Close());
}

// A file someone else wrote: every malformed part is a miss, and nothing is read past the
// end (the sanitizers watch).
TEST(ThumbCacheTest, MalformedFilesAreMisses) {
  MemoryStore good;
  {
    ThumbCache cache;
    ASSERT_TRUE(cache.Open(good));
    Buffer thumb;
    Fill(thumb, 40, 30, 5);
    ASSERT_TRUE(cache.Store("a.png", {10, 20}, thumb, 400, 300));
    cache.Close();
  }
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"thumbnail too wide", [](auto& b) { PutInt32(b, 268, 121); }},
      {"thumbnail too high", [](auto& b) { PutInt32(b, 272, 91); }},
      {"negative thumbnail width", [](auto& b) { PutInt32(b, 268, -40); }},
      {"zero thumbnail height", [](auto& b) { PutInt32(b, 272, 0); }},
      {"negative image width", [](auto& b) { PutInt32(b, 276, -1); }},
      {"name without NUL", [](auto& b) { std::memset(&b[1], 'a', 259); }},
      {"name without NUL in 256 bytes", [](auto& b) { std::memset(&b[1], 'a', 256); }},
      {"link past the end", [](auto& b) { PutInt32(b, 128 * 284, 1); }},
      {"header cut short", [](auto& b) { b.resize(36355); }},
      {"thumbnail area cut short", [](auto& b) { b.resize(36356 + 100); }},
      {"nothing", [](auto& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    MemoryStore store(good.bytes);
    c.damage(store.bytes);
    ThumbCache cache;
    ASSERT_TRUE(cache.Open(store)) << c.what;
    Buffer thumb;
    int w, h;
    EXPECT_FALSE(cache.Lookup("a.png", {10, 20}, thumb, w, h)) << c.what;
    // Still usable afterwards.
    Buffer fresh;
    Fill(fresh, 8, 8, 1);
    EXPECT_TRUE(cache.Store("b.png", {1, 2}, fresh, 8, 8)) << c.what;
    EXPECT_TRUE(cache.Lookup("b.png", {1, 2}, thumb, w, h)) << c.what;
    cache.Close();
  }
}

TEST(ThumbCacheTest, SweepFreesEntriesOfVanishedFilesAndAnEmptyCacheMayGo) {
  MemoryStore store;
  ThumbCache cache;
  ASSERT_TRUE(cache.Open(store));
  Buffer thumb;
  Fill(thumb, 10, 10, 1);
  for (const char* name : {"kept.png", "gone.png"})
    ASSERT_TRUE(cache.Store(name, {1, 1}, thumb, 10, 10));
  cache.Sweep([](const std::string& name) { return name == "kept.png"; });
  EXPECT_GE(cache.Find("kept.png"), 0);
  EXPECT_EQ(cache.Find("gone.png"), -1);
  cache.Sweep([](const std::string&) { return false; });
  EXPECT_FALSE(cache.AnyValid());
  EXPECT_TRUE(cache.Close());
}

// The entries of a cache's bytes as the format defines them: block k at k x 4,183,556,
// 128 entries of 284 bytes, bit 0 of the first byte marking a valid one, the name after it.
std::vector<std::pair<std::string, int>> ValidEntriesInBytes(const std::vector<uint8_t>& bytes) {
  std::vector<std::pair<std::string, int>> valid;
  for (int64_t block = 0;; ++block) {
    const int64_t start = block * 4183556;
    for (int e = 0; e < 128; ++e) {
      const uint8_t* entry = &bytes[static_cast<size_t>(start + e * 284)];
      if (entry[0] & 1)
        valid.emplace_back(reinterpret_cast<const char*>(entry + 1), int(block * 128 + e));
    }
    if (Int32At(bytes, start + 128 * 284) == 0) return valid;
  }
}

// A cache open on a store in memory, and a small thumbnail to store in it.
class ThumbCacheIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cache.Open(store));
    Fill(thumb, 12, 9, 4);
  }
  MemoryStore store;
  ThumbCache cache;
  Buffer thumb;
};

// Names are found through an index built when the cache is read and kept as entries come
// and go: every lookup agrees with what was stored, and with a walk over the blocks once
// the cache is written back and read again.
TEST_F(ThumbCacheIndex, FindsWhatAWalkOverTheBlocksFinds) {
  std::map<std::string, FileStamp> stored;  // what the cache must hold
  std::mt19937 rng(58);
  auto check = [&](const char* when) {
    for (int n = 0; n < 400; ++n)
      EXPECT_EQ(cache.Find(Name(n)) >= 0, stored.count(Name(n)) == 1) << when << " " << Name(n);
    EXPECT_EQ(cache.AnyValid(), !stored.empty()) << when;
  };
  for (int n = 0; n < 200; ++n) {  // two blocks to begin with
    ASSERT_TRUE(cache.Store(Name(n), {0, 7}, thumb, 40, 30));
    stored[Name(n)] = {0, 7};
  }
  for (int step = 0; step < 1500; ++step) {
    const std::string name = Name(int(rng() % 400));
    const FileStamp stamp{int64_t(rng() % 3), 7};
    const unsigned action = rng() % 16;
    if (action < 8) {
      ASSERT_TRUE(cache.Store(name, stamp, thumb, 40, 30));
      stored[name] = stamp;
    } else if (action < 15) {  // a stale stamp frees the entry
      const auto it = stored.find(name);
      const bool hit = it != stored.end() && it->second.mtime == stamp.mtime;
      Buffer back;
      int w = 0, h = 0;
      EXPECT_EQ(cache.Lookup(name, stamp, back, w, h), hit) << name;
      if (!hit) stored.erase(name);
    } else {
      std::vector<std::string> gone;
      cache.Sweep([&](const std::string& n) {
        if (rng() % 8 != 0) return true;
        gone.push_back(n);
        return false;
      });
      for (const std::string& n : gone) stored.erase(n);
    }
    if (step % 300 == 299) {
      check("before closing");
      cache.Close();
      const auto walked = ValidEntriesInBytes(store.bytes);
      ASSERT_TRUE(cache.Open(store));
      EXPECT_EQ(walked.size(), stored.size());
      for (const auto& [n, number] : walked) EXPECT_EQ(cache.Find(n), number) << n;
      check("after reading it back");
    }
  }
  EXPECT_GE(cache.BlockCount(), 2);
  cache.Close();
}

// New entries take the first free entry, whichever way it became free, and a block is
// appended only when none is.
TEST_F(ThumbCacheIndex, NewEntriesTakeTheFirstFreeOne) {
  Buffer back;
  int w, h;
  for (int n = 0; n < 128; ++n) ASSERT_TRUE(cache.Store(Name(n), {5, 5}, thumb, 40, 30));
  EXPECT_FALSE(cache.Lookup(Name(70), {6, 5}, back, w, h));
  cache.Sweep([](const std::string& n) { return n != Name(9); });
  ASSERT_TRUE(cache.Store("a.png", {1, 1}, thumb, 4, 4));
  ASSERT_TRUE(cache.Store("b.png", {1, 1}, thumb, 4, 4));
  ASSERT_TRUE(cache.Store("c.png", {1, 1}, thumb, 4, 4));
  EXPECT_EQ(cache.Find("a.png"), 9);
  EXPECT_EQ(cache.Find("b.png"), 70);
  EXPECT_EQ(cache.Find("c.png"), 128);
  EXPECT_EQ(cache.BlockCount(), 2);
  ASSERT_TRUE(
      cache.Store(Name(5), {2, 2}, thumb, 4, 4));  // stored again: its old entry is freed first
  EXPECT_EQ(cache.Find(Name(5)), 5);
  cache.Close();
}

// A damaged file may hold one name twice: the first entry is the one found, the later one
// is freed, and the name is gone once the first is.
TEST_F(ThumbCacheIndex, ANameHeldTwiceIsFoundOnceAndGoesWithItsFirstEntry) {
  for (int n = 0; n < 130; ++n) ASSERT_TRUE(cache.Store(Name(n), {5, 5}, thumb, 40, 30));
  cache.Close();
  std::memcpy(&store.bytes[4183556 + 1 * 284 + 1], "photo3.jpg", 11);  // entry 129
  ASSERT_TRUE(cache.Open(store));
  EXPECT_EQ(cache.Find(Name(3)), 3);
  EXPECT_EQ(cache.Find(Name(129)), -1);
  Buffer back;
  int w, h;
  EXPECT_FALSE(cache.Lookup(Name(3), {6, 5}, back, w, h));
  EXPECT_EQ(cache.Find(Name(3)), -1);
  cache.Close();
  for (const auto& [name, number] : ValidEntriesInBytes(store.bytes))
    EXPECT_NE(name, Name(3)) << number;
}

TEST(CacheFileTest, OneHolderAtATimeAndRemoveDeletesTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("sub/x.wq"));
  CacheFile first, second;
  ASSERT_TRUE(first.Open(path));
  EXPECT_FALSE(second.Open(path));
  ThumbCache cache;
  ASSERT_TRUE(cache.Open(first));
  EXPECT_EQ(QFile(path).size(), 36356);
  EXPECT_TRUE(cache.Close());
  first.Remove();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(second.Open(path));
}

TEST(CacheFileTest, FoldersGetTheirOwnFileUnderTheCacheFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
  QDir(dir.path()).mkpath(QStringLiteral("a/b"));
  const QString a = CacheFilePath(dir.filePath(QStringLiteral("a")));
  EXPECT_TRUE(a.startsWith(dir.filePath(QStringLiteral("cache/qob/browser/"))));
  EXPECT_TRUE(a.endsWith(QStringLiteral(".wq")));
  EXPECT_EQ(CacheFilePath(dir.filePath(QStringLiteral("a/b/..")) + QLatin1Char('/')), a);
  EXPECT_NE(CacheFilePath(dir.filePath(QStringLiteral("a/b"))), a);
  EXPECT_TRUE(CacheFilePath(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

}  // namespace
