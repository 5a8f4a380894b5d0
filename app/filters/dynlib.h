// Loading a module and finding an exported symbol (dlopen on Linux, LoadLibrary on
// Windows); the module is unloaded when the object ends.
#pragma once

#include <string>

class DynamicLibrary {
 public:
  explicit DynamicLibrary(const std::string& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  void* Symbol(const std::string& name) const;

 private:
  void* handle_ = nullptr;
};

#ifdef _WIN32
// A UTF-8 path in the form the system's wide-character calls take.
std::wstring WidePath(const std::string& utf8);
#endif
