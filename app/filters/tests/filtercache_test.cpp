// The description cache and the per-file discovery: the file format (golden bytes and round
// trips), and scans over real module files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "filters/filtercache.h"
#include "filters/filterscan.h"
#include "support/fixtures.h"
#include "support/piplbuilder.h"

namespace fs = std::filesystem;

namespace {

// Copies just the first size bytes of the builder's storage, so whatever the container holds
// beyond the property list stays out of the module. The two iterators form a valid range only
// because both come from the same container.
std::vector<uint8_t> Bytes(const PiplBuilder& b) {
  return {b.Bytes().bytes.begin(), b.Bytes().bytes.begin() + long(b.Bytes().size)};
}

// The defaulted comparison covers all three texts, so whole result lists can be compared at once,
// order included.
struct Found {
  std::string key, category, name;
  bool operator==(const Found&) const = default;
};

// One scan over the given files, as the folder scan runs it.
struct ScanResult {
  // In the order in which the callback delivered the filters.
  std::vector<Found> found;
  // Bare file names without folder or extension, as the expected "Not A Module" below shows.
  std::vector<std::string> failed;
};

// The cache object lives exactly as long as one scan. Its file is brought up to date when the
// object goes out of scope on return, so a caller may read the file straight after this call.
ScanResult Scan(const std::string& cacheFile, const std::vector<std::string>& files) {
  ScanResult result;
  CacheFiles cache(cacheFile);
  for (const std::string& f : files)
    OnPluginFileFound(
        f, cache,
        [&](const std::string& k, const std::string& c, const std::string& n) {
          result.found.push_back({k, c, n});
          // Marks the record as used in this scan. Without this call the filter would still be
          // reported, but its record would be missing from the file written at the end.
          cache.AddEntry(k, c, n);
        },
        result.failed);
  return result;
}

// Returns the records in file order. It uses the production parser, which is checked against
// hand-written bytes in the tests below.
std::list<FileDesc> ReadCache(const std::string& file) {
  const auto bytes = ReadBytes(file);
  return ParseCacheFile(bytes.data(), bytes.size());
}

// Sorted, so expectations do not depend on record order. Duplicates are kept on purpose: two
// records for one key make the list longer and fail the comparison.
std::vector<std::string> Keys(const std::list<FileDesc>& entries) {
  std::vector<std::string> keys;
  for (const FileDesc& e : entries) keys.push_back(e.key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The third filter has an empty category, which is legal and must survive the cache. The last
// parameter changes its display name alone; its entry point, and so its key, stays "Bare".
std::string ThreeFilterModule(const TempDir& dir, const std::string& name,
                              const char* third = "Bare") {
  return BuildPeModule(dir, name, "x64", {"SoftBlur", "HardBlur", "Bare"},
                       {{"PIPL", 1, Bytes(PiplBuilder::Filter("Blur", "Soft Blur", "SoftBlur"))},
                        {"PIPL", 2, Bytes(PiplBuilder::Filter("Blur", "Hard Blur", "HardBlur"))},
                        {"PIPL", 3, Bytes(PiplBuilder::Filter("", third, "Bare"))}});
}

}  // namespace

// Each inner block ends the life of one cache object, because the file is looked at only after the
// cache has finished its work.
TEST(CacheFile, RecordLayoutIsLittleEndianWithSixteenBitLengths) {
  TempDir dir;
  const std::string file = dir.File("adobe.cch");
  {
    CacheFiles cache(file);
    // Append alone leaves the used flag, the fourth field, false. No AddEntry follows in this
    // block, so neither record counts as used.
    cache.Append({"/m/a.8bf#E", "C", "Nm", false, 0x01020304, -2});
    // Only entries used during the scan are written.
    cache.Append({"/m/gone.8bf#E", "C", "N", false, 1, 1});
  }
  EXPECT_FALSE(fs::exists(file));  // nothing used and no earlier file: nothing written
  {
    CacheFiles cache(file);
    // No record for this key exists yet, so size and time have to come from the module file
    // itself.
    cache.AddEntry("/none/a.8bf#E", "C", "Nm");
  }
  // A module that does not exist has size and time 0.
  const std::vector<uint8_t> golden = {13,  0,   '/', 'n', 'o', 'n', 'e', '/', 'a', '.',
                                       '8', 'b', 'f', '#', 'E', 1,   0,   'C', 2,   0,
                                       'N', 'm', 0,   0,   0,   0,   0,   0,   0,   0};
  // Traced: 13 0 and the 13 bytes of "/none/a.8bf#E", 1 0 and "C", 2 0 and "Nm", then four bytes
  // each for size and time, 30 bytes in all. There is no file header and no terminator after a
  // text.
  EXPECT_EQ(ReadBytes(file), golden);
  {
    // An earlier file whose modules are all gone becomes empty.
    CacheFiles cache(file);
  }
  // Unlike the first block, where no file was there to begin with, an existing file must be
  // rewritten even if no record is left; otherwise the stale record would come back at the next
  // start.
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(ReadBytes(file).empty());
}

// The lengths lie around the limit of one byte. The first key has 256 + 6 = 262 characters, which
// a one-byte length would turn into 6, and the 255-character name is the longest that one byte
// could describe. The negative and extreme numbers check that size and time keep their sign.
TEST(CacheFile, TextsRoundTripWhateverTheirLength) {
  TempDir dir;
  const std::string file = dir.File("adobe.cch");
  const std::vector<FileDesc> entries = {
      {std::string(256, 'k') + "#Entry", "", "Empty category", true, 1, 2},
      {"/Path/With#Hash/Mixed.8BF#Main", std::string(300, 'c'), "Caf\xC3\xA9", true, -1, INT32_MIN},
      {"/x.8bf#E", "C", std::string(255, 'n'), true, INT32_MAX, 0},
  };
  {
    CacheFiles cache(file);
    for (const FileDesc& e : entries) {
      cache.Append(e);
      // The key is already known, so this must not add a second record, nor replace the stored
      // size and time with the zeros of a module that does not exist. The checks on size and ctime
      // below depend on that.
      cache.AddEntry(e.key, e.category, e.name);
    }
  }
  const auto read = ReadCache(file);
  // Has to stop the test on a mismatch, since the loop below advances the iterator without testing
  // for the end.
  ASSERT_EQ(read.size(), entries.size());
  auto it = read.begin();
  for (const FileDesc& e : entries) {
    EXPECT_EQ(it->key, e.key);
    EXPECT_EQ(it->category, e.category);
    EXPECT_EQ(it->name, e.name);
    EXPECT_EQ(it->size, e.size);
    EXPECT_EQ(it->ctime, e.ctime);
    ++it;
  }
  // The temporary file is gone.
  size_t files = 0;
  for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(CacheFile, DamagedTailEndsTheReading) {
  // One complete record of 16 bytes: key "k", empty category, name "n", size 1, time 2. An empty
  // category is valid, while an empty key is not.
  const std::vector<uint8_t> one = {1, 0, 'k', 0, 0, 1, 0, 'n', 1, 0, 0, 0, 2, 0, 0, 0};
  struct Case {
    std::vector<uint8_t> bytes;
    size_t entries;
  };
  auto twoWithCutSecond = one;
  // The second record lacks the last byte of its time. It must be dropped as a whole, while the
  // record before it stays.
  twoWithCutSecond.insert(twoWithCutSecond.end(), one.begin(), one.end() - 1);
  auto emptyKeyThenMore = one;
  // A key length of zero ends the reading, even though a complete record follows.
  emptyKeyThenMore.insert(emptyKeyThenMore.end(), {0, 0});
  emptyKeyThenMore.insert(emptyKeyThenMore.end(), one.begin(), one.end());
  // Claims a key of 65,535 bytes with one byte left, so the length has to be checked against the
  // remaining bytes before the text is taken.
  auto lengthBeyondEnd = std::vector<uint8_t>{0xFF, 0xFF, 'a'};
  for (const Case& c : {Case{one, 1}, Case{twoWithCutSecond, 1}, Case{emptyKeyThenMore, 1},
                        Case{lengthBeyondEnd, 0}, Case{{}, 0}}) {
    EXPECT_EQ(ParseCacheFile(c.bytes.data(), c.bytes.size()).size(), c.entries);
  }
}

TEST(FilterScan, UnchangedModulesComeFromTheCacheAlone) {
  TempDir dir;
  const std::string module = ThreeFilterModule(dir, "Three");
  const std::string cache = dir.File("cache/adobe.cch");
  const ScanResult first = Scan(cache, {module});
  // In the order of the resource ids 1, 2, 3, which is the order a real read of the module
  // delivers.
  const std::vector<Found> expected = {{module + "#SoftBlur", "Blur", "Soft Blur"},
                                       {module + "#HardBlur", "Blur", "Hard Blur"},
                                       {module + "#Bare", "", "Bare"}};
  EXPECT_EQ(first.found, expected);
  EXPECT_EQ(ReadCache(cache).size(), 3u);

  // Same size and time, other bytes: a second scan that still finds the three filters
  // cannot have read the module.
  const auto stamp = fs::last_write_time(module);
  WriteBytes(module, std::vector<uint8_t>(fs::file_size(module), 0));
  // Must come after the write, which changes the time. In the other order the module would look
  // changed and would be read again.
  fs::last_write_time(module, stamp);
  const ScanResult second = Scan(cache, {module});
  // Answers from the cache may come in another order than those from the module. The keys are
  // unique here, so sorting by key is enough to compare the lists.
  auto sorted = [](std::vector<Found> v) {
    std::sort(v.begin(), v.end(), [](const Found& a, const Found& b) { return a.key < b.key; });
    return v;
  };
  EXPECT_EQ(sorted(second.found), sorted(expected));
  EXPECT_TRUE(second.failed.empty());
  // Filters answered from the cache pass through the same callback and count as used, so a scan
  // that reads no module still keeps their records.
  EXPECT_EQ(ReadCache(cache).size(), 3u);
}

TEST(FilterScan, ChangedModuleIsReadAgainWithOneRecordPerKey) {
  TempDir dir;
  const std::string cache = dir.File("adobe.cch");
  const std::string module = ThreeFilterModule(dir, "Three");
  // Fills the cache with the three original records; the result itself is not needed.
  Scan(cache, {module});
  // The module now names its third filter differently and drops the second; it differs in
  // size, so the cache must not answer for it.
  TempDir other;
  // Built in a second folder so that the original stays in place until both sizes have been
  // compared. The file name may be the same, as the key is formed from the path after copying.
  const std::string changed =
      BuildPeModule(other, "Three", "x64", {"SoftBlur", "Bare", "Extra1", "Extra2"},
                    {{"PIPL", 1, Bytes(PiplBuilder::Filter("Blur", "Soft Blur", "SoftBlur"))},
                     {"PIPL", 3, Bytes(PiplBuilder::Filter("Misc", "Renamed", "Bare"))}});
  // The time alone might not tell the files apart, since both are written within moments, so the
  // test relies on the size.
  ASSERT_NE(fs::file_size(changed), fs::file_size(module));
  fs::copy_file(changed, module, fs::copy_options::overwrite_existing);
  const ScanResult again = Scan(cache, {module});
  EXPECT_EQ(again.found, (std::vector<Found>{{module + "#SoftBlur", "Blur", "Soft Blur"},
                                             {module + "#Bare", "Misc", "Renamed"}}));
  const auto records = ReadCache(cache);
  // The record of the dropped "HardBlur" is gone, and "Bare" appears once although both the old
  // and the new module offer it.
  EXPECT_EQ(Keys(records), (std::vector<std::string>{module + "#Bare", module + "#SoftBlur"}));
  for (const FileDesc& e : records) {
    if (e.key == module + "#Bare") {
      EXPECT_EQ(e.name, "Renamed");
    }
  }
}

TEST(FilterScan, MovedModuleIsDroppedAndBadFilesAreReported) {
  TempDir dir;
  const std::string cache = dir.File("adobe.cch");
  const std::string kept = ThreeFilterModule(dir, "Kept");
  const std::string moved = ThreeFilterModule(dir, "Moved");
  const std::string junk = dir.File("Not A Module.8bf");
  // Starts with the two letters of a Windows module but ends long before a complete header.
  WriteBytes(junk, {'M', 'Z', 0, 0, 1, 2, 3});
  const ScanResult first = Scan(cache, {kept, moved, junk});
  EXPECT_EQ(first.found.size(), 6u);
  EXPECT_EQ(first.failed, (std::vector<std::string>{"Not A Module"}));
  EXPECT_EQ(ReadCache(cache).size(), 7u);  // six filters and the bad file
  // Presents one of the three files. The records of the other two are not used in this scan and so
  // must not be written again.
  const ScanResult second = Scan(cache, {kept});
  EXPECT_EQ(second.found.size(), 3u);
  // rfind with position 0 tests for a prefix. The "#" belongs to it, so another path that merely
  // begins with the same characters does not pass.
  for (const FileDesc& e : ReadCache(cache)) EXPECT_EQ(e.key.rfind(kept + "#", 0), 0u) << e.key;
}

TEST(FilterScan, ModulesWithoutFiltersAreRememberedLikeGoodOnes) {
  TempDir dir;
  const std::string cache = dir.File("adobe.cch");
  const std::string junk = dir.File("Junk.8bf");
  WriteBytes(junk, {'M', 'Z', 0, 0, 1, 2, 3});
  // A valid module that exports a function but has no resources, and therefore no filters.
  const std::string empty = BuildPeModule(dir, "Empty", "x64", {"Nothing"}, {});
  const ScanResult first = Scan(cache, {junk, empty});
  EXPECT_TRUE(first.found.empty());
  EXPECT_EQ(first.failed, (std::vector<std::string>{"Junk"}));
  const auto records = ReadCache(cache);
  // A key with nothing after the "#" stands for a module without filters. Without such a record,
  // the file would have to be read again at every scan.
  EXPECT_EQ(Keys(records), (std::vector<std::string>{empty + "#", junk + "#"}));

  // Same size and time, other bytes: were the valid module read again, it would now fail.
  const auto stamp = fs::last_write_time(empty);
  WriteBytes(empty, std::vector<uint8_t>(fs::file_size(empty), 0));
  fs::last_write_time(empty, stamp);
  const ScanResult second = Scan(cache, {junk, empty});
  EXPECT_TRUE(second.found.empty());
  // The broken file is reported in every scan, and the valid one in none, although its bytes are
  // now zeros.
  EXPECT_EQ(second.failed, (std::vector<std::string>{"Junk"}));
  EXPECT_EQ(ReadCache(cache).size(), 2u);
}

TEST(FilterScan, KeysKeepTheCaseAndSplitAtTheLastHash) {
  TempDir dir;
  // With a "#" in the folder name, splitting the key at the first one would give a module path
  // ending in "Odd", and the second scan could not match its records.
  fs::create_directories(dir.File("Odd#Folder"));
  const std::string module = dir.File("Odd#Folder/MiXeD.8BF");
  fs::copy_file(TestModulePath("testfilters.8bf"), module);
  const std::string cache = dir.File("adobe.cch");
  const ScanResult first = Scan(cache, {module});
  // Must stop the test on a mismatch, because the next line reads the first element.
  ASSERT_EQ(first.found.size(), 8u);
  EXPECT_EQ(first.found[0].key, module + "#InvertTiles");
  const ScanResult second = Scan(cache, {module});
  EXPECT_EQ(second.found.size(), 8u);
  EXPECT_EQ(ReadCache(cache).size(), 8u);
}
