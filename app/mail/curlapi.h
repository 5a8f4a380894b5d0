// libcurl, loaded with the dynamic loader when the first message is sent rather than at
// start: it brings its TLS, Kerberos and LDAP libraries with it.
#pragma once

#include <curl/curl.h>

#include <QString>

struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* curl);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// The library's functions, loaded and globally initialised on the first call and kept for
// the rest of the run; null when the library or one of its functions cannot be found, with
// the loader's reason in *error.
const CurlApi* Curl(QString* error = nullptr);
