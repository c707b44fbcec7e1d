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

Finding of(const report::FindingKind& kind) {
  Finding f;
  f.Kind = kind;
  f.Summary = std::string(kHostAndSecret);
  return f;
}

std::vector<Case> cases() {
  const std::string t(kHostAndSecret), ep(kEndpoint);
  std::vector<Case> out;

  auto tls = of(report::KindTLSHandshake);
  tls.TLSHandshake = report::TLSHandshake{.Address = "192.0.2.1", .ServerName = "example.org"};
  tls.TLSHandshake->Chain = std::vector<report::Certificate>{
      {.Subject = "CN=example.org", .Issuer = t, .DNSNames = {t, "*.example.org"}}};
  out.push_back({"tls_handshake",
                 tls,
                 {[](const Finding& f) { return f.TLSHandshake->ServerName; },
                  [](const Finding& f) { return (*f.TLSHandshake->Chain)[0].Subject; },
                  [](const Finding& f) { return (*f.TLSHandshake->Chain)[0].Issuer; },
                  [](const Finding& f) { return (*f.TLSHandshake->Chain)[0].DNSNames[0]; },
                  [](const Finding& f) { return (*f.TLSHandshake->Chain)[0].DNSNames[1]; }},
                 {[](const Finding& f) { return f.TLSHandshake->Address; }}});

  auto store = of(report::KindTrustStore);
  store.TrustStore = report::TrustStore{
      .Runtime = "curl", .Instance = t, .StorePath = t, .NotAssessed = t, .RefusalDetail = t};
  store.TrustStore->Fix = report::Fix{.Command = "curl --cacert <CERT> https://u:pw@example.org/",
                                      .Placeholders = std::vector<std::string>{"<CERT>"},
                                      .Caveat = "example.org"};
  out.push_back({"trust_store",
                 store,
                 {[](const Finding& f) { return f.TrustStore->Instance; },
                  [](const Finding& f) { return f.TrustStore->StorePath; },
                  [](const Finding& f) { return f.TrustStore->NotAssessed; },
                  [](const Finding& f) { return f.TrustStore->RefusalDetail; },
                  [](const Finding& f) { return f.TrustStore->Fix->Command; }},
                 {[](const Finding& f) { return f.TrustStore->Runtime; },
                  [](const Finding& f) { return f.TrustStore->Fix->Caveat; }}});

  auto proxy = of(report::KindProxyStack);
  proxy.ProxyStack = report::ProxyStack{.Stack = "environment",
                                        .Detail = t,
                                        .Servers = std::vector<report::ProxyServer>{{.Address = ep}},
                                        .Selected = report::ProxyServer{.Address = ep},
                                        .Bypass = "example.org",
                                        .PACURL = t,
                                        .Caveats = {t}};
  out.push_back({"proxy_stack",
                 proxy,
                 {[](const Finding& f) { return f.ProxyStack->Detail; },
                  [](const Finding& f) { return f.ProxyStack->PACURL; },
                  [](const Finding& f) { return (*f.ProxyStack->Servers)[0].Address; },
                  [](const Finding& f) { return f.ProxyStack->Selected->Address; },
                  [](const Finding& f) { return f.ProxyStack->Bypass; }},
                 {[](const Finding& f) { return f.ProxyStack->Caveats[0]; }}});

  auto pac = of(report::KindPACScript);
  pac.PACScript =
      report::PACScript{.URL = t,
                        .Detail = t,
                        .Answer = "PROXY example.org:8443",
                        .Directives = std::vector<report::PACDirective>{{.Kind = "PROXY", .Endpoint = ep}},
                        .Selected = report::PACDirective{.Kind = "PROXY", .Endpoint = ep},
                        .Asked = std::vector<std::string>{ep},
                        .Caveats = {t}};
  out.push_back({"pac_script",
                 pac,
                 {[](const Finding& f) { return f.PACScript->URL; },
                  [](const Finding& f) { return f.PACScript->Detail; },
                  [](const Finding& f) { return f.PACScript->Answer; },
                  [](const Finding& f) { return (*f.PACScript->Directives)[0].Endpoint; },
                  [](const Finding& f) { return f.PACScript->Selected->Endpoint; },
                  [](const Finding& f) { return (*f.PACScript->Asked)[0]; }},
                 {[](const Finding& f) { return f.PACScript->Caveats[0]; }}});

  auto challenge = of(report::KindProxyChallenge);
  challenge.ProxyChallenge = report::ProxyChallenge{.Endpoint = ep,
                                                    .Detail = t,
                                                    .Query = "CONNECT example.org:443",
                                                    .Schemes = {{"Basic", "example.org realm"}}};
  out.push_back({"proxy_challenge",
                 challenge,
                 {[](const Finding& f) { return f.ProxyChallenge->Endpoint; },
                  [](const Finding& f) { return f.ProxyChallenge->Detail; },
                  [](const Finding& f) { return f.ProxyChallenge->Schemes[0].Realm; }},
                 {[](const Finding& f) { return f.ProxyChallenge->Query; }}});

  auto names = of(report::KindNameResolution);
  names.NameResolution =
      report::NameResolution{.Name = "example.org", .Resolver = "10.0.0.53", .Addresses = {"192.0.2.1"}};
  out.push_back({"name_resolution",
                 names,
                 {[](const Finding& f) { return f.NameResolution->Name; },
                  [](const Finding& f) { return f.NameResolution->Resolver; }},
                 {[](const Finding& f) { return f.NameResolution->Addresses[0]; }}});

  auto authority = of(report::KindSigningAuthority);
  authority.SigningAuthority = report::SigningAuthority{
      .Issuer = t, .TrustingStores = std::vector<std::string>{t}, .Caveat = "example.org"};
  out.push_back({"signing_authority",
                 authority,
                 {[](const Finding& f) { return f.SigningAuthority->Issuer; },
                  [](const Finding& f) { return (*f.SigningAuthority->TrustingStores)[0]; }},
                 {[](const Finding& f) { return f.SigningAuthority->Caveat; }}});

  auto tcp = of(report::KindTCPConnect);
  tcp.TCPConnect = report::TCPConnect{.Address = "192.0.2.1", .Port = 443};
  out.push_back({"tcp_connect", tcp, {}, {[](const Finding& f) { return f.TCPConnect->Address; }}});
  return out;
}

