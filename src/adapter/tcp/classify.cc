#include "adapter/tcp/classify.h"

#include <array>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "adapter/dial/sockets.h"
#include "core/tcp/tcp.h"

namespace lv::tcp::live {
namespace {

// A deadline of this run that passed already reads as kErrTimeout, and a refusal by the permission test
// as kErrRefusedByRule.
const std::array<const ErrorId*, 5> kKinds{&kErrRefusedByRule, &kErrRefused, &kErrTimeout, &kErrReset,
                                           &kErrUnreachable};

// Linux error numbers with a meaning of their own; any other reads as a reset. A "prohibit" route
// fails a connect with EACCES and a "blackhole" route with EINVAL: no route, as Windows words them.
const std::array<std::pair<int, const ErrorId*>, 7> kLinux{{
    {ECONNREFUSED, &kErrRefused},
    {ECONNRESET, &kErrReset},
    {EHOSTUNREACH, &kErrUnreachable},
    {ENETUNREACH, &kErrUnreachable},
    {EACCES, &kErrUnreachable},
    {EINVAL, &kErrUnreachable},
    {ETIMEDOUT, &kErrTimeout},
}};

// Winsock's numbers, written out so that the table reads the same on every platform.
const std::array<std::pair<int, const ErrorId*>, 5> kWindows{{
    {10061, &kErrRefused},      // WSAECONNREFUSED
    {10054, &kErrReset},        // WSAECONNRESET
    {10065, &kErrUnreachable},  // WSAEHOSTUNREACH
    {10051, &kErrUnreachable},  // WSAENETUNREACH
    {10060, &kErrTimeout},      // WSAETIMEDOUT
}};

const ErrorId* LookUp(const auto& table, int number) {
  for (const auto& [n, kind] : table) {
    if (n == number) return kind;
  }
  return nullptr;
}

#if defined(_WIN32)
static_assert(WSAECONNREFUSED == 10061 && WSAECONNRESET == 10054 && WSAEHOSTUNREACH == 10065 &&
              WSAENETUNREACH == 10051 && WSAETIMEDOUT == 10060);
constexpr auto kOwnKind = WindowsErrorKind;
#else
constexpr auto kOwnKind = LinuxErrorKind;
#endif

const ErrorId& KindOf(const Error& err) {
  for (const ErrorId* kind : kKinds) {
    if (err.Is(*kind)) return *kind;
  }
  if (const auto* sys = err.As<SystemError>()) {
    const ErrorId* kind = ErrorKind(sys->error_number);
    return kind != nullptr ? *kind : kErrReset;
  }
  return kErrReset;
}

}  // namespace

const ErrorId* LinuxErrorKind(int errnum) {
  return LookUp(kLinux, errnum);
}

const ErrorId* WindowsErrorKind(int code) {
  return LookUp(kWindows, code);
}

const ErrorId* ErrorKind(int number) {
  return kOwnKind(number);
}

Error SystemFailure(int errnum, const std::string& doing) {
  auto d = std::make_shared<SystemError>();
  d->error_number = errnum;
  return Error::With(d, fmt::format("{}: {}", doing, dial::SocketErrorText(errnum)));
}

Error Classify(const Error& err) {
  return Error::Of(KindOf(err));
}

}  // namespace lv::tcp::live
