/*
 * Resolves the functions of libsane at run time and hands out one shared table of them, so callers
 * reach the library through pointers and test for null.
 */
#include "scan/saneapi.h"

#include "shell/loadedlibrary.h"

const SaneApi* Sane(QString* error) {
  // Initialised once, even if threads race to the first call. A failed load is kept as well, so
  // later calls do not try again.
  static const LoadedApi<SaneApi> loaded =
      LoadApi<SaneApi>(QStringLiteral("libsane.so.1"), [](LoadedLibrary& library, SaneApi& a) {
        return library.Find("sane_init", a.init) && library.Find("sane_exit", a.exit) &&
               library.Find("sane_get_devices", a.get_devices) &&
               library.Find("sane_open", a.open) && library.Find("sane_close", a.close) &&
               library.Find("sane_get_option_descriptor", a.get_option_descriptor) &&
               library.Find("sane_control_option", a.control_option) &&
               library.Find("sane_get_parameters", a.get_parameters) &&
               library.Find("sane_start", a.start) && library.Find("sane_read", a.read) &&
               library.Find("sane_cancel", a.cancel);
      });
  return loaded.Get(error);
}
