/*
 * Table tests of Failure's choice between timeout, rejection and a local refusal with the
 * library's words, and of Bounded's cut at 240 bytes on a character boundary.
 */
#include "adapter/handshake/failure.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>

#include "core/handshake/handshake.h"

namespace lv::handshake::live {
namespace {

// This platform's socket error number for a connection that timed out.
#if defined(_WIN32)
constexpr int kTimedOut = 10060;  // WSAETIMEDOUT
#else
// On POSIX the socket error for a timeout is ETIMEDOUT.
constexpr int kTimedOut = ETIMEDOUT;
#endif

// Packs an SSL-library error code with function 0 and the given reason, the form WasEndedHere
// reads.
unsigned long Ssl(int reason) {
  return ERR_PACK(ERR_LIB_SSL, 0, reason);
}

// Only the first case, a local refusal before any certificate arrived, gives EndedHere; every
// other case names an ErrorId.
TEST(Failure, WhoEndedIt) {
  struct Case {
    std::string name;
    Stop stop;
    bool read;
    bool deadline_passed;
    const ErrorId* want;  // nullptr: EndedHere
  };
  // The alert case builds its code as SSL_AD_REASON_OFFSET plus the alert number, which
  // FromPeerOrNetwork reads as coming from the server.
  const std::vector<Case> cases{
      {"our library refused the server's version",
       {SSL_ERROR_SSL, 0, {Ssl(SSL_R_UNSUPPORTED_PROTOCOL)}},
       false,
       false,
       nullptr},
      {"the same refusal once certificates arrived",
       {SSL_ERROR_SSL, 0, {Ssl(SSL_R_UNSUPPORTED_PROTOCOL)}},
       true,
       false,
       &kErrRejected},
      {"an alert from the server",
       {SSL_ERROR_SSL, 0, {Ssl(SSL_AD_REASON_OFFSET + SSL_AD_HANDSHAKE_FAILURE)}},
       false,
       false,
       &kErrRejected},
      {"not a TLS record",
       {SSL_ERROR_SSL, 0, {Ssl(SSL_R_WRONG_VERSION_NUMBER)}},
       false,
       false,
       &kErrRejected},
      {"a record too long",
       {SSL_ERROR_SSL, 0, {Ssl(SSL_R_PACKET_LENGTH_TOO_LONG)}},
       false,
       false,
       &kErrRejected},
      {"stream ended mid-handshake",
       {SSL_ERROR_SSL, 0, {Ssl(SSL_R_UNEXPECTED_EOF_WHILE_READING)}},
       false,
       false,
       &kErrRejected},
      {"a system error under the library",
       {SSL_ERROR_SSL, 0, {Ssl(SSL_R_UNSUPPORTED_PROTOCOL), ERR_PACK(ERR_LIB_SYS, 0, ECONNRESET)}},
       false,
       false,
       &kErrRejected},
      {"a failed read", {SSL_ERROR_SYSCALL, ECONNRESET, {}}, false, false, &kErrRejected},
      {"a clean close", {SSL_ERROR_ZERO_RETURN, 0, {}}, false, false, &kErrRejected},
      {"the network timed out", {SSL_ERROR_SYSCALL, kTimedOut, {}}, false, false, &kErrTimeout},
      {"the deadline passed", {SSL_ERROR_WANT_READ, 0, {}}, true, true, &kErrTimeout},
  };
  // Loads the SSL reason strings so ERR_reason_error_string finds text; with none found, the words
  // would be the fallback "no reason given".
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr);  // the words come from the library's table
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own context; cancelling it before Failure plays the part of a passed
    // deadline, and cancelling it afterwards ends it either way.
    ScopedContext ctx{Context()};
    if (c.deadline_passed) ctx.Cancel();
    // The "deadline passed" case has read set and still expects a timeout, because the context
    // check comes before the certificates check.
    Error err = Failure(ctx, c.stop, c.read);
    ctx.Cancel();
    if (c.want) {
      EXPECT_TRUE(err.Is(*c.want)) << err.Text();
      continue;
    }
    const auto* ended = err.As<EndedHere>();
    ASSERT_NE(ended, nullptr) << err.Text();
    // The library's reason text for SSL_R_UNSUPPORTED_PROTOCOL.
    EXPECT_EQ(ended->words, "unsupported protocol");
  }
}

TEST(Failure, BoundedWords) {
  const std::string e = "\xC3\xA9";  // two bytes
  struct Case {
    std::string name, in, want;
  };
  // With 239 bytes before it, the two-byte character straddles the 240 limit and is dropped whole;
  // with 238 bytes before it, it ends exactly at 240 and is kept.
  const std::vector<Case> cases{
      {"short", "wrong version number", "wrong version number"},
      {"exactly 240", std::string(240, 'a'), std::string(240, 'a')},
      {"300 bytes", std::string(300, 'a'), std::string(240, 'a') + "..."},
      {"a character across byte 240", std::string(239, 'a') + e + "tail", std::string(239, 'a') + "..."},
      {"a character ending at byte 240", std::string(238, 'a') + e + "tail",
       std::string(238, 'a') + e + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(Bounded(c.in), c.want) << c.name;
}

}  // namespace
}  // namespace lv::handshake::live
