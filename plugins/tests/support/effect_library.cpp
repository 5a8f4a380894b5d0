// dlopen/dlsym wrapper of the test host.
#include "support/effect_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zdltest {

// Finds a built effect by its file name anywhere under the Comps directory, opens it with dlopen
// and looks up its entries. A load that fails, or a library without the process entry or without
// either form of descriptor, records a test failure and leaves process_ null. That null is what
// loaded() reports, so test it before calling Process().
std::string EffectPath(const std::string& name) {
  const char* bin = std::getenv("TESSALINE_BIN_DIR");
  const std::filesystem::path comps = std::filesystem::path(bin != nullptr ? bin : "bin") / "Comps";
  const std::string file = name + ".zdl";
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(comps, error), end; !error && it != end;
       it.increment(error))
    if (it->path().filename() == file) return it->path().string();
  return (comps / file).string();  // not built: the load reports this path
}

EffectLibrary::EffectLibrary(const std::string& name) {
  const std::string path = EffectPath(name);
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    return;
  }
  dataDescriptor_ = reinterpret_cast<const char* const*>(dlsym(handle_, ZDL_EXPORT_DESC));
  getDescriptor_ = reinterpret_cast<ZdlGetDescFn>(dlsym(handle_, ZDL_EXPORT_GETDESC));
  process_ = reinterpret_cast<ZdlProcessFn>(dlsym(handle_, ZDL_EXPORT_PROCESS));
  if (process_ == nullptr || (dataDescriptor_ == nullptr && getDescriptor_ == nullptr)) {
    ADD_FAILURE() << path << " lacks the effect exports";
    // Cleared even when it was found, so that loaded() is also false for a library without a
    // descriptor; the handle stays for the destructor to close.
    process_ = nullptr;
  }
}

EffectLibrary::~EffectLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

const char* EffectLibrary::Descriptor() const {
  if (dataDescriptor_ != nullptr) return *dataDescriptor_;
  return getDescriptor_ != nullptr ? getDescriptor_() : nullptr;
}

}  // namespace zdltest