bool hides(std::string_view s) {
  return s.find("example.org") == std::string_view::npos && s.find("pw") == std::string_view::npos &&
         s.find("abc") == std::string_view::npos && s.find("10.0.0.53") == std::string_view::npos;
}

TEST(MaskFinding, MasksTheFieldsOfItsKindAndKeepsTheRest) {
  for (const auto& c : cases()) {
    auto r = New(Mode::kNames, {{"host", "example.org", {}}, {"resolver", "10.0.0.53", {}}});
    auto got = MaskFinding(r, c.finding);
    EXPECT_TRUE(hides(got.Summary)) << c.name << ": " << got.Summary;
    for (std::size_t i = 0; i < c.masked.size(); ++i) {
      EXPECT_TRUE(hides(c.masked[i](got))) << c.name << " masked field " << i << ": " << c.masked[i](got);
    }
    for (std::size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(c.kept[i](got), c.kept[i](c.finding)) << c.name << " kept field " << i;
  }
}

TEST(MaskFinding, PlaceholdersAndPseudonymsLineUpAcrossFields) {
  auto r = New(Mode::kNames, {{"host", "example.org", {}}});
  auto proxy = cases()[2].finding;
  auto got = MaskFinding(r, proxy);
  EXPECT_EQ((*got.ProxyStack->Servers)[0].Address, "[host-1]:8443");
  EXPECT_EQ(got.ProxyStack->Bypass, "[redacted]");
  auto store = MaskFinding(r, cases()[1].finding);
  EXPECT_EQ(store.TrustStore->Fix->Command, "curl --cacert <CERT> https://[redacted]@[host-1]/");
}

TEST(MaskFinding, WithoutNameMaskingOnlyCredentialsGo) {
  Redaction r;
  auto pac = MaskFinding(r, cases()[3].finding);
  EXPECT_EQ(pac.PACScript->URL, "https://[redacted]@example.org/?token=[redacted]");
  EXPECT_EQ(pac.PACScript->Answer, "PROXY example.org:8443");
  EXPECT_EQ((*pac.PACScript->Asked)[0], "example.org:8443");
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
    auto f = of(report::KindEnvironmentVariable);
    f.EnvironmentVariable = report::EnvironmentVariable{.Name = c.name, .Value = c.value, .Set = c.set};
    auto got = MaskFinding(r, f);
    EXPECT_EQ(got.EnvironmentVariable->Value, c.want) << c.name;
    EXPECT_EQ(got.EnvironmentVariable->CarriedCredentials, c.carried) << c.name;
  }
}

TEST(MaskFinding, StoreListsAreAlwaysPresentAfterwards) {
  Redaction r;
  auto f = of(report::KindSigningAuthority);
  f.SigningAuthority = report::SigningAuthority{.Issuer = "CN=Corp CA"};
  auto got = MaskFinding(r, f);
  ASSERT_TRUE(got.SigningAuthority->TrustingStores.has_value());
  ASSERT_TRUE(got.SigningAuthority->RefusingStores.has_value());
  EXPECT_TRUE(got.SigningAuthority->TrustingStores->empty());
  // Other absent lists stay absent.
  auto tls = of(report::KindTLSHandshake);
  tls.TLSHandshake = report::TLSHandshake{.ServerName = "example.org"};
  EXPECT_FALSE(MaskFinding(r, tls).TLSHandshake->Chain.has_value());
}

}  // namespace
}  // namespace lv::redact
