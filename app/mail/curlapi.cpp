/*
 * Looks up the libcurl functions and starts the library once per run, then gives every caller of
 * Curl that one outcome.
 */
#include "mail/curlapi.h"

#include "shell/loadedlibrary.h"

const CurlApi* Curl(QString* error) {
  // Threads arriving during the first call wait for it to finish, and a failed load is not tried
  // again.
  static const LoadedApi<CurlApi> loaded =
      LoadApi<CurlApi>(QStringLiteral("libcurl.so.4"), [](LoadedLibrary& library, CurlApi& a) {
        // The chain stops at the first missing name, so global_init is reached only with its
        // pointer filled in.
        return library.Find("curl_global_init", a.global_init) &&
               library.Find("curl_easy_init", a.easy_init) &&
               library.Find("curl_easy_setopt", a.easy_setopt) &&
               library.Find("curl_easy_perform", a.easy_perform) &&
               library.Find("curl_easy_getinfo", a.easy_getinfo) &&
               library.Find("curl_easy_cleanup", a.easy_cleanup) &&
               library.Find("curl_easy_strerror", a.easy_strerror) &&
               library.Find("curl_slist_append", a.slist_append) &&
               library.Find("curl_slist_free_all", a.slist_free_all) &&
               // Once a run, before the first transfer; never cleaned up, as the library stays.
               a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
      });
  return loaded.Get(error);
}
