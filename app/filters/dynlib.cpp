// The platform's module loader behind DynamicLibrary.
#include "filters/dynlib.h"

#ifdef _WIN32
#include <windows.h>

// Wraps the platform's module loader: the constructor loads, the destructor unloads what was
// loaded, and Symbol gives null for a failed load as well as for an unknown name. Addresses from
// Symbol must not be used after the object ends.
std::wstring WidePath(const std::string& utf8) {
  // This call only measures; given an explicit length, it counts no terminator.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

DynamicLibrary::DynamicLibrary(const std::string& path)
    : handle_(LoadLibraryW(WidePath(path).c_str())) {}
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

// RTLD_NOW makes unresolved functions fail the load here instead of at their first call.
DynamicLibrary::DynamicLibrary(const std::string& path)
    : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
DynamicLibrary::~DynamicLibrary() {
  if (handle_) dlclose(handle_);
}
void* DynamicLibrary::Symbol(const std::string& name) const {
  return handle_ ? dlsym(handle_, name.c_str()) : nullptr;
}
#endif
