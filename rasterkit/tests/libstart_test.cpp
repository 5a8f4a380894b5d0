/*
 * Checks how the library turns two INI files into its start values: the default buffer size, the
 * name of the private configuration file and the raster-font folder. Most tests write small files
 * into a temporary folder, pass them to ReadLibraryConfiguration with an invented library path,
 * and then read the static members of Buffer and RFont. Those statics are shared by the whole
 * process, so the fixture saves them, resets them before each of its tests and restores them
 * afterwards. The last test starts this same program again with a prepared environment, because
 * reading at load time can only be observed in a new process.
 */
#include "../src/libstart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rasterkit/buffer.h"
#include "rasterkit/geometry.h"
#include "rasterkit/rfont.h"

namespace rasterkit {

namespace fs = std::filesystem;

namespace {

// Each test starts from the values before configuration, in a fresh temporary folder.
class LibStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the setters below, which overwrite these values.
    saved_ = {Buffer::default_x, Buffer::default_y, Buffer::config_file, RFont::path};
    Buffer::SetDefaultX(256);
    Buffer::SetDefaultY(192);
    Buffer::config_file.clear();
    RFont::path.clear();
    // mkdtemp replaces the X's in place, so the name has to be a writable array.
    char name[] = "/tmp/libstart_test_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    Buffer::default_x = saved_.x;
    Buffer::default_y = saved_.y;
    Buffer::config_file = saved_.config;
    RFont::path = saved_.fonts;
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // caller reads the path.
    std::ofstream(path) << text;
    return path;
  }
  // A WIN.INI naming a private file with the given text.
  void Configure(const std::string& privateText) {
    const std::string priv = Write("rasterkit.ini", privateText);
    // The library folder here is not called bin, so without a fonts entry the font path becomes
    // /opt/t/lib/.
    ReadLibraryConfiguration(Write("win.ini", "[Quorvel]\nconfig=" + priv + "\n"),
                             "/opt/t/lib/librasterkit.so");
  }

  // Filled by position in SetUp, so the field order must match the list there.
  struct {
    int32_t x, y;
    std::string config, fonts;
  } saved_;
  std::string dir_;
};

