#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/proxy/layer.h"
#include "core/validate/validate.h"

namespace lv::proxy {
namespace {

Lens EnvLens(std::vector<Server> servers, std::string bypass = "", bool bypass_set = false) {
  Lens l;
  l.Stack = "environment";
  l.Source = "the proxy environment variables this process was started with";
  l.Read = true;
  l.Servers = std::move(servers);
  l.Bypass = std::move(bypass);
  l.BypassSet = bypass_set;
  return l;
}

Lens IELens(std::vector<Server> servers, std::string pac = "") {
  auto l = LensFromIEProxyConfig({true, false, pac, "", "", false});
  l.Servers = std::move(servers);
  return l;
}

Input InputOf(std::vector<Lens> lenses, Target t = {"https", "www.example.com", ""}) {
  Input in;
  in.Lenses = [lenses](const Context&) { return lenses; };
  in.Target = std::move(t);
  return in;
}

Result Walk(const Input& in) {
  Context ctx = Context::Background();
  auto reading = Read(ctx, in);
  return Challenge(ctx, in, Ask(ctx, in, reading));
}

void ExpectSound(const Result& r) {
  for (std::size_t i = 0; i < r.Findings.size(); ++i) {
    EXPECT_EQ(validate::Breach(r.Findings[i]), "") << "finding " << i << ": " << r.Findings[i].Summary;
  }
  if (r.Status != status::PASS) {
    EXPECT_FALSE(r.Detail.empty());
  }
}

pac::Result Answered(std::string raw) {
  pac::Result r;
  r.Outcome = std::string(pac::kAnswered);
  r.Raw = raw;
  r.Directives = pac::ParseDirectives(raw);
  r.Detail = "the script answered";
  return r;
}

const Server kProxy{"https", "http", "proxy.example:3128", false};

TEST(Ask, OnlyEnvironmentNamingNothing) {
  auto r = Walk(InputOf({EnvLens({})}));
  ExpectSound(r);
  ASSERT_EQ(r.Findings.size(), 1u);
  EXPECT_EQ(r.Findings[0].Summary, "the proxy environment variables this process was started with: no proxy named at all");
  EXPECT_EQ(r.Status, status::PASS);
  EXPECT_EQ(r.Detail, "no place this machine keeps proxy settings in names a proxy, an automatic configuration script or automatic discovery, so a program that follows these settings reaches this URL directly");
}

TEST(Ask, OnePlaceNamingAProxy) {
  auto r = Walk(InputOf({EnvLens({kProxy})}));
  ExpectSound(r);
  EXPECT_EQ(r.Status, status::PASS);
  EXPECT_EQ(r.Detail, "this machine keeps proxy settings in 1 readable place, so there was nothing to compare it against and it is the whole of what this machine says");
  EXPECT_EQ(r.Findings[0].Summary, "the proxy environment variables this process was started with: a proxy applies to https://www.example.com");
  ASSERT_EQ(r.Endpoints.size(), 1u);
  EXPECT_EQ(r.Endpoints[0], (Endpoint{"proxy.example:3128", "connect", "www.example.com:443", {"environment"}, false, ""}));
  // No way to ask the proxy: a finding that says so, and the status of the question stands.
  ASSERT_EQ(r.Findings.size(), 2u);
  EXPECT_EQ(r.Findings[1].ProxyChallenge->Detail, "this run was given no way to ask a proxy whether it wants credentials, which is a gap in linkvetter rather than anything about this machine");
}

TEST(Ask, EnvironmentAgainstWinINet) {
  auto one_sided = Walk(InputOf({EnvLens({kProxy}), IELens({})}));
  ExpectSound(one_sided);
  EXPECT_EQ(one_sided.Status, status::WARN);
  EXPECT_EQ(one_sided.Detail, "this machine's proxy settings do not agree with each other: one stack names a proxy and another names none, so two programs on this machine will do different things - so two programs on it will do different things with the same URL");
  EXPECT_EQ(one_sided.Findings[2].StackDivergence->Class, "one_sided");

  auto same = Walk(InputOf({EnvLens({{"", "", "PROXY.example:3128", false}}), IELens({{"", "", "proxy.example:3128", false}})}));
  ExpectSound(same);
  EXPECT_EQ(same.Status, status::PASS);
  EXPECT_EQ(same.Detail, "all 2 readable places this machine keeps proxy settings in say the same thing: every stack that could be read names the same proxies");
  EXPECT_EQ(same.Endpoints.size(), 2u);  // the letter case of the address differs, so two endpoints
}

TEST(Ask, ExceptionListReadDifferently) {
  // curl sends the target past the proxy for ".example.com"; so do both .NET readings.
  auto all = Walk(InputOf({EnvLens({kProxy}, ".example.com", true)}));
  ExpectSound(all);
  EXPECT_EQ(all.Findings[0].Summary, "the proxy environment variables this process was started with: a proxy is named, and its exception list sends https://www.example.com past it");
  EXPECT_TRUE(all.Endpoints.empty());

  // "example.com" alone: curl matches www.example.com, .NET does not.
  auto split = Walk(InputOf({EnvLens({kProxy}, "example.com", true)}));
  ExpectSound(split);
  EXPECT_EQ(split.Findings[0].Summary, "the proxy environment variables this process was started with: a proxy is named, and programs reading its exception list differently disagree about whether https://www.example.com goes past it");
  auto rows = *split.Findings[0].ProxyStack->BypassRules;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Rule, "no_proxy_curl");
  EXPECT_TRUE(rows[0].Bypasses);
  EXPECT_FALSE(rows[1].Bypasses);
  EXPECT_EQ(split.Endpoints.size(), 1u);
}

TEST(Ask, Scripts) {
  auto in = InputOf({EnvLens({}), IELens({}, "http://user:pw@wpad.example/proxy.pac")});
  in.ScriptURL = "http://wpad.example/proxy.pac";
  Context ctx = Context::Background();
  auto reading = Read(ctx, in);
  EXPECT_EQ(reading.Scripts, (std::vector<std::string>{"http://wpad.example/proxy.pac"}));

  // Absent evaluator: not fetched, and the layer cannot say which proxy applies.
  auto absent = Challenge(ctx, in, Ask(ctx, in, reading));
  ExpectSound(absent);
  auto script = *absent.Findings[3].PACScript;
  EXPECT_EQ(script.NamedBy, (std::vector<std::string>{"command_line", "wininet"}));
  EXPECT_FALSE(script.Fetched);
  EXPECT_EQ(script.Caveats.size(), 1u);  // the credentials were dropped
  EXPECT_EQ(absent.Status, status::UNKNOWN);
  EXPECT_EQ(absent.Reason, status::Undetermined);

  in.Evaluate = [](const Context&, const std::string&) { return ScriptAnswer{true, "", Answered("PROXY gw.example:8080; DIRECT")}; };
  auto settled = Challenge(ctx, in, Ask(ctx, in, reading));
  ExpectSound(settled);
  EXPECT_EQ(settled.Status, status::PASS);
  EXPECT_EQ(settled.Detail, "an automatic configuration script decides this URL: it sends https://www.example.com through a proxy of its own choosing, named in the row below");
  ASSERT_EQ(settled.Endpoints.size(), 1u);
  EXPECT_EQ(settled.Endpoints[0].Address, "gw.example:8080");
  EXPECT_EQ(settled.Endpoints[0].NamedBy, (std::vector<std::string>{"pac"}));

  // "PROXY" with no address is not usable: the script is open, and nothing names a proxy.
  in.Evaluate = [](const Context&, const std::string&) { return ScriptAnswer{true, "", Answered("PROXY")}; };
  auto open = Challenge(ctx, in, Ask(ctx, in, reading));
  ExpectSound(open);
  EXPECT_EQ(open.Status, status::UNKNOWN);
  EXPECT_EQ(open.Findings[3].PACScript->Caveats.back(), "none of the entries this script returned is one a client can follow - a keyword linkvetter knows, with the address it needs - so it names nothing to act on");

  in.Evaluate = [](const Context&, const std::string&) {
    pac::Result r;
    r.Outcome = std::string(pac::kTimeLimit);
    r.Detail = "the script ran past its time";
    return ScriptAnswer{true, "", r};
  };
  auto slow = Challenge(ctx, in, Ask(ctx, in, reading));
  EXPECT_EQ(slow.Reason, status::Timeout);
}

TEST(Ask, DiscoveryAlone) {
  auto ie = LensFromIEProxyConfig({true, true, "", "", "", false});
  auto r = Walk(InputOf({ie}));
  ExpectSound(r);
  EXPECT_EQ(r.Status, status::UNKNOWN);
  EXPECT_EQ(r.Reason, status::Undetermined);
  EXPECT_EQ(r.Detail, "no place names a proxy directly, and this machine has automatic proxy discovery on, which this run did not perform - so a proxy may still apply to this URL and this run did not establish which");
}

TEST(Ask, UnreadableAndFailedReadings) {
  auto none = Walk(InputOf({UnreadableLens("winhttp", "x", "access denied")}));
  ExpectSound(none);
  EXPECT_EQ(none.Detail, "all 1 of this machine's proxy configuration places refused to be read, so which proxy applies here was not established");

  auto some = Walk(InputOf({EnvLens({}), UnreadableLens("winhttp", "x", "access denied")}));
  ExpectSound(some);
  EXPECT_EQ(some.Status, status::UNKNOWN);
  EXPECT_EQ(some.Findings[1].Summary, "this machine's default WinHTTP configuration, which services follow could not be read, so what it says about proxying is unknown");

  Input no_port;
  auto failed = Walk(no_port);
  EXPECT_EQ(failed.Status, status::UNKNOWN);
  EXPECT_EQ(failed.Reason, status::ProbeError);
  EXPECT_EQ(failed.Detail, "no way to read this machine's proxy configuration was supplied, so no place was asked");
  EXPECT_TRUE(failed.Findings.empty());
}

TEST(Endpoints, SkipReasons) {
  struct Case {
    Server server;
    Target target;
    std::string address, skip;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"", "socks5", "gw:1080", false}, {"http", "a.example", ""}, "gw:1080", "this entry names a SOCKS proxy, and linkvetter asks this question over HTTP, which a SOCKS proxy does not answer"},
      {{"", "https", "gw", false}, {"http", "a.example", ""}, "gw", "this entry names a proxy reached over TLS, and linkvetter asks this question in plain HTTP, which such a proxy does not answer"},
      {{"", "", "gw", false}, {"http", "a.example", ""}, "gw", "this entry names no port and no scheme that implies one, and runtimes do not agree on what a bare proxy name means - so linkvetter did not guess a port for it"},
      {{"", "http", "gw", false}, {"http", "a.example", ""}, "gw:80", ""},
      {{"", "http", "[2001:db8::1]", false}, {"http", "a.example", "8080"}, "[2001:db8::1]:80", ""},
      {{"", "http", "gw:3128", false}, {"ftp", "a.example", ""}, "gw:3128", "linkvetter could not work out which host and port to ask this proxy about, which is a gap here rather than anything about this machine"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto r = Walk(InputOf({EnvLens({c.server})}, c.target));
    ExpectSound(r);
    ASSERT_EQ(r.Endpoints.size(), 1u) << c.address;
    EXPECT_EQ(r.Endpoints[0].Address, c.address);
    EXPECT_EQ(r.Endpoints[0].Skip, c.skip);
    EXPECT_EQ(r.Dialable().size(), c.skip.empty() ? 1u : 0u);
  }
  auto http = Walk(InputOf({EnvLens({{"", "http", "gw:3128", false}})}, {"http", "[::1]", "8080"}));
  EXPECT_EQ(http.Endpoints[0].Query, "absolute_form");
  EXPECT_EQ(http.Endpoints[0].Authority, "[::1]:8080");
}

