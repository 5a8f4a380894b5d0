// Fixture helpers.
#include "support/fixtures.h"

#include "filters/pereader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs a writable
  // string and the result is read back from pattern.
  std::string pattern = (std::filesystem::temp_directory_path() / "filtertest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal instead of throwing, which in a destructor
  // would end the test run.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Returns an empty string and leaves *status untouched if the pipe cannot be opened. Otherwise
// *status is the raw value of pclose, not the exit code: on Linux, exit code 1 arrives as 256.
std::string RunTool(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string BuildPeModule(const TempDir& dir, const std::string& name, const std::string& machine,
                          const std::vector<std::string>& exports,
                          const std::vector<PeResourceSpec>& resources) {
  const std::string base = dir.File(name);
  {
    // Both streams live in this inner block so that they are flushed and closed before the
    // compiler tools read the files.
    std::ofstream c(base + ".c");
    for (const std::string& e : exports)
      c << "__declspec(dllexport) void " << e
        << "(short s, void* r, void* d, short* res) { *res = s; }\n";
    // Standard C wants at least one declaration in a source file.
    if (exports.empty()) c << "int unused_symbol;\n";
    std::ofstream rc(base + ".rc");
    for (size_t i = 0; i < resources.size(); ++i) {
      // The index keeps the file names apart even when two resources share a type or an id.
      const std::string bin = base + "." + std::to_string(i) + ".bin";
      WriteBytes(bin, resources[i].data);
      rc << resources[i].id << " " << resources[i].type << " \"" << bin << "\"\n";
    }
  }
  const std::string target = machine == "x64" ? "x86_64-pc-windows-msvc" : "i686-pc-windows-msvc";
  // The && chain stops at the first tool that fails, and its status is the one checked below. With
  // /noentry and /nodefaultlib the DLL has no startup code or C runtime, so the generated
  // functions must not call library code.
  const std::string command = "clang --target=" + target + " -c -O1 " + base + ".c -o " + base +
                              ".obj && llvm-rc /fo " + base + ".res " + base +
                              ".rc && lld-link /dll /noentry /nodefaultlib /machine:" + machine +
                              " /out:" + base + ".8bf " + base + ".obj " + base + ".res";
  int status = 0;
  const std::string output = RunTool(command, &status);
  // A failed expectation does not stop the function, so the path is returned even when nothing was
  // linked.
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return base + ".8bf";
}

std::string TestModulePath(const std::string& name) {
  return std::string(FILTER_TEST_MODULE_DIR) + "/" + name;
}

std::string WindowsTestModulePath(const std::string& name) {
  const std::string dir = WIN_FILTER_TEST_MODULE_DIR;
  // An empty folder stays empty rather than turning into "/name", so callers can test for it.
  return dir.empty() ? dir : dir + "/" + name;
}

std::string TestBridgePath() {
  return std::string(WIN_FILTER_TEST_MODULE_DIR).empty() ? std::string() : FILTER_BRIDGE;
}

std::string TestWinePrefix() { return TEST_WINE_PREFIX; }

std::string TestBridge32Path() {
  const std::string bridge = FILTER_BRIDGE32;
  // Unlike the 64-bit bridge, this one is looked up on disk at run time.
  return std::filesystem::exists(bridge) ? bridge : std::string();
}

std::string TestWine32Prefix() { return TEST_WINE32_PREFIX; }

std::string RealFilterModule(const std::string& name) {
  return std::string(REAL_FILTER_MODULE_DIR) + "/" + name;
}

std::string RealFilterWithDialog(const TempDir& dir) {
  std::vector<uint8_t> bytes = ReadBytes(RealFilterModule("standalone-64.8bf"));
  const auto module = ReadPeModule({bytes.data(), bytes.size()});
  EXPECT_TRUE(module);
  // The stored setting: size, standalone flag, eight control values, then the flag.
  constexpr size_t kPopDialog = 40;
  // The resource views point into bytes, so subtracting its start gives the file offset to patch;
  // bytes must not be resized before that. The size check asks for 44 bytes, the whole four-byte
  // word at 40, of which only the lowest byte is set. If parsing failed, the list is empty and the
  // copy is written unchanged.
  for (const PeResource& r : module ? module->resources : std::vector<PeResource>{})
    if (r.type == "PARM" && r.data.size >= kPopDialog + 4)
      bytes[size_t(r.data.data - bytes.data()) + kPopDialog] = 1;
  const std::string path = dir.File("dialog-64.8bf");
  WriteBytes(path, bytes);
  return path;
}
