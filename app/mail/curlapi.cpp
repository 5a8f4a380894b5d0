#include "mail/curlapi.h"

#include "shell/loadedlibrary.h"

namespace {

struct LoadedCurl {
  CurlApi api{};
  bool ok = false;
  QString error;
};

LoadedCurl Load() {
  LoadedLibrary library(QStringLiteral("libcurl.so.4"));
  LoadedCurl loaded;
  CurlApi& a = loaded.api;
  loaded.ok = library.Find("curl_global_init", a.global_init) &&
              library.Find("curl_easy_init", a.easy_init) &&
              library.Find("curl_easy_setopt", a.easy_setopt) &&
              library.Find("curl_easy_perform", a.easy_perform) &&
              library.Find("curl_easy_getinfo", a.easy_getinfo) &&
              library.Find("curl_easy_cleanup", a.easy_cleanup) &&
              library.Find("curl_easy_strerror", a.easy_strerror) &&
              library.Find("curl_slist_append", a.slist_append) &&
              library.Find("curl_slist_free_all", a.slist_free_all);
  loaded.error = library.Error();
  // Once a run, before the first transfer; never cleaned up, as the library stays.
  if (loaded.ok && a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.ok = false;
    loaded.error = QStringLiteral("curl_global_init");
  }
  return loaded;
}

}  // namespace

const CurlApi* Curl(QString* error) {
  static const LoadedCurl loaded = Load();
  if (!loaded.ok && error != nullptr) *error = loaded.error;
  return loaded.ok ? &loaded.api : nullptr;
}
