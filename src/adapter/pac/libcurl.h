// The few libcurl entry points the script fetch calls, as one table. On Linux the library is opened
// at the first fetch rather than linked, so that a run that fetches no script (and every start of the
// program) does without it and the dozens of libraries it needs; the Windows build links its own.
#pragma once

#include <curl/curl.h>

#include "base/error.h"

namespace lv::pac {

// clang-format off
inline constexpr ErrorId kErrLibcurlUnavailable{"the automatic configuration script could not be fetched: linkvetter fetches it with libcurl, which could not be loaded on this machine"};
// clang-format on

struct Libcurl {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
  void (*free_memory)(void*);  // curl_free
};

// The library, set up at the first call and kept for the life of the process; an error recognisable
// as ErrLibcurlUnavailable when it is missing or is not a libcurl this program can use.
lv::Result<const Libcurl*> LoadLibcurl();

#if !defined(_WIN32)
// Opens and sets up the library of that name (LoadLibcurl names libcurl's own, always the same);
// tests name one that is missing or is not libcurl.
lv::Result<Libcurl> OpenLibcurl(const char* name);
#endif

}  // namespace lv::pac
