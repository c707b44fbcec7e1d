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
  int refused, reset, host, network, timed_out, too_many_sockets;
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
      {"refused", SystemFailure(kOwn.refused, "connecting"), &kErrRefused},
      {"reset", SystemFailure(kOwn.reset, "connecting"), &kErrReset},
      {"host unreachable", SystemFailure(kOwn.host, "connecting"), &kErrUnreachable},
      {"network unreachable", SystemFailure(kOwn.network, "connecting"), &kErrUnreachable},
      {"timed out", SystemFailure(kOwn.timed_out, "connecting"), &kErrTimeout},
      {"local failure", SystemFailure(kOwn.too_many_sockets, "opening a socket"), &kErrReset},
      {"wrapped error number", Wrapf("outer", SystemFailure(kOwn.refused, "inner")), &kErrRefused},
      {"deadline", Wrapf("connecting to 192.0.2.1:443", Error::Of(kErrTimeout)), &kErrTimeout},
      {"cancelled", Error::Of(kErrCanceled), &kErrReset},
      {"kind already carried", Wrapf("outer", Error::Of(kErrUnreachable)), &kErrUnreachable},
      {"permission refusal", dial::Refused("192.0.2.1:443"), &kErrRefusedByRule},
      {"plain text", Error("something else"), &kErrReset},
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
    const ErrorId* on_linux;  // nullptr: no kind of its own
    const ErrorId* on_windows;
  };
  const std::vector<Case> cases{
      {10061, nullptr, &kErrRefused},      // WSAECONNREFUSED
      {10054, nullptr, &kErrReset},        // WSAECONNRESET
      {10065, nullptr, &kErrUnreachable},  // WSAEHOSTUNREACH
      {10051, nullptr, &kErrUnreachable},  // WSAENETUNREACH
      {10060, nullptr, &kErrTimeout},      // WSAETIMEDOUT
      {10013, nullptr, nullptr},           // WSAEACCES
      {10022, nullptr, nullptr},           // WSAEINVAL
      {10035, nullptr, nullptr},           // WSAEWOULDBLOCK
      {10050, nullptr, nullptr},           // WSAENETDOWN
      {ECONNREFUSED, &kErrRefused, nullptr},
      {ECONNRESET, &kErrReset, nullptr},
      {EHOSTUNREACH, &kErrUnreachable, nullptr},
      {ENETUNREACH, &kErrUnreachable, nullptr},
      {EACCES, &kErrUnreachable, nullptr},
      {EINVAL, &kErrUnreachable, nullptr},
      {ETIMEDOUT, &kErrTimeout, nullptr},
      {EMFILE, nullptr, nullptr},
      {0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinuxErrorKind(c.number), c.on_linux) << c.number;
    EXPECT_EQ(WindowsErrorKind(c.number), c.on_windows) << c.number;
  }
}

}  // namespace
}  // namespace lv::tcp::live
