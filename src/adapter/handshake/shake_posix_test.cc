#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <csignal>
#include <string>

#include "adapter/handshake/pki_test.h"
#include "adapter/handshake/server_test.h"
#include "adapter/handshake/shake.h"

namespace lv::handshake::live {
namespace {

using namespace std::chrono_literals;
using fixture::PlainHTTP;
using fixture::Server;
using fixture::Silent;

const dial::Permission kAnywhere = [](const std::string&) -> lv::Result<void> { return {}; };

std::function<void(int)> tlsServer(const fixture::Pki& pki, const SSL_METHOD* method,
                                   const std::function<void(SSL_CTX*)>& tune = nullptr,
                                   const std::string& leaf = "leaf") {
  auto ctx = fixture::ServerContext(method, pki.Path(leaf + "-chain.pem"), pki.Path(leaf + ".key"), 0);
  EXPECT_NE(ctx, nullptr) << "the server cannot present the certificates";
  if (tune && ctx) tune(ctx.get());
  return fixture::TLSServe(std::shared_ptr<SSL_CTX>(std::move(ctx)));
}

void askForCertificate(SSL_CTX* ctx, int mode) {
  SSL_CTX_set_verify(ctx, mode, [](int, X509_STORE_CTX*) { return 1; });
}

class ShakeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }  // as the program does at entry
};

TEST_F(ShakeTest, PresentsTheWholeChain) {
  LV_NEED_LOCALHOST_PKI(pki);
  Server server(tlsServer(*pki, TLS_server_method()));
  ASSERT_NE(server.Port(), 0);
  auto shake = Shake(kAnywhere);
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 10s);
  auto p = shake(ctx, "127.0.0.1", server.Port(), "localhost");
  cancel();
  ASSERT_TRUE(p.has_value()) << p.error().Text();
  EXPECT_TRUE(p->Completed);
  EXPECT_EQ(p->Version, "TLS 1.3");
  EXPECT_EQ(p->Protocol, "h2");
  EXPECT_EQ(p->ServerName, "localhost");
  EXPECT_FALSE(p->ClientCertificateRequested);
  EXPECT_EQ(p->Name, NameCovered);
  ASSERT_EQ(p->Chain.size(), 2u);
  auto files = fixture::Load(*pki, {"leaf", "inter"});
  for (int i = 0; i < 2; ++i) {
    const auto& c = p->Chain[static_cast<std::size_t>(i)];
    unsigned char* der = nullptr;
    int n = i2d_X509(sk_X509_value(files.get(), i), &der);
    EXPECT_EQ(c.Raw, Bytes(der, der + n)) << i;
    OPENSSL_free(der);
    EXPECT_EQ(c.FingerprintSHA256.size(), 64u);
  }
  const auto& leaf = p->Chain[0];
  EXPECT_EQ(leaf.Subject, "CN=localhost");
  EXPECT_EQ(leaf.Issuer, "CN=Lab Intermediate,O=Lab");
  EXPECT_EQ(leaf.DNSNames, (std::vector<std::string>{"localhost", "*.lab.test"}));
  EXPECT_EQ(leaf.IPAddresses, (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_FALSE(leaf.IsCA);
  EXPECT_FALSE(leaf.SelfSigned);
  EXPECT_TRUE(leaf.IssuerSent);
  EXPECT_LT(leaf.NotBefore, leaf.NotAfter);
  EXPECT_EQ(leaf.NotAfter - leaf.NotBefore, std::chrono::days(1));
  EXPECT_TRUE(p->Chain[1].IsCA);
}

TEST_F(ShakeTest, FailureKinds) {
  LV_NEED_LOCALHOST_PKI(pki);
  struct Case {
    std::string name;
    std::function<void(int)> serve;
    dial::Permission mayReach;
    std::chrono::milliseconds limit;
    const ErrorId* want;  // nullptr: completes
    std::string words;    // of an EndedHere or NotOpened
    bool requested;
  };
  auto tls12 = [](SSL_CTX* c) { SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION); };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // A fixed-version server answers the client hello with a TLS 1.0 hello instead of an alert.
  auto tls10 = tlsServer(*pki, TLSv1_server_method(), [](SSL_CTX* c) { SSL_CTX_set_security_level(c, 0); });
#pragma GCC diagnostic pop
  const std::vector<Case> cases{
      {"client certificate asked for, not required",
       tlsServer(*pki, TLS_server_method(), [](SSL_CTX* c) { askForCertificate(c, SSL_VERIFY_PEER); }),
       kAnywhere, 10s, nullptr, "", true},
      {"client certificate required after the server's certificates",
       tlsServer(*pki, TLS_server_method(),
                 [&](SSL_CTX* c) {
                   tls12(c);
                   askForCertificate(c, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
                 }),
       kAnywhere, 10s, &ErrRejected, "", false},
      // At TLS 1.3 the refusal comes after our handshake call has returned.
      {"client certificate required, at TLS 1.3",
       tlsServer(
           *pki, TLS_server_method(),
           [&](SSL_CTX* c) { askForCertificate(c, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT); }),
       kAnywhere, 10s, &ErrRejected, "", false},
      {"plain HTTP on the port", PlainHTTP, kAnywhere, 10s, &ErrRejected, "", false},
      {"server speaks TLS 1.0 only", tls10, kAnywhere, 10s, nullptr, "unsupported protocol", false},
      {"server never answers", Silent, kAnywhere, 300ms, &ErrTimeout, "", false},
      {"refused by rule", Silent, [](const std::string&) -> lv::Result<void> { return Fail("not here"); },
       10s, &ErrRefusedByRule, "", false},
      {"no permission test at all", Silent, nullptr, 10s, &ErrRefusedByRule, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.serve);
    ASSERT_NE(server.Port(), 0);
    auto [ctx, cancel] = Context::WithTimeout(Context::Background(), c.limit);
    auto started = Context::Clock::now();
    auto p = Shake(c.mayReach)(ctx, "127.0.0.1", server.Port(), "localhost");
    cancel();
    EXPECT_LT(Context::Clock::now() - started, c.limit + 2s);
    if (c.want == nullptr && c.words.empty()) {
      ASSERT_TRUE(p.has_value()) << p.error().Text();
      EXPECT_EQ(p->ClientCertificateRequested, c.requested);
      continue;
    }
    ASSERT_FALSE(p.has_value());
    if (c.want) {
      EXPECT_TRUE(p.error().Is(*c.want)) << p.error().Text();
    }
    if (!c.words.empty()) {
      const auto* ended = p.error().As<EndedHere>();
      ASSERT_NE(ended, nullptr) << p.error().Text();
      EXPECT_EQ(ended->Words, c.words);
    }
    if (c.want == &ErrRefusedByRule) {
      EXPECT_EQ(server.Accepted(), 0);
    }
  }
}

// What old servers do that the library's default security level refuses before any certificate is
// described (SHA-1 handshake signatures from a 1024-bit RSA key under a SHA-1 signature, a 1024-bit
// DH group): still presented and described. The lowest version stays TLS 1.2.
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
    Server server(tlsServer(*pki, TLS_server_method(), c.tune, "weak"));
    ASSERT_NE(server.Port(), 0);
    auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 10s);
    auto p = Shake(kAnywhere)(ctx, "127.0.0.1", server.Port(), "localhost");
    cancel();
    ASSERT_TRUE(p.has_value()) << p.error().Text();
    ASSERT_EQ(p->Chain.size(), 2u);
    EXPECT_EQ(p->Name, NameCovered);
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Server old(tlsServer(*pki, TLSv1_1_server_method()));
#pragma GCC diagnostic pop
  auto p = Shake(kAnywhere)(Context::Background(), "127.0.0.1", old.Port(), "localhost");
  ASSERT_FALSE(p.has_value());
  EXPECT_NE(p.error().As<EndedHere>(), nullptr) << p.error().Text();
}