TEST(Challenge, Outcomes) {
  auto in = InputOf({EnvLens({{"", "http", "a:1", true}}), IELens({{"", "", "b:2", false}})});
  struct Case {
    ChallengeAnswer a, b;
    status::Status status;
    status::Reason reason;
    std::string detail;
  };
  ChallengeAnswer refused{.Detail = "this proxy could not be reached", .Unreached = "refused"};
  ChallengeAnswer silent{.Detail = "this proxy could not be reached", .Unreached = "silent"};
  ChallengeAnswer demands{.Asked = true, .Status = 407, .Schemes = {{"Basic", "corp"}, {"Negotiate", ""}}};
  ChallengeAnswer fine{.Asked = true, .Status = 200};
  // clang-format off
  const std::vector<Case> cases = {
      {refused, demands, status::FAIL, {}, "the proxy this URL goes through could not be connected to, so a program set to use that proxy does not reach this URL through it - the row below says what happened"},
      {demands, demands, status::UNKNOWN, status::CredentialsRequired, "2 of the proxies this URL goes through demands credentials before it will pass a request, and this run offered none - so whether this URL can be reached through it was not established, and the configuration naming it carries a credential linkvetter cut off where it read it, so this machine may not be missing anything"},
      {fine, demands, status::UNKNOWN, status::CredentialsRequired, "the proxy this URL goes through demands credentials before it will pass a request, and this run offered none - so whether this URL can be reached through it was not established"},
      {silent, silent, status::UNKNOWN, status::Timeout, "2 of the proxies this URL goes through did not answer in the time this run allows, so whether this URL can be reached through that proxy was not established - the rows below say what happened"},
      {fine, fine, status::WARN, {}, "this machine's proxy settings do not agree with each other: two stacks name proxies and they are not the same - so two programs on it will do different things with the same URL"},
  };
  // clang-format on
  for (const auto& c : cases) {
    in.Challenge = [&](const Context&, const ChallengeRequest& q) {
      EXPECT_EQ(q.Query, "connect");
      EXPECT_EQ(q.Authority, "www.example.com:443");
      return q.Endpoint == "a:1" ? c.a : c.b;
    };
    auto r = Walk(in);
    ExpectSound(r);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Reason, c.reason);
    EXPECT_EQ(r.Detail, c.detail);
  }
  in.Challenge = [&](const Context&, const ChallengeRequest&) { return ChallengeAnswer{.Asked = true, .Status = 407}; };
  auto r = Walk(in);
  EXPECT_EQ(r.Findings[3].ProxyChallenge->Caveats.size(), 2u);  // carried credentials, no scheme named
  EXPECT_EQ(r.Findings[3].Summary, "a proxy https://www.example.com goes through demands credentials before it will pass a request");
}

TEST(Compare, Fingerprints) {
  EXPECT_EQ(Compare({EnvLens({})}).Divergence, "unreadable");
  EXPECT_FALSE(Compare({EnvLens({}), UnreadableLens("winhttp", "x", "y")}).Compared);
  EXPECT_EQ(Compare({EnvLens({}), IELens({})}).Divergence, "agree_direct");
  EXPECT_EQ(Compare({EnvLens({{"http", "", "a:1", false}, {"https", "", "B:2", false}}),
                     IELens({{"https", "", "b:2", false}, {"http", "", "A:1", false}})})
                .Divergence,
            "agree");
  EXPECT_EQ(Compare({EnvLens({{"http", "", "a:1", false}}), IELens({{"https", "", "a:1", false}})}).Divergence,
            "conflicting");
}

TEST(WithoutCredentials, Authority) {
  EXPECT_EQ(WithoutCredentials("http://u:p@h/x@y"), std::make_pair(std::string("http://h/x@y"), true));
  EXPECT_EQ(WithoutCredentials("http://@h/"), std::make_pair(std::string("http://h/"), false));
  EXPECT_EQ(WithoutCredentials("h@x"), std::make_pair(std::string("h@x"), false));
}

}  // namespace
}  // namespace lv::proxy
