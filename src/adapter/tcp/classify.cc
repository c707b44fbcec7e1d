#include "adapter/tcp/classify.h"

#include <array>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "adapter/dial/dial.h"
#include "adapter/dial/sockets.h"
#include "core/tcp/tcp.h"

namespace lv::tcp::live {
namespace {

const std::array<const ErrorId*, 5> kKinds{&ErrRefusedByRule, &ErrRefused, &ErrTimeout, &ErrReset,
                                           &ErrUnreachable};

// Linux error numbers with a meaning of their own; any other reads as a reset. A "prohibit" route
// fails a connect with EACCES and a "blackhole" route with EINVAL: no route, as Windows words them.
const std::array<std::pair<int, const ErrorId*>, 7> kLinux{{
    {ECONNREFUSED, &ErrRefused},
    {ECONNRESET, &ErrReset},
    {EHOSTUNREACH, &ErrUnreachable},
    {ENETUNREACH, &ErrUnreachable},
    {EACCES, &ErrUnreachable},
    {EINVAL, &ErrUnreachable},
    {ETIMEDOUT, &ErrTimeout},
}};

// Winsock's numbers, written out so that the table reads the same on every platform.
const std::array<std::pair<int, const ErrorId*>, 5> kWindows{{
    {10061, &ErrRefused},      // WSAECONNREFUSED
    {10054, &ErrReset},        // WSAECONNRESET
    {10065, &ErrUnreachable},  // WSAEHOSTUNREACH
    {10051, &ErrUnreachable},  // WSAENETUNREACH
    {10060, &ErrTimeout},      // WSAETIMEDOUT
}};

const ErrorId* lookUp(const auto& table, int number) {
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

const ErrorId& kindOf(const Error& err) {
  for (const ErrorId* kind : kKinds) {
    if (err.Is(*kind)) return *kind;
  }
  if (err.As<dial::Refusal>()) return ErrRefusedByRule;
  if (const auto* sys = err.As<SystemError>()) {
    const ErrorId* kind = ErrorKind(sys->Errno);
    return kind != nullptr ? *kind : ErrReset;
  }
  if (err.Is(ErrDeadlineExceeded)) return ErrTimeout;
  return ErrReset;
}

}  // namespace

const ErrorId* LinuxErrorKind(int errnum) {
  return lookUp(kLinux, errnum);
}

const ErrorId* WindowsErrorKind(int code) {
  return lookUp(kWindows, code);
}

const ErrorId* ErrorKind(int number) {
  return kOwnKind(number);
}

Error SystemFailure(int errnum, const std::string& doing) {
  auto d = std::make_shared<SystemError>();
  d->Errno = errnum;
  return Error::With(d, fmt::format("{}: {}", doing, dial::SocketErrorText(errnum)));
}

Error Classify(const Error& err) {
  return Error::Of(kindOf(err));
}

}  // namespace lv::tcp::live
