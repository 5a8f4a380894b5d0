// Loading effect libraries with dlopen.
#include "effects/zdlmodule.h"

#include <dlfcn.h>

bool ZdlModule::Load(const std::string& path) {
  Unload();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return false;
  process_ = reinterpret_cast<ZdlProcessFn>(dlsym(handle_, ZDL_EXPORT_PROCESS));
  // A library without the entry is closed again, so after Load both fields are set or both are
  // null, and handle_ alone gives the result.
  if (process_ == nullptr) Unload();
  return handle_ != nullptr;
}

void ZdlModule::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  process_ = nullptr;
}

std::optional<std::string> ZdlModule::Descriptor() const {
  if (handle_ == nullptr) return std::nullopt;
  const char* text = nullptr;
  // The data export is a variable holding the text's address, so dlsym's answer is dereferenced
  // once.
  if (auto* data = static_cast<const char* const*>(dlsym(handle_, ZDL_EXPORT_DESC))) {
    text = *data;
  } else if (auto get = reinterpret_cast<ZdlGetDescFn>(dlsym(handle_, ZDL_EXPORT_GETDESC))) {
    text = get();
  }
  if (text == nullptr) return std::nullopt;
  // The copy is made while the library is loaded, since closing it may unmap the text.
  return std::string(text);
}

std::optional<std::string> ZdlFileProbe::ReadDescriptor(const std::string& path) {
  ZdlModule module;
  if (!module.Load(path)) return std::nullopt;
  return module.Descriptor();
}
