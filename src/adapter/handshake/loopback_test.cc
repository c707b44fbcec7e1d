// The handshake over this platform's own sockets, against a server on 127.0.0.1 whose certificate is
// made in memory (no openssl program needed, so this also runs where there is none).
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter/handshake/server_test.h"
#include "adapter/handshake/shake.h"

namespace lv::handshake::live {
namespace {

using namespace std::chrono_literals;
using fixture::Server;
using fixture::SocketHandle;

// A server context of `method` presenting a self-signed P-256 certificate for localhost and
// 127.0.0.1, then tuned.
std::shared_ptr<SSL_CTX> SelfSigned(const SSL_METHOD* method = TLS_server_method(),
                                    const std::function<void(SSL_CTX*)>& tune = nullptr) {
  // A fresh P-256 key for each call, so every server has its own key.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  // On any failure the context is null, and TlsServer's expectation reports it.
  if (!key || !cert) return nullptr;
  X509* x = cert.get();
  // Version value 2 means X.509 v3, which the subjectAltName extension needs.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  // Valid from now for one day: 24 * 60 * 60 seconds.
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 60 * 60);
  X509_set_pubkey(x, key.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                             -1, -1, 0);
  // The issuer is set to the subject, and the signature at the end uses the certificate's own key,
  // so the result is self-signed.
  X509_set_issuer_name(x, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  // Both issuer and subject are the certificate itself, the context the extension is built in.
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  // The DNS and IP entries are what the "completes" case expects: kNameCovered for localhost and
  // ip_addresses holding 127.0.0.1.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  if (san == nullptr) return nullptr;
  X509_add_ext(x, san, -1);
  X509_EXTENSION_free(san);
  if (X509_sign(x, key.get(), EVP_sha256()) == 0) return nullptr;
  std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(method), SSL_CTX_free);
  if (!ctx || SSL_CTX_use_certificate(ctx.get(), x) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1) {
    return nullptr;
  }
  // The completing cases expect "h2" to be the negotiated protocol.
  SSL_CTX_set_alpn_select_cb(ctx.get(), fixture::SelectAlpn, nullptr);
  // The tune step runs last, so it can override anything set above, such as the highest version or
  // the verify mode.
  if (tune) tune(ctx.get());
  return ctx;
}

// A null context is still handed to TLSServe, after the failed expectation has been recorded.
std::function<void(SocketHandle)> TlsServer(const SSL_METHOD* method = TLS_server_method(),
                                            const std::function<void(SSL_CTX*)>& tune = nullptr) {
  auto ctx = SelfSigned(method, tune);
  EXPECT_NE(ctx, nullptr) << "the server cannot present a certificate";
  return fixture::TLSServe(std::move(ctx));
}

void AskForCertificate(SSL_CTX* ctx, int mode) {
  // The callback accepts whatever the client presents; only the mode decides whether a missing
  // certificate fails the handshake.
  SSL_CTX_set_verify(ctx, mode, [](int, X509_STORE_CTX*) { return 1; });
}

void IgnoreSigpipe() {
#if defined(SIGPIPE)
  // Without this, writing to a socket the peer has closed raises SIGPIPE, which ends the process
  // by default on POSIX.
  std::signal(SIGPIPE, SIG_IGN);  // as the program does at entry
#endif
}

// A permission that allows every address.
const dial::Permission kAnywhere = [](const std::string&) -> lv::Result<void> { return {}; };

TEST(Loopback, HandshakeAndFailureKinds) {
  IgnoreSigpipe();
  struct Case {
    std::string name;
    std::function<void(SocketHandle)> serve;
    dial::Permission may_reach;
    std::chrono::milliseconds limit;
    const ErrorId* want;  // nullptr and no words: completes
    std::string words;    // of an EndedHere
    bool requested = false;
  };
  // Capped at TLS 1.2, a server that requires a certificate refuses within the handshake call,
  // after our side has read its certificates, so the result is kErrRejected.
  auto tls12 = [](SSL_CTX* c) { SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION); };
  auto require_certificate = [](SSL_CTX* c) {
    AskForCertificate(c, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
  };
  // A fixed-version server answers the client hello with its own old hello instead of an alert.
  auto lowest = [](SSL_CTX* c) { SSL_CTX_set_security_level(c, 0); };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // Security level 0 lets a server fixed at an old version run; the client refuses that version
  // itself, giving EndedHere with "unsupported protocol".
  auto tls10 = TlsServer(TLSv1_server_method(), lowest);
  auto tls11 = TlsServer(TLSv1_1_server_method(), lowest);
#pragma GCC diagnostic pop
  // A permission that fails for every address; the expected kErrRefusedByRule comes with no
  // accepted connection.
  const auto refuse = [](const std::string&) -> lv::Result<void> { return Fail("not here"); };
  // clang-format off
  const std::vector<Case> cases{
      {"completes", TlsServer(), kAnywhere, 10s, nullptr, ""},
      {"client certificate asked for, not required", TlsServer(TLS_server_method(), [](SSL_CTX* c) { AskForCertificate(c, SSL_VERIFY_PEER); }), kAnywhere, 10s, nullptr, "", true},
      {"client certificate required after the server's certificates", TlsServer(TLS_server_method(), [&](SSL_CTX* c) { tls12(c); require_certificate(c); }), kAnywhere, 10s, &kErrRejected, ""},
      // At TLS 1.3 the refusal comes after our handshake call has returned.
      {"client certificate required, at TLS 1.3", TlsServer(TLS_server_method(), require_certificate), kAnywhere, 10s, &kErrRejected, ""},
      {"plain HTTP on the port", fixture::PlainHTTP, kAnywhere, 10s, &kErrRejected, ""},
      {"server speaks TLS 1.0 only", tls10, kAnywhere, 10s, nullptr, "unsupported protocol"},
      {"server speaks TLS 1.1 only", tls11, kAnywhere, 10s, nullptr, "unsupported protocol"},
      {"server never answers", fixture::Silent, kAnywhere, 300ms, &kErrTimeout, ""},
      {"refused by rule", fixture::Silent, refuse, 10s, &kErrRefusedByRule, ""},
      {"no permission test at all", fixture::Silent, nullptr, 10s, &kErrRefusedByRule, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.serve);
    ASSERT_NE(server.Port(), 0);
    // The case's limit becomes the attempt's deadline; the silent server needs only 300 ms to
    // reach the timeout.
    ScopedContext attempt{Context(), c.limit};
    auto started = Context::Clock::now();
    auto p = Shake(c.may_reach)(attempt, "127.0.0.1", server.Port(), "localhost");
    attempt.Cancel();
    // The attempt must finish within its limit plus a 2 s margin, so a timeout is not overshot.
    EXPECT_LT(Context::Clock::now() - started, c.limit + 2s);
    if (c.want != nullptr || !c.words.empty()) {
      ASSERT_FALSE(p.has_value());
      if (c.want != nullptr) {
        EXPECT_TRUE(p.error().Is(*c.want)) << p.error().Text();
      }
      if (!c.words.empty()) {
        const auto* ended = p.error().As<EndedHere>();
        ASSERT_NE(ended, nullptr) << p.error().Text();
        EXPECT_EQ(ended->words, c.words);
      }
      // Refused cases never connect; every other failing case makes exactly one connection.
      EXPECT_EQ(server.Accepted(), c.want == &kErrRefusedByRule ? 0 : 1);
      continue;
    }
    ASSERT_TRUE(p.has_value()) << p.error().Text();
    EXPECT_TRUE(p->completed);
    // The default server method reaches TLS 1.3 with this client.
    EXPECT_EQ(p->version, "TLS 1.3");
    EXPECT_EQ(p->protocol, "h2");
    EXPECT_EQ(p->server_name, "localhost");
    // True only in the case whose server asks for, but does not require, a client certificate.
    EXPECT_EQ(p->client_certificate_requested, c.requested);
    ASSERT_EQ(p->chain.size(), 1u);
    EXPECT_EQ(p->chain[0].subject, "CN=localhost");
    EXPECT_TRUE(p->chain[0].self_signed);
    // The address entry of the subjectAltName is reported as text.
    EXPECT_EQ(p->chain[0].ip_addresses, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(p->name, kNameCovered);
  }
}

// A name written with the root's trailing dot is sent and checked without it.
TEST(Loopback, TrailingDotLeavesSNIAndNameCheck) {
  IgnoreSigpipe();
  // The shared string outlives the server because the lambda holds a copy of the pointer; the
  // callback receives it as a raw argument.
  auto sent = std::make_shared<std::string>();
  auto record_sni = [sent](SSL_CTX* c) {
    SSL_CTX_set_tlsext_servername_arg(c, sent.get());
    SSL_CTX_set_tlsext_servername_callback(
        c, +[](SSL* ssl, int*, void* arg) {
          const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
          *static_cast<std::string*>(arg) = name ? name : "";
          return SSL_TLSEXT_ERR_OK;
        });
  };
  Server server(TlsServer(TLS_server_method(), record_sni));
  ASSERT_NE(server.Port(), 0);
  ScopedContext attempt{Context(), 10s};
  auto p = Shake(kAnywhere)(attempt, "127.0.0.1", server.Port(), "localhost.");
  attempt.Cancel();
  ASSERT_TRUE(p.has_value()) << p.error().Text();
  // The server received the name without its trailing dot.
  EXPECT_EQ(*sent, "localhost");
  EXPECT_EQ(p->server_name, "localhost");
  EXPECT_EQ(p->name, kNameCovered);
}

// A port with no listener: the connection is not opened, in the TCP layer's words.
TEST(Loopback, ClosedPortIsNotOpened) {
  // The temporary Server is destroyed at the end of this statement, so its port is closed before
  // the dial and the connection is refused.
  int port = Server([](SocketHandle) {}).Port();  // bound, then closed again
  ASSERT_NE(port, 0);
  ScopedContext attempt{Context(), 10s};
  auto p = Shake(kAnywhere)(attempt, "127.0.0.1", port, "localhost");
  attempt.Cancel();
  ASSERT_FALSE(p.has_value());
  const auto* unopened = p.error().As<NotOpened>();
  ASSERT_NE(unopened, nullptr) << p.error().Text();
  // The words come from the TCP layer's description of a refused connection.
  EXPECT_EQ(unopened->words, "the connection was refused");
}

}  // namespace
}  // namespace lv::handshake::live
