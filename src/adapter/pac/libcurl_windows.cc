#include "adapter/pac/libcurl.h"

namespace lv::pac {

// The Windows build links its own static libcurl; the table holds its functions directly.
lv::Result<const Libcurl*> LoadLibcurl() {
  static const Libcurl linked{curl_easy_init,    curl_easy_cleanup, curl_easy_setopt, curl_easy_perform,
                              curl_easy_getinfo, curl_url,          curl_url_cleanup, curl_url_set,
                              curl_url_get,      curl_free};
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  // clang-format off
  if (!ready) return Fail(Error::Of(ErrLibcurlUnavailable, "the automatic configuration script could not be fetched: linkvetter fetches it with libcurl, which could not set itself up"));
  // clang-format on
  return &linked;
}

}  // namespace lv::pac
