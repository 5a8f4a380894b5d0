/*
 * Checks ini lookups by writing small texts to disk, loading them and comparing the answers with
 * tables of expected values. The fixture's Load creates the file and remembers its path, which
 * TearDown uses to delete it after the test. A missing file or an empty path has to behave like an
 * empty file, so lookups there return the default.
 */
#include "../src/inifile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace rasterkit {

namespace {

// mkstemp fills in the X's in place, so the name must be a writable array. The temporary stream
// closes at the end of its statement, so the text is on disk before the path is returned.
std::string WriteTemp(const std::string& text) {
  char name[] = "/tmp/inifile_test_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(name, std::ios::binary) << text;
  return name;
}

class IniFileTest : public ::testing::Test {
 protected:
  // Call once per test, since path_ holds a single file for removal.
  IniFile Load(const std::string& text) {
    path_ = WriteTemp(text);
    return IniFile(path_);
  }
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(IniFileTest, StringsFollowProfileRules) {
  // The byte order mark must not hide the first line, and the first of two equal keys wins. Quotes
  // are stripped only as a pair, which keeps the blanks inside them.
  const IniFile ini = Load(
      "\xEF\xBB\xBF"
      "orphan=before any section\r\n"
      "[Quorvel]\r\n"
      "  Config = /home/u/settings.ini  \r\n"
      "; comment=ignored\r\n"
      "quoted=\"  kept blanks  \"\n"
      "single='x'\n"
      "unbalanced=\"x\n"
      "empty=\n"
      "noequals\n"
      "config=second occurrence\n"
      "[ dirs ]\n"
      "fonts=/usr/share/fonts\n"
      "[QUORVEL]\n"
      "other=in a later section of the same name\n");
  struct Case {
    const char *section, *key, *expect;
  } cases[] = {
      {"quorvel", "CONFIG", "/home/u/settings.ini"},
      {"Quorvel", "quoted", "  kept blanks  "},
      {"Quorvel", "single", "x"},
      {"Quorvel", "unbalanced", "\"x"},
      {"Quorvel", "empty", ""},
      {"Quorvel", "noequals", "fallback"},
      {"Quorvel", "orphan", "fallback"},
      {"Quorvel", "other", "fallback"},  // only the first section of a name counts
      {"Dirs", "Fonts", "/usr/share/fonts"},
      {"missing", "fonts", "fallback"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.GetString(c.section, c.key, "fallback"), c.expect) << c.key;
}

TEST_F(IniFileTest, Integers) {
  const IniFile ini = Load(
      "[s.setup]\nplain=640\nblank= 480 \nsigned=-12\nplus=+7\ntrailing=300px\ntext=big\nempty=\n"
      "huge=99999999999999999999\nhugeneg=-99999999999999999999\n");
  // Text without digits gives 0, but an empty value gives the default, like a missing key. Numbers
  // out of range stop at the limits of int.
  struct Case {
    const char* key;
    int expect;
  } cases[] = {{"plain", 640},    {"blank", 480},      {"signed", -12}, {"plus", 7},
               {"trailing", 300}, {"text", 0},         {"empty", 55},   {"missing", 55},
               {"huge", INT_MAX}, {"hugeneg", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(ini.GetInt("S.SETUP", c.key, 55), c.expect) << c.key;
}

TEST(IniFile, MissingFileIsEmpty) {
  const IniFile ini("/nonexistent/folder/win.ini");
  EXPECT_EQ(ini.GetString("Quorvel", "config", "d"), "d");
  EXPECT_EQ(ini.GetInt("a", "b", 3), 3);
  const IniFile none("");
  EXPECT_EQ(none.GetString("a", "b"), "");
}

}  // namespace

}  // namespace rasterkit
