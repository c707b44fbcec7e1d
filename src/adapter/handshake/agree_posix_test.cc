// The negotiated version, suite and protocol agree with what the openssl command reports against the
// same server.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "adapter/handshake/server_test.h"
#include "adapter/handshake/shake.h"
#include "tool/certfacts/pki_test.h"

namespace lv::handshake::live {
namespace {

using namespace std::chrono_literals;

// A `suite` of 0 means the cipher name was not found in openssl's table.
struct Seen {
  std::string version, suite_name, alpn;
  unsigned suite = 0;
};

// Returns the first capture group of the first match, or "" when nothing matches.
std::string Field(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "";
}

// What s_client says of one handshake, its suite looked up in the openssl command's own table.
Seen SClient(int port) {
  // SNI is localhost and ALPN offers h2 and http/1.1. Empty stdin ends the session after the
  // handshake, `timeout` bounds it, and the port is passed as $1.
  auto out =
      certfacts::fixture::Shell(
          "timeout 10 openssl s_client -connect 127.0.0.1:\"$1\" -servername localhost -alpn h2,http/1.1 </dev/null 2>/dev/null",
          {std::to_string(port)})
          .out;
  Seen s;
  s.version = Field(out, R"(New, (TLSv1\.\d), Cipher is )");
  // Turns "TLSv" into "TLS ", so "TLSv1.2" becomes "TLS 1.2".
  s.version.replace(0, 4, "TLS ");  // the command's "TLSv1.3" is "TLS 1.3"
  auto open_ssl_name = Field(out, R"(Cipher is (\S+))");
  s.alpn = Field(out, R"(ALPN protocol: (\S+))");
  auto table = certfacts::fixture::Shell("openssl ciphers -V -stdname ALL", {}).out;
  std::smatch m;
  // Rows look like "0x13,0x02 - <standard name> - <openssl name> ...". The two bytes are joined as
  // hex, so "13"+"02" gives 0x1302.
  std::regex row("0x([0-9A-F]{2}),0x([0-9A-F]{2}) - (\\S+) +- " + open_ssl_name + " ");
  if (std::regex_search(table, m, row)) {
    s.suite = static_cast<unsigned>(std::stoul(m[1].str() + m[2].str(), nullptr, 16));
    s.suite_name = m[3];
  }
  return s;
}

TEST(Agree, WithTheOpenSSLCommand) {
  LV_NEED_LOCALHOST_PKI(pki);
  // A write to a closed peer then returns an error instead of ending the test process.
  std::signal(SIGPIPE, SIG_IGN);
  // Once with the server capped at TLS 1.3 and once at TLS 1.2.
  for (int most : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    SCOPED_TRACE(most);
    auto ctx =
        fixture::ServerContext(TLS_server_method(), pki->Path("leaf-chain.pem"), pki->Path("leaf.key"));
    ASSERT_NE(ctx, nullptr);
    SSL_CTX_set_max_proto_version(ctx.get(), most);
    fixture::Server server(fixture::TLSServe(std::shared_ptr<SSL_CTX>(std::move(ctx))));
    ASSERT_NE(server.Port(), 0);

    ScopedContext limit{Context(), 10s};
    // The callback returns success for any argument, so the handshake's result does not depend on
    // it.
    auto ours = Shake([](const std::string&) -> lv::Result<void> { return {}; })(limit, "127.0.0.1",
                                                                                 server.Port(), "localhost");
    limit.Cancel();
    ASSERT_TRUE(ours.has_value()) << ours.error().Text();
    Seen theirs = SClient(server.Port());
    // A zero suite means s_client's cipher was missing from the table, which would make the
    // comparisons meaningless.
    ASSERT_NE(theirs.suite, 0u) << "the openssl command gave no suite";
    EXPECT_EQ(ours->version, theirs.version);
    EXPECT_EQ(ours->cipher_suite, theirs.suite);
    EXPECT_EQ(ours->cipher_suite_name, theirs.suite_name);
    EXPECT_EQ(ours->protocol, theirs.alpn);
  }
}

}  // namespace
}  // namespace lv::handshake::live
