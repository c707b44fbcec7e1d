#include "core/redact/findings.h"

#include <gtest/gtest.h>

#include <functional>

namespace lv::redact {
namespace {

using report::Finding;
using Field = std::function<std::string(const Finding&)>;

// What every masked text field holds before masking: the target host and a credential.
constexpr std::string_view kHostAndSecret = "https://u:pw@example.org/?token=abc";
constexpr std::string_view kEndpoint = "example.org:8443";

struct Case {
  std::string name;
  Finding finding;
  std::vector<Field> masked;  // must come out without the host or a credential
  std::vector<Field> kept;    // must come out as they went in
};

Finding Of(const report::FindingKind& kind) {
  Finding f;
  f.kind = kind;
  f.summary = std::string(kHostAndSecret);
  return f;
}

std::vector<Case> Cases() {
  const std::string t(kHostAndSecret), ep(kEndpoint);
  std::vector<Case> out;

  auto tls = Of(report::kKindTlsHandshake);
  tls.tls_handshake = report::TLSHandshake{.address = "192.0.2.1", .server_name = "example.org"};
  tls.tls_handshake->chain = std::vector<report::Certificate>{
      {.subject = "CN=example.org", .issuer = t, .dns_names = {t, "*.example.org"}}};
  out.push_back({"tls_handshake",
                 tls,
                 {[](const Finding& f) { return f.tls_handshake->server_name; },
                  [](const Finding& f) { return (*f.tls_handshake->chain)[0].subject; },
                  [](const Finding& f) { return (*f.tls_handshake->chain)[0].issuer; },
                  [](const Finding& f) { return (*f.tls_handshake->chain)[0].dns_names[0]; },
                  [](const Finding& f) { return (*f.tls_handshake->chain)[0].dns_names[1]; }},
                 {[](const Finding& f) { return f.tls_handshake->address; }}});

  auto store = Of(report::kKindTrustStore);
  store.trust_store = report::TrustStore{
      .runtime = "curl", .instance = t, .store_path = t, .not_assessed = t, .refusal_detail = t};
  store.trust_store->fix = report::Fix{.command = "curl --cacert <CERT> https://u:pw@example.org/",
                                       .placeholders = std::vector<std::string>{"<CERT>"},
                                       .caveat = "example.org"};
  out.push_back({"trust_store",
                 store,
                 {[](const Finding& f) { return f.trust_store->instance; },
                  [](const Finding& f) { return f.trust_store->store_path; },
                  [](const Finding& f) { return f.trust_store->not_assessed; },
                  [](const Finding& f) { return f.trust_store->refusal_detail; },
                  [](const Finding& f) { return f.trust_store->fix->command; }},
                 {[](const Finding& f) { return f.trust_store->runtime; },
                  [](const Finding& f) { return f.trust_store->fix->caveat; }}});

  auto proxy = Of(report::kKindProxyStack);
  proxy.proxy_stack = report::ProxyStack{.stack = "environment",
                                         .detail = t,
                                         .servers = std::vector<report::ProxyServer>{{.address = ep}},
                                         .selected = report::ProxyServer{.address = ep},
                                         .bypass = "example.org",
                                         .pacurl = t,
                                         .caveats = {t}};
  out.push_back({"proxy_stack",
                 proxy,
                 {[](const Finding& f) { return f.proxy_stack->detail; },
                  [](const Finding& f) { return f.proxy_stack->pacurl; },
                  [](const Finding& f) { return (*f.proxy_stack->servers)[0].address; },
                  [](const Finding& f) { return f.proxy_stack->selected->address; },
                  [](const Finding& f) { return f.proxy_stack->bypass; }},
                 {[](const Finding& f) { return f.proxy_stack->caveats[0]; }}});

  auto pac = Of(report::kKindPacScript);
  pac.pac_script =
      report::PACScript{.url = t,
                        .detail = t,
                        .answer = "PROXY example.org:8443",
                        .directives = std::vector<report::PACDirective>{{.kind = "PROXY", .endpoint = ep}},
                        .selected = report::PACDirective{.kind = "PROXY", .endpoint = ep},
                        .asked = std::vector<std::string>{ep},
                        .caveats = {t}};
  out.push_back({"pac_script",
                 pac,
                 {[](const Finding& f) { return f.pac_script->url; },
                  [](const Finding& f) { return f.pac_script->detail; },
                  [](const Finding& f) { return f.pac_script->answer; },
                  [](const Finding& f) { return (*f.pac_script->directives)[0].endpoint; },
                  [](const Finding& f) { return f.pac_script->selected->endpoint; },
                  [](const Finding& f) { return (*f.pac_script->asked)[0]; }},
                 {[](const Finding& f) { return f.pac_script->caveats[0]; }}});

  auto challenge = Of(report::kKindProxyChallenge);
  challenge.proxy_challenge = report::ProxyChallenge{.endpoint = ep,
                                                     .detail = t,
                                                     .query = "CONNECT example.org:443",
                                                     .schemes = {{"Basic", "example.org realm"}}};
  out.push_back({"proxy_challenge",
                 challenge,
                 {[](const Finding& f) { return f.proxy_challenge->endpoint; },
                  [](const Finding& f) { return f.proxy_challenge->detail; },
                  [](const Finding& f) { return f.proxy_challenge->schemes[0].realm; }},
                 {[](const Finding& f) { return f.proxy_challenge->query; }}});

  auto names = Of(report::kKindNameResolution);
  names.name_resolution =
      report::NameResolution{.name = "example.org", .resolver = "10.0.0.53", .addresses = {"192.0.2.1"}};
  out.push_back({"name_resolution",
                 names,
                 {[](const Finding& f) { return f.name_resolution->name; },
                  [](const Finding& f) { return f.name_resolution->resolver; }},
                 {[](const Finding& f) { return f.name_resolution->addresses[0]; }}});

  auto authority = Of(report::kKindSigningAuthority);
  authority.signing_authority = report::SigningAuthority{
      .issuer = t, .trusting_stores = std::vector<std::string>{t}, .caveat = "example.org"};
  out.push_back({"signing_authority",
                 authority,
                 {[](const Finding& f) { return f.signing_authority->issuer; },
                  [](const Finding& f) { return (*f.signing_authority->trusting_stores)[0]; }},
                 {[](const Finding& f) { return f.signing_authority->caveat; }}});

  auto tcp = Of(report::kKindTcpConnect);
  tcp.tcp_connect = report::TCPConnect{.address = "192.0.2.1", .port = 443};
  out.push_back({"tcp_connect", tcp, {}, {[](const Finding& f) { return f.tcp_connect->address; }}});
  return out;
}

bool Hides(std::string_view s) {
  return s.find("example.org") == std::string_view::npos && s.find("pw") == std::string_view::npos &&
         s.find("abc") == std::string_view::npos && s.find("10.0.0.53") == std::string_view::npos;
}

TEST(MaskFinding, MasksTheFieldsOfItsKindAndKeepsTheRest) {
  for (const auto& c : Cases()) {
    auto r = New(Mode::kNames, {{"host", "example.org", {}}, {"resolver", "10.0.0.53", {}}});
    auto got = MaskFinding(r, c.finding);
    EXPECT_TRUE(Hides(got.summary)) << c.name << ": " << got.summary;
    for (std::size_t i = 0; i < c.masked.size(); ++i) {
      EXPECT_TRUE(Hides(c.masked[i](got))) << c.name << " masked field " << i << ": " << c.masked[i](got);
    }
    for (std::size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(c.kept[i](got), c.kept[i](c.finding)) << c.name << " kept field " << i;
  }
}

TEST(MaskFinding, PlaceholdersAndPseudonymsLineUpAcrossFields) {
  auto r = New(Mode::kNames, {{"host", "example.org", {}}});
  auto proxy = Cases()[2].finding;
  auto got = MaskFinding(r, proxy);
  EXPECT_EQ((*got.proxy_stack->servers)[0].address, "[host-1]:8443");
  EXPECT_EQ(got.proxy_stack->bypass, "[redacted]");
  auto store = MaskFinding(r, Cases()[1].finding);
  EXPECT_EQ(store.trust_store->fix->command, "curl --cacert <CERT> https://[redacted]@[host-1]/");
}

TEST(MaskFinding, WithoutNameMaskingOnlyCredentialsGo) {
  Redaction r;
  auto pac = MaskFinding(r, Cases()[3].finding);
  EXPECT_EQ(pac.pac_script->url, "https://[redacted]@example.org/?token=[redacted]");
  EXPECT_EQ(pac.pac_script->answer, "PROXY example.org:8443");
  EXPECT_EQ((*pac.pac_script->asked)[0], "example.org:8443");
}

// Credentials in the PAC answer, the bypass list and a realm go whatever the mode; without name
// masking the rest of each stays readable.
TEST(MaskFinding, CredentialsInListsGoWithoutNameMasking) {
  Redaction r;
  auto pac = Of(report::kKindPacScript);
  pac.pac_script =
      report::PACScript{.answer = "PROXY user:secret@proxy.test:3128; PROXY u:ab/cd@b.test:80; DIRECT"};
  EXPECT_EQ(MaskFinding(r, pac).pac_script->answer,
            "PROXY [redacted]@proxy.test:3128; PROXY [redacted]@b.test:80; DIRECT");
  auto stack = Of(report::kKindProxyStack);
  stack.proxy_stack = report::ProxyStack{.bypass = "http://user:pw@x.test,internal.test, u:p@y.test;.corp"};
  EXPECT_EQ(MaskFinding(r, stack).proxy_stack->bypass,
            "http://[redacted]@x.test,internal.test, [redacted]@y.test;.corp");
  auto challenge = Of(report::kKindProxyChallenge);
  challenge.proxy_challenge = report::ProxyChallenge{.schemes = {{.realm = "token=abc"}}};
  EXPECT_EQ(MaskFinding(r, challenge).proxy_challenge->schemes[0].realm, "token=[redacted]");
}

// With name masking a PAC file's address loses its path and fragment as the target does.
TEST(MaskFinding, PacAddressesLosePathAndFragmentWithNames) {
  auto pac = Of(report::kKindPacScript);
  pac.pac_script = report::PACScript{.url = "http://wpad.test/QPATH/x.pac?a=QQUERY#QFRAG"};
  auto stack = Of(report::kKindProxyStack);
  stack.proxy_stack = report::ProxyStack{.pacurl = "http://wpad.test/QPATH/x.pac#QFRAG"};
  pac.summary = stack.summary = "";  // the wpad host is the first one named
  auto names = New(Mode::kNames, {});
  EXPECT_EQ(MaskFinding(names, pac).pac_script->url, "http://[host-1]/[redacted]?a=[redacted]");
  EXPECT_EQ(MaskFinding(names, stack).proxy_stack->pacurl, "http://[host-1]/[redacted]");
  Redaction credentials;
  EXPECT_EQ(MaskFinding(credentials, stack).proxy_stack->pacurl, "http://wpad.test/QPATH/x.pac#QFRAG");
}

TEST(MaskFinding, EnvironmentVariable) {
  struct Case {
    std::string name, value;
    bool set;
    std::string want;
    bool carried;
  };
  const Case cases[] = {
      {"PIP_PASSWORD", "hunter2", true, "[redacted]", true},
      {"HTTPS_PROXY", "http://u:pw@proxy:3128", true, "http://[redacted]@proxy:3128", true},
      {"NO_PROXY", "localhost", true, "localhost", false},
      {"PIP_PASSWORD", "", false, "", false},
  };
  for (const auto& c : cases) {
    Redaction r;
    auto f = Of(report::kKindEnvironmentVariable);
    f.environment_variable = report::EnvironmentVariable{.name = c.name, .value = c.value, .set = c.set};
    auto got = MaskFinding(r, f);
    EXPECT_EQ(got.environment_variable->value, c.want) << c.name;
    EXPECT_EQ(got.environment_variable->carried_credentials, c.carried) << c.name;
  }
}

TEST(MaskFinding, StoreListsAreAlwaysPresentAfterwards) {
  Redaction r;
  auto f = Of(report::kKindSigningAuthority);
  f.signing_authority = report::SigningAuthority{.issuer = "CN=Corp CA"};
  auto got = MaskFinding(r, f);
  ASSERT_TRUE(got.signing_authority->trusting_stores.has_value());
  ASSERT_TRUE(got.signing_authority->refusing_stores.has_value());
  EXPECT_TRUE(got.signing_authority->trusting_stores->empty());
  // Other absent lists stay absent.
  auto tls = Of(report::kKindTlsHandshake);
  tls.tls_handshake = report::TLSHandshake{.server_name = "example.org"};
  EXPECT_FALSE(MaskFinding(r, tls).tls_handshake->chain.has_value());
}

}  // namespace
}  // namespace lv::redact
