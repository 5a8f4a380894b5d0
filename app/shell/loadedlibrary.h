// A library loaded with the dynamic loader when a command first needs it, kept for the rest
// of the run, its functions found by name or gathered in a table once a run; what went wrong
// is kept in the loader's words.
#pragma once

#include <QString>

class LoadedLibrary {
 public:
  // A bare file name is looked for where the loader looks; a path is taken as it is.
  explicit LoadedLibrary(const QString& file);

  bool Loaded() const { return handle_ != nullptr; }
  // Why the library or the last missing function could not be found; empty when all was.
  const QString& Error() const { return error_; }

  // Sets function to the library's function of that name; false (and an error) without it.
  template <class F>
  bool Find(const char* name, F& function) {
    function = reinterpret_cast<F>(Symbol(name));
    return function != nullptr;
  }

 private:
  void* Symbol(const char* name);

  void* handle_ = nullptr;
  QString error_;
};

// A library's function table, filled once a run by LoadApi.
template <class Api>
struct LoadedApi {
  Api api{};
  bool ok = false;
  QString error;

  // The table; null, with the reason in *error, when the library or a function was missing.
  const Api* Get(QString* why) const {
    if (!ok && why != nullptr) *why = error;
    return ok ? &api : nullptr;
  }
};

// Loads file and fills the table with fill(library, api), false when a function is missing.
template <class Api, class Fill>
LoadedApi<Api> LoadApi(const QString& file, Fill fill) {
  LoadedLibrary library(file);
  LoadedApi<Api> loaded;
  loaded.ok = fill(library, loaded.api);
  loaded.error = library.Error();
  return loaded;
}