// A name written with the root's trailing dot is sent and checked without it.
TEST_F(ShakeTest, TrailingDotLeavesSNIAndNameCheck) {
  LV_NEED_LOCALHOST_PKI(pki);
  auto sent = std::make_shared<std::string>();
  auto recordSNI = [sent](SSL_CTX* c) {
    SSL_CTX_set_tlsext_servername_arg(c, sent.get());
    SSL_CTX_set_tlsext_servername_callback(
        c, +[](SSL* ssl, int*, void* arg) {
          const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
          *static_cast<std::string*>(arg) = name ? name : "";
          return SSL_TLSEXT_ERR_OK;
        });
  };
  Server server(tlsServer(*pki, TLS_server_method(), recordSNI));
  ASSERT_NE(server.Port(), 0);
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 10s);
  auto p = Shake(kAnywhere)(ctx, "127.0.0.1", server.Port(), "localhost.");
  cancel();
  ASSERT_TRUE(p.has_value()) << p.error().Text();
  EXPECT_EQ(*sent, "localhost");
  EXPECT_EQ(p->ServerName, "localhost");
  EXPECT_EQ(p->Name, NameCovered);
}

TEST_F(ShakeTest, SecondConnectionThatDoesNotOpen) {
  int port = 0;
  {
    port = Server([](int) {}).Port();
  }  // nothing listens there any more
  auto p = Shake(kAnywhere)(Context::Background(), "127.0.0.1", port, "localhost");
  ASSERT_FALSE(p.has_value());
  const auto* unopened = p.error().As<NotOpened>();
  ASSERT_NE(unopened, nullptr) << p.error().Text();
  EXPECT_EQ(unopened->Words, "the connection was refused");
}

}  // namespace
}  // namespace lv::handshake::live
