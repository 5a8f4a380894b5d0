// A library loaded with the dynamic loader when a command first needs it, kept for the rest
// of the run, and its functions found by name; what went wrong is kept in the loader's words.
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
