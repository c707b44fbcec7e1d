// The handshake against servers presenting certificates the openssl program made: a chain issued by
// a CA, and what servers too old to be trusted present. The outcomes that need no such files are in
// loopback_test.cc, which runs on every platform.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <csignal>
#include <string>

#include "adapter/handshake/server_test.h"
#include "adapter/handshake/shake.h"
#include "tool/certfacts/pki_test.h"

namespace lv::handshake::live {
namespace {

using namespace std::chrono_literals;
using fixture::Server;

const dial::Permission kAnywhere = [](const std::string&) -> lv::Result<void> { return {}; };

std::function<void(int)> TlsServer(const certfacts::fixture::Pki& pki, const SSL_METHOD* method,
                                   const std::function<void(SSL_CTX*)>& tune = nullptr,
                                   const std::string& leaf = "leaf") {
  auto ctx = fixture::ServerContext(method, pki.Path(leaf + "-chain.pem"), pki.Path(leaf + ".key"), 0);
  EXPECT_NE(ctx, nullptr) << "the server cannot present the certificates";
  if (tune && ctx) tune(ctx.get());
  return fixture::TLSServe(std::shared_ptr<SSL_CTX>(std::move(ctx)));
}

class ShakeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }  // as the program does at entry
};

TEST_F(ShakeTest, PresentsTheWholeChain) {
  LV_NEED_LOCALHOST_PKI(pki);
  Server server(TlsServer(*pki, TLS_server_method()));
  ASSERT_NE(server.Port(), 0);
  auto shake = Shake(kAnywhere);
  ScopedContext ctx{Context(), 10s};
  auto p = shake(ctx, "127.0.0.1", server.Port(), "localhost");
  ctx.Cancel();
  ASSERT_TRUE(p.has_value()) << p.error().Text();
  EXPECT_TRUE(p->completed);
  EXPECT_EQ(p->version, "TLS 1.3");
  EXPECT_EQ(p->protocol, "h2");
  EXPECT_EQ(p->server_name, "localhost");
  EXPECT_FALSE(p->client_certificate_requested);
  EXPECT_EQ(p->name, kNameCovered);
  ASSERT_EQ(p->chain.size(), 2u);
  auto files = certfacts::fixture::Load(*pki, {"leaf", "inter"});
  for (int i = 0; i < 2; ++i) {
    const auto& c = p->chain[static_cast<std::size_t>(i)];
    unsigned char* der = nullptr;
    int n = i2d_X509(sk_X509_value(files.get(), i), &der);
    EXPECT_EQ(c.raw, Bytes(der, der + n)) << i;
    OPENSSL_free(der);
    EXPECT_EQ(c.fingerprint_sh_a256.size(), 64u);
  }
  const auto& leaf = p->chain[0];
  EXPECT_EQ(leaf.subject, "CN=localhost");
  EXPECT_EQ(leaf.issuer, "CN=Lab Intermediate,O=Lab");
  EXPECT_EQ(leaf.dns_names, (std::vector<std::string>{"localhost", "*.lab.test"}));
  EXPECT_EQ(leaf.ip_addresses, (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_FALSE(leaf.is_ca);
  EXPECT_FALSE(leaf.self_signed);
  EXPECT_TRUE(leaf.issuer_sent);
  EXPECT_LT(leaf.not_before, leaf.not_after);
  EXPECT_EQ(leaf.not_after - leaf.not_before, std::chrono::days(1));
  EXPECT_TRUE(p->chain[1].is_ca);
}

// What old servers do that the library's default security level refuses before any certificate is
// described (SHA-1 handshake signatures from a 1024-bit RSA key under a SHA-1 signature, a 1024-bit
// DH group): still presented and described. (The lowest version stays TLS 1.2: see loopback_test.cc.)
TEST_F(ShakeTest, WeakServersAreDescribedNotRefused) {
  LV_NEED_LOCALHOST_PKI(pki);
  struct Case {
    std::string name;
    std::function<void(SSL_CTX*)> tune;
  };
  const std::vector<Case> cases{
      {"signs with SHA-1 only",
       [](SSL_CTX* c) {
         SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION);
         SSL_CTX_set1_sigalgs_list(c, "RSA+SHA1");
       }},
      {"1024-bit DH group",
       [](SSL_CTX* c) {
         SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION);
         SSL_CTX_set_cipher_list(c, "DHE-RSA-AES128-GCM-SHA256:@SECLEVEL=0");
         SSL_CTX_set_dh_auto(c, 1);  // sized to the 1024-bit key
       }},
      {"TLS 1.3", [](SSL_CTX*) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(TlsServer(*pki, TLS_server_method(), c.tune, "weak"));
    ASSERT_NE(server.Port(), 0);
    ScopedContext ctx{Context(), 10s};
    auto p = Shake(kAnywhere)(ctx, "127.0.0.1", server.Port(), "localhost");
    ctx.Cancel();
    ASSERT_TRUE(p.has_value()) << p.error().Text();
    ASSERT_EQ(p->chain.size(), 2u);
    EXPECT_EQ(p->name, kNameCovered);
  }
}

}  // namespace
}  // namespace lv::handshake::live
