#include "adapter/tcp/classify.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "adapter/dial/dial.h"
#include "base/context.h"
#include "core/tcp/tcp.h"

namespace lv::tcp::live {
namespace {

TEST(Classify, EveryErrorBecomesOneOfFiveKinds) {
  struct Case {
    std::string name;
    Error err;
    const ErrorId* want;
  };
  const std::vector<Case> cases{
      {"refused", SystemFailure(ECONNREFUSED, "connecting"), &ErrRefused},
      {"reset", SystemFailure(ECONNRESET, "connecting"), &ErrReset},
      {"host unreachable", SystemFailure(EHOSTUNREACH, "connecting"), &ErrUnreachable},
      {"network unreachable", SystemFailure(ENETUNREACH, "connecting"), &ErrUnreachable},
      {"prohibit route", SystemFailure(EACCES, "connecting"), &ErrUnreachable},
      {"blackhole route", SystemFailure(EINVAL, "connecting"), &ErrUnreachable},
      {"timed out", SystemFailure(ETIMEDOUT, "connecting"), &ErrTimeout},
      {"local failure", SystemFailure(EMFILE, "opening a socket"), &ErrReset},
      {"wrapped error number", Wrapf("outer", SystemFailure(ECONNREFUSED, "inner")), &ErrRefused},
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
}

}  // namespace
}  // namespace lv::tcp::live
