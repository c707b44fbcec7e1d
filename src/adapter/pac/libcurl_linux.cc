#include <dlfcn.h>

#include <type_traits>

#include <fmt/format.h>

#include "adapter/pac/libcurl.h"

namespace lv::pac {

namespace {

// The name is fixed here and nowhere taken from input: the dynamic loader finds it as it would a
// linked library.
constexpr char kLibcurl[] = "libcurl.so.4";

// clang-format off
Error Unavailable(const char* name, const std::string& why) {
  return Error::Of(kErrLibcurlUnavailable, fmt::format("the automatic configuration script could not be fetched: linkvetter fetches it with libcurl, and {} {}; installing libcurl 7.85 or later would let it", name, why));
}
// clang-format on

}  // namespace

lv::Result<Libcurl> OpenLibcurl(const char* name) {
  void* lib = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = ::dlerror();
    // clang-format off
    return Fail(Unavailable(name, fmt::format("could not be loaded on this machine ({})", why ? why : "no reason given")));
    // clang-format on
  }
  Libcurl c{};
  const char* missing = nullptr;
  auto find = [&](const char* symbol, auto& slot) {
    void* p = ::dlsym(lib, symbol);
    if (p == nullptr && missing == nullptr) missing = symbol;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
  };
  CURLcode (*global_init)(long) = nullptr;
  find("curl_global_init", global_init);
  find("curl_easy_init", c.easy_init);
  find("curl_easy_cleanup", c.easy_cleanup);
  find("curl_easy_setopt", c.easy_setopt);
  find("curl_easy_perform", c.easy_perform);
  find("curl_easy_getinfo", c.easy_getinfo);
  find("curl_url", c.url);
  find("curl_url_cleanup", c.url_cleanup);
  find("curl_url_set", c.url_set);
  find("curl_url_get", c.url_get);
  find("curl_free", c.free_memory);
  if (missing != nullptr) {
    ::dlclose(lib);
    return Fail(Unavailable(name, fmt::format("on this machine lacks {}, which the fetch calls", missing)));
  }
  // Counted by libcurl itself: each successful open sets it up once more and it is never torn down.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    ::dlclose(lib);
    return Fail(Unavailable(name, "on this machine could not set itself up"));
  }
  return c;  // the library stays open for the life of the process
}

lv::Result<const Libcurl*> LoadLibcurl() {
  static const lv::Result<Libcurl> kLoaded = OpenLibcurl(kLibcurl);
  if (!kLoaded) return Fail(kLoaded.error());
  return &*kLoaded;
}

}  // namespace lv::pac
