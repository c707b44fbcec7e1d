#include "adapter/pac/libcurl.h"

namespace lv::pac {

// The Windows build links its own static libcurl; the table holds its functions directly.
lv::Result<const Libcurl*> LoadLibcurl() {
  static const Libcurl kLinked{curl_easy_init,    curl_easy_cleanup, curl_easy_setopt, curl_easy_perform,
                               curl_easy_getinfo, curl_url,          curl_url_cleanup, curl_url_set,
                               curl_url_get,      curl_free};
  static const bool kReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  // clang-format off
  if (!kReady) return Fail(Error::Of(kErrLibcurlUnavailable, "the automatic configuration script could not be fetched: linkvetter fetches it with libcurl, which could not set itself up"));
  // clang-format on
  return &kLinked;
}

}  // namespace lv::pac
