#pragma once
// The libcurl functions of the HTTP client, opened by the client's worker
// thread, which starts with the first request, so that neither the process
// start nor the main thread pays for loading curl and the libraries it needs.
// Names are curl's own: `curl().curl_easy_init()`.
// Calls go through the table's typed pointers instead of curl's
// type-checking macros, which would take the member names for themselves.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <string>

#include "engine/base/SharedLibrary.h"

namespace engine {

#define VANTOR_CURL_FUNCTIONS(X)                                                                           \
  X(curl_easy_cleanup) X(curl_easy_getinfo) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_strerror)    \
  X(curl_free) X(curl_global_init) X(curl_multi_add_handle) X(curl_multi_cleanup) X(curl_multi_info_read)  \
  X(curl_multi_init) X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_remove_handle)                  \
  X(curl_multi_strerror) X(curl_multi_wakeup) X(curl_slist_append) X(curl_slist_free_all) X(curl_url)     \
  X(curl_url_cleanup) X(curl_url_get) X(curl_url_set)
VANTOR_FUNCTION_TABLE(CurlFunctions, VANTOR_CURL_FUNCTIONS)

// Says that a worker is about to call loadCurl: the process's exit waits
// until that load has ended. On the thread that starts the worker, before.
void expectCurlLoad();

// Opens libcurl and runs its global set-up, once for the process (any
// thread); false, with the reason in *error, when that fails.
bool loadCurl(std::string* error);

// The functions; only after loadCurl has succeeded.
const CurlFunctions& curl();

}  // namespace engine
