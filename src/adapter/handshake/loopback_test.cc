// The handshake over this platform's own sockets, against a server on 127.0.0.1 whose certificate is
// made in memory (no openssl program needed, so this also runs where there is none).
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <memory>
#include <string>

#include "adapter/handshake/server_test.h"
#include "adapter/handshake/shake.h"

namespace lv::handshake::live {
namespace {

using namespace std::chrono_literals;
using fixture::Server;
using fixture::SocketHandle;

// A server context presenting a self-signed P-256 certificate for localhost and 127.0.0.1.
std::shared_ptr<SSL_CTX> selfSigned() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!key || !cert) return nullptr;
  X509* x = cert.get();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 60 * 60);
  X509_set_pubkey(x, key.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                             -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  if (san == nullptr) return nullptr;
  X509_add_ext(x, san, -1);
  X509_EXTENSION_free(san);
  if (X509_sign(x, key.get(), EVP_sha256()) == 0) return nullptr;
  std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (!ctx || SSL_CTX_use_certificate(ctx.get(), x) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1) {
    return nullptr;
  }
  SSL_CTX_set_alpn_select_cb(ctx.get(), fixture::selectALPN, nullptr);
  return ctx;
}

const dial::Permission kAnywhere = [](const std::string&) -> lv::Result<void> { return {}; };

TEST(Loopback, HandshakeAndFailureKinds) {
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);  // as the program does at entry
#endif
  auto ctx = selfSigned();
  ASSERT_NE(ctx, nullptr);
  struct Case {
    std::string name;
    std::function<void(SocketHandle)> serve;
    dial::Permission mayReach;
    std::chrono::milliseconds limit;
    const ErrorId* want;  // nullptr: completes
  };
  const std::vector<Case> cases{
      {"completes", fixture::TLSServe(ctx), kAnywhere, 10s, nullptr},
      {"plain HTTP on the port", fixture::PlainHTTP, kAnywhere, 10s, &ErrRejected},
      {"server never answers", fixture::Silent, kAnywhere, 300ms, &ErrTimeout},
      {"refused by rule", fixture::Silent,
       [](const std::string&) -> lv::Result<void> { return Fail("not here"); }, 10s, &ErrRefusedByRule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.serve);
    ASSERT_NE(server.Port(), 0);
    auto [attempt, cancel] = Context::WithTimeout(Context::Background(), c.limit);
    auto started = Context::Clock::now();
    auto p = Shake(c.mayReach)(attempt, "127.0.0.1", server.Port(), "localhost");
    cancel();
    EXPECT_LT(Context::Clock::now() - started, c.limit + 2s);
    if (c.want != nullptr) {
      ASSERT_FALSE(p.has_value());
      EXPECT_TRUE(p.error().Is(*c.want)) << p.error().Text();
      EXPECT_EQ(server.Accepted(), c.want == &ErrRefusedByRule ? 0 : 1);
      continue;
    }
    ASSERT_TRUE(p.has_value()) << p.error().Text();
    EXPECT_TRUE(p->Completed);
    EXPECT_EQ(p->Version, "TLS 1.3");
    EXPECT_EQ(p->Protocol, "h2");
    EXPECT_EQ(p->ServerName, "localhost");
    EXPECT_FALSE(p->ClientCertificateRequested);
    ASSERT_EQ(p->Chain.size(), 1u);
    EXPECT_EQ(p->Chain[0].Subject, "CN=localhost");
    EXPECT_TRUE(p->Chain[0].SelfSigned);
    EXPECT_EQ(p->Chain[0].IPAddresses, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(p->Name, NameCovered);
  }
}

// A port with no listener: the connection is not opened, in the TCP layer's words.
TEST(Loopback, ClosedPortIsNotOpened) {
  int port = Server([](SocketHandle) {}).Port();  // bound, then closed again
  ASSERT_NE(port, 0);
  auto [attempt, cancel] = Context::WithTimeout(Context::Background(), 10s);
  auto p = Shake(kAnywhere)(attempt, "127.0.0.1", port, "localhost");
  cancel();
  ASSERT_FALSE(p.has_value());
  const auto* unopened = p.error().As<NotOpened>();
  ASSERT_NE(unopened, nullptr) << p.error().Text();
  EXPECT_EQ(unopened->Words, "the connection was refused");
}

}  // namespace
}  // namespace lv::handshake::live
