// The "fonts.bin" cache of the raster-font registry: reused while the folder is
// unchanged, rebuilt when a font file is added, removed or touched or when the cache is
// inconsistent, and kept in the user's cache folder when the font folder takes no cache.
// The registry is built once per process, so every start runs in a forked child.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "rasterkit/rfont.h"
#include "support/rfn_writer.h"

namespace rasterkit {

namespace {

using namespace testsupport;

void Write(const std::string& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

ino_t Inode(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

void SetTime(const std::string& file, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

Bytes Face(const std::string& name, std::vector<uint8_t> sizes) {
  std::vector<RfnSize> out;
  for (uint8_t size : sizes) {
    RfnSize s;
    s.size = size;
    s.glyphs = {{'A', std::vector<std::string>(size, "#.#")}};
    out.push_back(s);
  }
  return RfnFile(name, out, RfnPacking::Coded);
}

struct Folders {
  std::string fonts, userCache;
  Folders() {
    std::string templ = ::testing::TempDir() + "rfont-cache-XXXXXX";
    EXPECT_NE(::mkdtemp(templ.data()), nullptr);
    fonts = templ + "/fonts/";
    userCache = templ + "/cache";
    ::mkdir(fonts.c_str(), 0755);
  }
  std::string Cache() const { return fonts + "fonts.bin"; }
  std::string UserCache() const { return userCache + "/tessaline/fonts.bin"; }

  // Starts a fresh process on the folder and describes its registry as "face:size ...".
  std::string Start() const {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeEnds[0]);
      std::string out;
      try {
        RFont::path = fonts;
        ::setenv("XDG_CACHE_HOME", userCache.c_str(), 1);
        RFont::InitReg();
        for (const auto& e : RFont::GetReg()) out += e->name + ":" + std::to_string(e->size) + " ";
      } catch (const std::exception& e) {
        out = std::string("exception ") + e.what();
      }
      (void)!::write(pipeEnds[1], out.data(), out.size());
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
  }
};

TEST(RasterFontCache, ReusedWhileTheFolderIsUnchangedAndRebuiltWhenItChanges) {
  Folders f;
  const std::string alpha = f.fonts + "alpha.rfn";
  Write(alpha, Face("Alpha", {12, 8}));
  SetTime(alpha, 1000000);
  EXPECT_EQ(f.Start(), "Alpha:8 Alpha:12 ");
  const ino_t written = Inode(f.Cache());
  ASSERT_NE(written, 0u);

  // Same size and time, other contents: the cache still speaks for the file.
  Write(alpha, Face("Bravo", {12, 8}));
  SetTime(alpha, 1000000);
  EXPECT_EQ(f.Start(), "Alpha:8 Alpha:12 ");
  EXPECT_EQ(Inode(f.Cache()), written);

  SetTime(alpha, 1000001);  // touched
  EXPECT_EQ(f.Start(), "Bravo:8 Bravo:12 ");
  EXPECT_NE(Inode(f.Cache()), written);

  Write(f.fonts + "Charlie.RFN", Face("charlie", {10}));  // added
  EXPECT_EQ(f.Start(), "Bravo:8 Bravo:12 charlie:10 ");
  ::unlink(alpha.c_str());  // removed
  EXPECT_EQ(f.Start(), "charlie:10 ");
  Write(f.fonts + "notes.txt", Face("Delta", {9}));  // not a font file name
  EXPECT_EQ(f.Start(), "charlie:10 ");
}

TEST(RasterFontCache, AnyInconsistencyRebuildsTheSameCache) {
  Folders f;
  Write(f.fonts + "a.rfn", Face("Alpha", {8, 12}));
  ASSERT_EQ(f.Start(), "Alpha:8 Alpha:12 ");
  const Bytes good = Read(f.Cache());
  // Layout: file count 0, file record 4..23, "a.rfn" 24..29, entry count 30, entries at
  // 34 and 78 (44 bytes each), "Alpha" 122..127.
  ASSERT_EQ(good.size(), 128u);
  struct Damage {
    const char* what;
    size_t offset;
    Bytes bytes;
  };
  const Damage damages[] = {
      {"file count beyond the file", 0, {0xE8, 0x03, 0, 0}},
      {"negative file count", 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"file names length", 4, {7, 0, 0, 0}},
      {"file name with a folder", 24, {'.', '.', '/', 'a', 'b'}},
      {"unsupported version", 22, {3}},
      {"entry count", 30, {3, 0, 0, 0}},
      {"first face name increment", 34, {0, 0, 0, 0}},
      {"group count", 38, {1, 0, 0, 0}},
      {"file index", 42, {1, 0, 0, 0}},
      {"data offset", 46, {0, 0, 1, 0}},
      {"zero size", 50, {0}},
      {"unsorted sizes", 50, {20}},
      {"last before first", 52, {'Z', 'A'}},
      {"glyph bytes", 58, {9, 0, 0, 0}},
      {"second entry claims a new name", 78, {6, 0, 0, 0}},
      {"second entry group count", 82, {2, 0, 0, 0}},
      {"unterminated face name", 127, {'a'}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bad = good;
    std::copy(d.bytes.begin(), d.bytes.end(), bad.begin() + static_cast<ptrdiff_t>(d.offset));
    Write(f.Cache(), bad);
    EXPECT_EQ(f.Start(), "Alpha:8 Alpha:12 ");
    EXPECT_EQ(Read(f.Cache()), good);
  }
  for (size_t length : {size_t{0}, size_t{3}, size_t{20}, size_t{29}, size_t{33}, size_t{77},
                        size_t{121}, size_t{127}}) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    Write(f.Cache(), Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)));
    EXPECT_EQ(f.Start(), "Alpha:8 Alpha:12 ");
    EXPECT_EQ(Read(f.Cache()), good);
  }
  Bytes longer = good;
  longer.push_back(0);
  Write(f.Cache(), longer);
  EXPECT_EQ(f.Start(), "Alpha:8 Alpha:12 ");
  EXPECT_EQ(Read(f.Cache()), good);
}

TEST(RasterFontCache, GoesToTheUserCacheWhenTheFontFolderTakesNone) {
  Folders f;
  Write(f.fonts + "a.rfn", Face("Alpha", {8}));
  // A folder in the cache's place: it can be neither read nor replaced.
  ASSERT_EQ(::mkdir(f.Cache().c_str(), 0755), 0);
  EXPECT_EQ(f.Start(), "Alpha:8 ");
  const ino_t written = Inode(f.UserCache());
  ASSERT_NE(written, 0u);
  EXPECT_EQ(f.Start(), "Alpha:8 ");
  EXPECT_EQ(Inode(f.UserCache()), written);
}

}  // namespace

}  // namespace rasterkit
