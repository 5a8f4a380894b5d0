#include "scan/saneapi.h"

#include "shell/loadedlibrary.h"

namespace {

struct LoadedSane {
  SaneApi api{};
  bool ok = false;
  QString error;
};

LoadedSane Load() {
  LoadedLibrary library(QStringLiteral("libsane.so.1"));
  LoadedSane loaded;
  SaneApi& a = loaded.api;
  loaded.ok = library.Find("sane_init", a.init) && library.Find("sane_exit", a.exit) &&
              library.Find("sane_get_devices", a.get_devices) &&
              library.Find("sane_open", a.open) && library.Find("sane_close", a.close) &&
              library.Find("sane_get_option_descriptor", a.get_option_descriptor) &&
              library.Find("sane_control_option", a.control_option) &&
              library.Find("sane_get_parameters", a.get_parameters) &&
              library.Find("sane_start", a.start) && library.Find("sane_read", a.read) &&
              library.Find("sane_cancel", a.cancel);
  loaded.error = library.Error();
  return loaded;
}

}  // namespace

const SaneApi* Sane(QString* error) {
  static const LoadedSane loaded = Load();
  if (!loaded.ok && error != nullptr) *error = loaded.error;
  return loaded.ok ? &loaded.api : nullptr;
}
