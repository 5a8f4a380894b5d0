// The platform's module loader behind DynamicLibrary.
#include "filters/dynlib.h"

#ifdef _WIN32
#include <windows.h>

DynamicLibrary::DynamicLibrary(const std::string& path) : handle_(LoadLibraryA(path.c_str())) {}
DynamicLibrary::~DynamicLibrary() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}
void* DynamicLibrary::Symbol(const std::string& name) const {
  return handle_
             ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()))
             : nullptr;
}
#else
#include <dlfcn.h>

DynamicLibrary::DynamicLibrary(const std::string& path)
    : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
DynamicLibrary::~DynamicLibrary() {
  if (handle_) dlclose(handle_);
}
void* DynamicLibrary::Symbol(const std::string& name) const {
  return handle_ ? dlsym(handle_, name.c_str()) : nullptr;
}
#endif
