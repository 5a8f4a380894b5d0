#include "shell/loadedlibrary.h"

#include <dlfcn.h>

#include <QFile>

// Never closed: what the library started (threads, handlers, its own libraries) may outlive
// the last call into it.
LoadedLibrary::LoadedLibrary(const QString& file)
    : handle_(dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) error_ = QString::fromLocal8Bit(dlerror());
}

void* LoadedLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  dlerror();
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) error_ = QString::fromLocal8Bit(dlerror());
  return symbol;
}
