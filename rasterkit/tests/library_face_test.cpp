// The shared library as its users see it: what it exports, and that its start code runs
// inside the loaded library file. Linked against librasterkit.so, not the objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rasterkit/rfont.h"

namespace {

namespace fs = std::filesystem;

// Demangled names of the defined dynamic symbols of bin/librasterkit.so.
std::vector<std::string> ExportedNames() {
  const char* bin = std::getenv("TESSALINE_BIN_DIR");
  if (bin == nullptr) return {};
  const std::string cmd =
      std::string("nm -DC --defined-only --format=posix '") + bin + "/librasterkit.so'";
  std::vector<std::string> names;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return names;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    // posix format: "name type value size"; names may contain spaces, so cut the last three.
    for (int field = 0; field < 3 && line.rfind(' ') != std::string::npos; ++field)
      line.erase(line.rfind(' '));
    names.push_back(line);
    line.clear();
  }
  pclose(pipe);
  return names;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool Exports(const std::vector<std::string>& names, const std::string& prefix) {
  for (const std::string& n : names)
    if (StartsWith(n, prefix)) return true;
  return false;
}

TEST(LibraryFace, ExportsOnlyThePublicInterface) {
  if (std::getenv("TESSALINE_BIN_DIR") == nullptr) GTEST_SKIP() << "TESSALINE_BIN_DIR not set";
  const std::vector<std::string> names = ExportedNames();
  ASSERT_GT(names.size(), 100u);
  for (const std::string& n : names) {
    const bool ours = StartsWith(n, "rasterkit::") || StartsWith(n, "typeinfo for rasterkit::") ||
                      StartsWith(n, "typeinfo name for rasterkit::") ||
                      StartsWith(n, "vtable for rasterkit::") ||
                      StartsWith(n, "__odr_asan");  // AddressSanitizer's own markers
    EXPECT_TRUE(ours) << n;
  }
  // Declared in the public headers: exported.
  for (const char* name :
       {"rasterkit::Buffer::Alloc(", "rasterkit::GFXFile::Load(", "rasterkit::CreatePalette(",
        "rasterkit::Colconv::LUTsd(", "rasterkit::BitmapFromStream(", "rasterkit::RFont::InitReg(",
        "rasterkit::Matrix2DUnit", "typeinfo for rasterkit::EInvalidImage"})
    EXPECT_TRUE(Exports(names, name)) << name;
  // Internals of the library: not exported.
  for (const char* name :
       {"rasterkit::Crc32Update(", "rasterkit::Adler32Update(", "rasterkit::LibraryFile(",
        "rasterkit::WinIniPath(", "rasterkit::ReadLibraryConfiguration(", "rasterkit::IniFile::",
        "rasterkit::JpegTestStream(", "rasterkit::RegisterImageFormats(", "rasterkit::DecodeUtf8"})
    EXPECT_FALSE(Exports(names, name)) << name;
}

// Without configuration the raster-font folder is derived from the library file's own
// place (FONTS beside its bin folder), so this shows that the start code found the loaded
// librasterkit.so and not the program that loaded it. The test environment points the
// configuration file nowhere.
TEST(LibraryFace, StartCodeKnowsTheLoadedLibraryFile) {
  const char* bin = std::getenv("TESSALINE_BIN_DIR");
  if (bin == nullptr) GTEST_SKIP() << "TESSALINE_BIN_DIR not set";
  const fs::path fonts = rasterkit::RFont::GetPath();
  EXPECT_EQ(fonts.filename(), "");  // ends with '/'
  EXPECT_EQ(fonts.parent_path().filename(), "FONTS");
  EXPECT_TRUE(fs::equivalent(fonts.parent_path().parent_path(), fs::path(bin).parent_path()));
}

}  // namespace
