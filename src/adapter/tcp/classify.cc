#include "adapter/tcp/classify.h"

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "adapter/dial/dial.h"
#include "core/tcp/tcp.h"

namespace lv::tcp::live {
namespace {

const std::array<const ErrorId*, 5> kKinds{&ErrRefusedByRule, &ErrRefused, &ErrTimeout, &ErrReset,
                                           &ErrUnreachable};

// Linux error numbers with a meaning of their own; any other reads as a reset. A "prohibit" route
// fails a connect with EACCES and a "blackhole" route with EINVAL: no route, as Windows words them.
const std::array<std::pair<int, const ErrorId*>, 7> kErrnos{{
    {ECONNREFUSED, &ErrRefused},
    {ECONNRESET, &ErrReset},
    {EHOSTUNREACH, &ErrUnreachable},
    {ENETUNREACH, &ErrUnreachable},
    {EACCES, &ErrUnreachable},
    {EINVAL, &ErrUnreachable},
    {ETIMEDOUT, &ErrTimeout},
}};

const ErrorId& kindOf(const Error& err) {
  for (const ErrorId* kind : kKinds) {
    if (err.Is(*kind)) return *kind;
  }
  if (err.As<dial::Refusal>()) return ErrRefusedByRule;
  if (const auto* sys = err.As<SystemError>()) {
    for (const auto& [errnum, kind] : kErrnos) {
      if (sys->Errno == errnum) return *kind;
    }
    return ErrReset;
  }
  if (err.Is(ErrDeadlineExceeded)) return ErrTimeout;
  return ErrReset;
}

}  // namespace

Error SystemFailure(int errnum, const std::string& doing) {
  auto d = std::make_shared<SystemError>();
  d->Errno = errnum;
  return Error::With(d, fmt::format("{}: {}", doing, std::system_category().message(errnum)));
}

Error Classify(const Error& err) {
  return Error::Of(kindOf(err));
}

}  // namespace lv::tcp::live
