// Library start: the one ordered initialisation of rasterkit, run when the library is
// loaded, and the configuration it reads.
#include "libstart.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "format_registry.h"
#include "inifile.h"
#include "rasterkit/buffer.h"
#include "rasterkit/geometry.h"
#include "rasterkit/rfont.h"

namespace rasterkit {

// Constant-initialised: they hold their values before any code of the library runs.
constinit const Pair<int> PointZero(0, 0), PointOne(1, 1), PointUnitX(1, 0), PointUnitY(0, 1);
constinit const Pair<double> Vector2DZero(0.0, 0.0), Vector2DOne(1.0, 1.0), Vector2DUnitX(1.0, 0.0),
    Vector2DUnitY(0.0, 1.0);
constinit const Matrix2D Matrix2DUnit{1, 0, 0, 1};

// Built before the start routine below fills it (both run ahead of every other initialiser).
__attribute__((init_priority(101))) std::string RFont::path;
const std::string& RFont::GetPath() { return path; }

namespace {

// The folder of the library file, or its sibling FONTS when that folder is called bin.
std::string FontFolderBeside(const std::string& libraryFile) {
  std::string folder = libraryFile.substr(0, libraryFile.rfind('/') + 1);
  if (folder.size() < 2) return folder;  // no folder, or the root
  const size_t parentEnd = folder.rfind('/', folder.size() - 2);
  if (parentEnd != std::string::npos &&
      strcasecmp(folder.substr(parentEnd + 1, folder.size() - 2 - parentEnd).c_str(), "bin") == 0)
    folder = folder.substr(0, parentEnd + 1) + "FONTS/";
  return folder;
}

// A default image side from the private file; values outside the image limits keep the
// current one.
int32_t SideOrKeep(int value, int32_t current) {
  return value >= 1 && value <= kMaxImageSide ? value : current;
}

// The library's one start routine. Priority 102 runs it before every namespace-scope
// dynamic initialiser of the library, so it never depends on the order in which the linker
// placed those; what it touches is constant-initialised or built on first use.
__attribute__((constructor(102))) void StartLibrary() {
  // 1. The geometric constants above need no code.
  // 2. Configuration; failing to read it leaves the defaults.
  try {
    ReadLibraryConfiguration(WinIniPath(), LibraryFile());
  } catch (const std::exception&) {
  }
  // 3. Image formats, in probing order.
  RegisterImageFormats();
}

}  // namespace

std::string WinIniPath() {
  if (const char* path = std::getenv("TESSALINE_WININI"); path != nullptr && *path != '\0')
    return path;
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    base = std::string(home) + "/.config";
  else
    return {};
  return base + "/tessaline/win.ini";
}

std::string LibraryFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryFile), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code error;
  const auto absolute = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::string(info.dli_fname) : absolute.string();
}

void ReadLibraryConfiguration(const std::string& winIni, const std::string& libraryFile) {
  Buffer::config_file = IniFile(winIni).GetString("Quorvel", "config");
  if (!Buffer::config_file.empty()) {
    const IniFile settings(Buffer::config_file);
    const std::string setup = settings.GetString("config", "setup");
    if (!setup.empty()) {
      const std::string section = setup + ".setup";
      Buffer::default_x =
          SideOrKeep(settings.GetInt(section, "width", Buffer::default_x), Buffer::default_x);
      Buffer::default_y =
          SideOrKeep(settings.GetInt(section, "height", Buffer::default_y), Buffer::default_y);
    }
    RFont::path = settings.GetString("dirs", "fonts");
    if (!RFont::path.empty() && RFont::path.back() != '/') RFont::path += '/';
  }
  if (RFont::path.empty()) RFont::path = FontFolderBeside(libraryFile);
}

}  // namespace rasterkit
