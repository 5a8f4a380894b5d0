// Test fixtures for the filter tests: temporary folders, external tools, and Windows
// modules linked at test time (clang for the Windows targets, llvm-rc, lld-link).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filters/byteview.h"

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a shell command; returns its standard output, status in *status.
std::string RunTool(const std::string& command, int* status = nullptr);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
inline ByteView View(const std::vector<uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

struct PeResourceSpec {
  std::string type;  // "PIPL", "PIMI"
  uint32_t id;
  std::vector<uint8_t> data;
};

// Links a DLL for "x64" or "x86" that exports the given functions and holds the given
// resources; returns its path inside dir.
std::string BuildPeModule(const TempDir& dir, const std::string& name, const std::string& machine,
                          const std::vector<std::string>& exports,
                          const std::vector<PeResourceSpec>& resources);

// The folder of the native test filters and the path of one of them.
std::string TestModulePath(const std::string& name);

// The same test filters built as Windows modules, the bridge, and the Wine prefix the tests
// share (made afresh once per test run); empty paths when the build found no cross compiler.
std::string WindowsTestModulePath(const std::string& name);
std::string TestBridgePath();
std::string TestWinePrefix();
// The 32-bit bridge (empty when the build found no i686 cross compiler) and the 32-bit
// prefix the tests share.
std::string TestBridge32Path();
std::string TestWine32Prefix();

// A real filter module built by others against the published interface (the shared
// fixtures outside the repository).
std::string RealFilterModule(const std::string& name);
// A copy in dir of the 64-bit standalone module with its stored setting changed to show
// its dialog (the "popDialog" word of its "PARM" resource); its path.
std::string RealFilterWithDialog(const TempDir& dir);