TEST_F(LibStartTest, WithoutEntriesTheDefaultsStayAndFontsLieBesideTheLibrary) {
  // A last folder named bin, in the three spellings tried, is replaced by its sibling FONTS;
  // otherwise the library's own folder is used. The whole folder name counts: cabin and bins stay
  // as they are.
  struct Case {
    const char *winIni, *library, *fonts;
  } cases[] = {
      {"", "/opt/t/lib/librasterkit.so", "/opt/t/lib/"},
      {"/nonexistent/win.ini", "/opt/t/bin/librasterkit.so", "/opt/t/FONTS/"},
      {"", "/opt/t/Bin/librasterkit.so", "/opt/t/FONTS/"},
      {"", "/opt/t/BIN/librasterkit.so", "/opt/t/FONTS/"},
      {"", "/bin/librasterkit.so", "/FONTS/"},
      {"", "/librasterkit.so", "/"},
      {"", "/opt/cabin/librasterkit.so", "/opt/cabin/"},
      {"", "/opt/bins/librasterkit.so", "/opt/bins/"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Keeps the previous case's folder from passing as this one's result.
    RFont::path.clear();
    ReadLibraryConfiguration(c.winIni, c.library);
    EXPECT_EQ(RFont::GetPath(), c.fonts) << c.library;
    EXPECT_EQ(Buffer::GetConfigFile(), "");
    EXPECT_EQ(Buffer::GetDefaultX(), 256);
    EXPECT_EQ(Buffer::GetDefaultY(), 192);
  }
}

TEST_F(LibStartTest, PrivateFileGivesSizeAndFonts) {
  // Section names match whatever their case: the value big selects [BIG.setup], and the width of 2
  // in [small.setup] is ignored. The fonts folder gains its final slash.
  Configure(
      "[Config]\nSetup=big\n[BIG.setup]\nwidth=640\nheight=480\n[small.setup]\nwidth=2\n[dirs]"
      "\nfonts=/srv/fonts\n");
  EXPECT_EQ(Buffer::GetConfigFile(), dir_ + "/rasterkit.ini");
  EXPECT_EQ(Buffer::default_x, 640);
  EXPECT_EQ(Buffer::default_y, 480);
  EXPECT_EQ(RFont::path, "/srv/fonts/");
}

TEST_F(LibStartTest, FontsWithTrailingSeparatorStayUnchanged) {
  Configure("[dirs]\nfonts=/srv/fonts/\n");
  EXPECT_EQ(RFont::path, "/srv/fonts/");
}

TEST_F(LibStartTest, MissingOrBadValuesKeepTheDefaults) {
  // Width and height are judged separately: 65535 is accepted, while 0, 65536, negative numbers
  // and text leave the default, and a height alone gives 256 x 300.
  struct Case {
    const char* text;
    int32_t x, y;
  } cases[] = {
      {"[config]\nsetup=big\n[big.setup]\nwidth=0\nheight=65536\n", 256, 192},
      {"[config]\nsetup=big\n[big.setup]\nwidth=-5\nheight=abc\n", 256, 192},
      {"[config]\nsetup=big\n[big.setup]\nwidth=65535\nheight=1\n", 65535, 1},
      {"[config]\nsetup=big\n[big.setup]\nheight=300\n", 256, 300},
      {"[config]\nsetup=\n[.setup]\nwidth=300\n", 256, 192},  // no setup named
      {"[big.setup]\nwidth=300\n", 256, 192},
  };
  for (const Case& c : cases) {
    // A refused value leaves the old one standing, so without this reset the 65535 of the third
    // case would show up in the fourth.
    Buffer::SetDefaultX(256);
    Buffer::SetDefaultY(192);
    Configure(c.text);
    EXPECT_EQ(Buffer::default_x, c.x) << c.text;
    EXPECT_EQ(Buffer::default_y, c.y) << c.text;
    EXPECT_EQ(RFont::path, "/opt/t/lib/") << "no fonts entry: the library's folder";
  }
}

TEST_F(LibStartTest, MissingPrivateFile) {
  ReadLibraryConfiguration(Write("win.ini", "[quorvel]\nCONFIG=/nonexistent/private.ini\n"),
                           "/opt/t/bin/x.so");
  // The name is recorded even though no such file exists.
  EXPECT_EQ(Buffer::GetConfigFile(), "/nonexistent/private.ini");
  EXPECT_EQ(Buffer::default_x, 256);
  EXPECT_EQ(RFont::path, "/opt/t/FONTS/");
}

TEST(LibStartPaths, WinIniLocation) {
  const char* names[] = {"TESSALINE_WININI", "XDG_CONFIG_HOME", "HOME"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = getenv(names[i]);
    // Remembers unset apart from empty, so that the restore at the end can tell them apart.
    had[i] = v != nullptr;
    if (had[i]) saved[i] = v;
  }
  // Null means the variable is unset. The override wins, then an absolute XDG folder, then HOME;
  // an empty override counts as none.
  struct Case {
    const char *override_, *xdg, *home, *expect;
  } cases[] = {
      {"/t/w.ini", "/x", "/h", "/t/w.ini"},
      {nullptr, "/x", "/h", "/x/tessaline/win.ini"},
      {"", "relative", "/h", "/h/.config/tessaline/win.ini"},  // a relative XDG folder is ignored
      {nullptr, nullptr, "/h", "/h/.config/tessaline/win.ini"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.override_, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(WinIniPath(), c.expect);
  }
  for (int i = 0; i < 3; ++i) had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

// This test links the library's objects, so the file holding the library's code is the
// test program itself (library_face_test checks the shared library).
TEST(LibStartPaths, LibraryFileIsTheFileHoldingTheLibrarysCode) {
  // Compares the files themselves, not the spelling of their paths.
  EXPECT_TRUE(fs::equivalent(LibraryFile(), fs::read_symlink("/proc/self/exe")));
}

TEST(LibStartPaths, Constants) {
  EXPECT_EQ(PointZero, Pair<int>(0, 0));
  EXPECT_EQ(PointOne, Pair<int>(1, 1));
  EXPECT_EQ(PointUnitX, Pair<int>(1, 0));
  EXPECT_EQ(PointUnitY, Pair<int>(0, 1));
  EXPECT_EQ(Vector2DOne, Pair<double>(1.0, 1.0));
  EXPECT_EQ(Vector2DUnitY, Pair<double>(0.0, 1.0));
  EXPECT_EQ(Matrix2DUnit.a11, 1.0);
  EXPECT_EQ(Matrix2DUnit.a12, 0.0);
}

// What the library read when it was loaded; run in a child process by the test below.
TEST(LibStartChild, ValuesReadAtLoad) {
  // The variable is both the switch that enables this test and the expected configuration path.
  const char* expect = getenv("LIBSTART_TEST_CHILD");
  if (expect == nullptr) GTEST_SKIP() << "runs only as a child of LibStartAtLoad";
  EXPECT_EQ(Buffer::default_x, 320);
  EXPECT_EQ(Buffer::default_y, 200);
  EXPECT_EQ(Buffer::config_file, expect);
  EXPECT_EQ(RFont::path, "/srv/rfonts/");
}

TEST_F(LibStartTest, ConfigurationIsReadWhenTheLibraryLoads) {
  const std::string priv = Write(
      "p.ini", "[config]\nsetup=s\n[s.setup]\nwidth=320\nheight=200\n[dirs]\nfonts=/srv/rfonts\n");
  const std::string win = Write("win.ini", "[Quorvel]\nconfig=" + priv + "\n");
  // Resolved here because inside the shell command /proc/self/exe would name the shell.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The filter keeps the child from running this test again and starting further children.
  const std::string cmd = "TESSALINE_WININI='" + win + "' LIBSTART_TEST_CHILD='" + priv + "' '" +
                          self + "' --gtest_filter=LibStartChild.* >" + dir_ + "/child.log 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(dir_ + "/child.log").rdbuf();
}

}  // namespace

}  // namespace rasterkit
