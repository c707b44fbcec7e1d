#include "adapter/tcp/classify.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "adapter/dial/dial.h"
#include "base/context.h"
#include "core/tcp/tcp.h"

namespace lv::tcp::live {
namespace {

// This platform's numbers for the failures with a kind of their own.
struct Numbers {
  int refused, reset, host, network, timedOut, tooManySockets;
};
#if defined(_WIN32)
constexpr Numbers kOwn{10061, 10054, 10065, 10051, 10060, 10024};
#else
constexpr Numbers kOwn{ECONNREFUSED, ECONNRESET, EHOSTUNREACH, ENETUNREACH, ETIMEDOUT, EMFILE};
#endif

TEST(Classify, EveryErrorBecomesOneOfFiveKinds) {
  struct Case {
    std::string name;
    Error err;
    const ErrorId* want;
  };
  const std::vector<Case> cases{
      {"refused", SystemFailure(kOwn.refused, "connecting"), &ErrRefused},
      {"reset", SystemFailure(kOwn.reset, "connecting"), &ErrReset},
      {"host unreachable", SystemFailure(kOwn.host, "connecting"), &ErrUnreachable},
      {"network unreachable", SystemFailure(kOwn.network, "connecting"), &ErrUnreachable},
      {"timed out", SystemFailure(kOwn.timedOut, "connecting"), &ErrTimeout},
      {"local failure", SystemFailure(kOwn.tooManySockets, "opening a socket"), &ErrReset},
      {"wrapped error number", Wrapf("outer", SystemFailure(kOwn.refused, "inner")), &ErrRefused},
      {"deadline", Wrapf("connecting to 192.0.2.1:443", Error::Of(ErrDeadlineExceeded)), &ErrTimeout},
      {"cancelled", Error::Of(ErrCanceled), &ErrReset},
      {"kind already carried", Wrapf("outer", Error::Of(ErrUnreachable)), &ErrUnreachable},
      {"permission refusal", dial::Refused("192.0.2.1:443"), &ErrRefusedByRule},
      {"plain text", Error("something else"), &ErrReset},
  };
  for (const auto& c : cases) {
    Error got = Classify(c.err);
    EXPECT_TRUE(got.Is(*c.want)) << c.name << ": " << got.Text();
    EXPECT_EQ(got.Text(), c.want->text) << c.name;
  }
  // The system's own words follow what was being done.
  const std::string words = SystemFailure(kOwn.refused, "connecting to 192.0.2.1:443").Text();
  EXPECT_TRUE(words.starts_with("connecting to 192.0.2.1:443: ")) << words;
  EXPECT_GT(words.size(), std::string("connecting to 192.0.2.1:443: ").size()) << words;
}

// Both platforms' numbers, read the same on every build. Any number without a kind of its own is a
// reset; the Linux prohibit and blackhole routes (EACCES, EINVAL) are unreachable, while Windows
// names no such meaning for its access and invalid-argument numbers.
TEST(Classify, ErrorNumbersOfBothPlatforms) {
  struct Case {
    int number;
    const ErrorId* onLinux;  // nullptr: no kind of its own
    const ErrorId* onWindows;
  };
  const std::vector<Case> cases{
      {10061, nullptr, &ErrRefused},      // WSAECONNREFUSED
      {10054, nullptr, &ErrReset},        // WSAECONNRESET
      {10065, nullptr, &ErrUnreachable},  // WSAEHOSTUNREACH
      {10051, nullptr, &ErrUnreachable},  // WSAENETUNREACH
      {10060, nullptr, &ErrTimeout},      // WSAETIMEDOUT
      {10013, nullptr, nullptr},          // WSAEACCES
      {10022, nullptr, nullptr},          // WSAEINVAL
      {10035, nullptr, nullptr},          // WSAEWOULDBLOCK
      {10050, nullptr, nullptr},          // WSAENETDOWN
      {ECONNREFUSED, &ErrRefused, nullptr},
      {ECONNRESET, &ErrReset, nullptr},
      {EHOSTUNREACH, &ErrUnreachable, nullptr},
      {ENETUNREACH, &ErrUnreachable, nullptr},
      {EACCES, &ErrUnreachable, nullptr},
      {EINVAL, &ErrUnreachable, nullptr},
      {ETIMEDOUT, &ErrTimeout, nullptr},
      {EMFILE, nullptr, nullptr},
      {0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinuxErrorKind(c.number), c.onLinux) << c.number;
    EXPECT_EQ(WindowsErrorKind(c.number), c.onWindows) << c.number;
  }
}

}  // namespace
}  // namespace lv::tcp::live
