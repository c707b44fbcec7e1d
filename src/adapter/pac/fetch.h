// Fetching an automatic configuration script: http and https only, no proxy, no connection kept,
// no redirect followed, the body read up to a cap, and every connection held to the run's permission.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "adapter/dial/dial.h"
#include "base/context.h"
#include "base/error.h"

namespace lv::pac {

inline constexpr ErrorId kErrRedirectRefused{
    "the server answered with a redirect, and linkvetter does not follow one to fetch an automatic configuration script"};

using Fetcher = std::function<lv::Result<std::string>(const Context& ctx, const std::string& address)>;

// At most max + 1 bytes of the body are read, so that an over-long script is seen to be one.
Fetcher Fetch(dial::Permission may_reach, std::size_t max);

// The same with the HTTP library found by the given loader (LoadLibcurl of libcurl.h in the one above);
// tests give one that fails.
struct Libcurl;
using LibcurlLoader = std::function<lv::Result<const Libcurl*>()>;
Fetcher Fetch(dial::Permission may_reach, std::size_t max, LibcurlLoader load);

}  // namespace lv::pac
