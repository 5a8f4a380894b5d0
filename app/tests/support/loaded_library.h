// Test support: whether the process has a shared library loaded, asked without loading it.
#pragma once

#include <dlfcn.h>

inline bool LibraryLoaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);  // gives back the reference the question took
  return handle != nullptr;
}
