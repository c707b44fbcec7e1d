/*
 * Tests drive the proxy layer end to end through Read, Ask and Challenge, in that order, using
 * fixed lenses and stubbed ports. Helpers build environment and WinINet lenses, inputs and
 * answered script results. ExpectSound checks every finding with validate::Breach and requires
 * detail text whenever the status is not a pass. Most assertions compare exact summary and detail
 * strings and fixed finding indexes, so changing a message or the order in which findings are
 * appended breaks them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/proxy/layer.h"
#include "core/validate/validate.h"

namespace lv::proxy {
namespace {

// Builds an environment lens by hand and marks it read. The exception list text and whether it was
// set are passed separately.
Lens EnvLens(std::vector<Server> servers, std::string bypass = "", bool bypass_set = false) {
  Lens l;
  l.stack = "environment";
  l.source = "the proxy environment variables this process was started with";
  l.read = true;
  l.servers = std::move(servers);
  l.bypass = std::move(bypass);
  l.bypass_set = bypass_set;
  return l;
}

// Starts from LensFromIEProxyConfig with pac in its third slot, then replaces whatever servers
// that produced with the given list.
Lens IELens(std::vector<Server> servers, std::string pac = "") {
  auto l = LensFromIEProxyConfig({true, false, pac, "", "", false});
  l.servers = std::move(servers);
  return l;
}

// The lenses are captured by value, so the port keeps working after the caller's vector is gone.
// The default target has no explicit port.
Input InputOf(std::vector<Lens> lenses, Target t = {"https", "www.example.com", ""}) {
  Input in;
  in.lenses = [lenses](const Context&) { return lenses; };
  in.target = std::move(t);
  return in;
}

// Uses a fresh Context and runs the three steps in the order the layer needs: Ask consumes the
// reading, and Challenge consumes Ask's result.
Result Walk(const Input& in) {
  Context ctx = Context();
  auto reading = Read(ctx, in);
  return Challenge(ctx, in, Ask(ctx, in, reading));
}

// Every finding must pass validate::Breach, and the finding's index and summary are printed on
// failure.
void ExpectSound(const Result& r) {
  for (std::size_t i = 0; i < r.findings.size(); ++i) {
    EXPECT_EQ(validate::Breach(r.findings[i]), std::nullopt)
        << "finding " << i << ": " << r.findings[i].summary;
  }
  if (r.status != status::kPass) {
    EXPECT_FALSE(r.detail.empty());
  }
}

// Builds what an evaluator would return for a script that answered, with directives parsed from
// the raw text.
pac::Result Answered(std::string raw) {
  pac::Result r;
  r.outcome = std::string(pac::kAnswered);
  r.raw = raw;
  r.directives = pac::ParseDirectives(raw);
  r.detail = "the script answered";
  return r;
}

// Its address carries a port, so it yields a dialable endpoint.
const Server kProxy{"https", "http", "proxy.example:3128", false};

// Naming nothing yields no endpoints, so Challenge returns early and adds no challenge finding.
TEST(Ask, OnlyEnvironmentNamingNothing) {
  auto r = Walk(InputOf({EnvLens({})}));
  ExpectSound(r);
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].summary,
            "the proxy environment variables this process was started with: no proxy named at all");
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_EQ(
      r.detail,
      "no place this machine keeps proxy settings in names a proxy, an automatic configuration script or automatic discovery, so a program that follows these settings reaches this URL directly");
}

// An https target with no explicit port becomes a CONNECT to port 443. With no challenge port set,
// Challenge appends a second finding saying so and leaves the pass status as it was.
TEST(Ask, OnePlaceNamingAProxy) {
  auto r = Walk(InputOf({EnvLens({kProxy})}));
  ExpectSound(r);
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_EQ(
      r.detail,
      "this machine keeps proxy settings in 1 readable place, so there was nothing to compare it against and it is the whole of what this machine says");
  EXPECT_EQ(
      r.findings[0].summary,
      "the proxy environment variables this process was started with: a proxy applies to https://www.example.com");
  ASSERT_EQ(r.endpoints.size(), 1u);
  EXPECT_EQ(
      r.endpoints[0],
      (Endpoint{
          "proxy.example:3128", "connect", "www.example.com:443", {"environment"}, false, std::nullopt}));
  // No way to ask the proxy: a finding that says so, and the status of the question stands.
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(
      r.findings[1].proxy_challenge->detail,
      "this run was given no way to ask a proxy whether it wants credentials, which is a gap in linkvetter rather than anything about this machine");
}

// A proxy in one place and none in the other is a warning. The divergence finding sits at index 2,
// after the two stack findings.
TEST(Ask, EnvironmentAgainstWinINet) {
  auto one_sided = Walk(InputOf({EnvLens({kProxy}), IELens({})}));
  ExpectSound(one_sided);
  EXPECT_EQ(one_sided.status, status::kWarn);
  EXPECT_EQ(
      one_sided.detail,
      "this machine's proxy settings do not agree with each other: one stack names a proxy and another names none, so two programs on this machine will do different things - so two programs on it will do different things with the same URL");
  EXPECT_EQ(one_sided.findings[2].stack_divergence->divergence_class, "one_sided");

  // Addresses that differ only in letter case compare as the same proxy, so the status is a pass,
  // yet each spelling still becomes its own endpoint.
  auto same = Walk(InputOf(
      {EnvLens({{"", "", "PROXY.example:3128", false}}), IELens({{"", "", "proxy.example:3128", false}})}));
  ExpectSound(same);
  EXPECT_EQ(same.status, status::kPass);
  EXPECT_EQ(
      same.detail,
      "all 2 readable places this machine keeps proxy settings in say the same thing: every stack that could be read names the same proxies");
  EXPECT_EQ(same.endpoints.size(), 2u);  // the letter case of the address differs, so two endpoints
}

// A leading-dot rule bypasses the target under every reading, so no endpoint remains to challenge.
TEST(Ask, ExceptionListReadDifferently) {
  // curl sends the target past the proxy for ".example.com"; so do both .NET readings.
  auto all = Walk(InputOf({EnvLens({kProxy}, ".example.com", true)}));
  ExpectSound(all);
  EXPECT_EQ(
      all.findings[0].summary,
      "the proxy environment variables this process was started with: a proxy is named, and its exception list sends https://www.example.com past it");
  EXPECT_TRUE(all.endpoints.empty());

  // "example.com" alone: curl matches www.example.com, .NET does not.
  auto split = Walk(InputOf({EnvLens({kProxy}, "example.com", true)}));
  ExpectSound(split);
  EXPECT_EQ(
      split.findings[0].summary,
      "the proxy environment variables this process was started with: a proxy is named, and programs reading its exception list differently disagree about whether https://www.example.com goes past it");
  // The three rows are the separate readings of the exception list, with curl's first. Because at
  // least one reading still sends the target through the proxy, one endpoint remains.
  auto rows = *split.findings[0].proxy_stack->bypass_rules;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rule, "no_proxy_curl");
  EXPECT_TRUE(rows[0].bypasses);
  EXPECT_FALSE(rows[1].bypasses);
  EXPECT_EQ(split.endpoints.size(), 1u);
}

// The WinINet script URL carries credentials. Once they are stripped it equals the command-line
// URL, so Read reports a single script URL.
TEST(Ask, Scripts) {
  auto in = InputOf({EnvLens({}), IELens({}, "http://user:pw@wpad.example/proxy.pac")});
  in.script_url = "http://wpad.example/proxy.pac";
  Context ctx = Context();
  auto reading = Read(ctx, in);
  EXPECT_EQ(reading.script_urls, (std::vector<std::string>{"http://wpad.example/proxy.pac"}));

  // Absent evaluator: not fetched, and the layer cannot say which proxy applies.
  auto absent = Challenge(ctx, in, Ask(ctx, in, reading));
  ExpectSound(absent);
  // The script finding is at index 3, after two stack findings and the divergence finding. It
  // lists both places that named the script, and it has one caveat for the dropped credentials.
  auto script = *absent.findings[3].pac_script;
  EXPECT_EQ(script.named_by, (std::vector<std::string>{"command_line", "wininet"}));
  EXPECT_FALSE(script.fetched);
  EXPECT_EQ(script.caveats.size(), 1u);  // the credentials were dropped
  EXPECT_EQ(absent.status, status::kUnknown);
  EXPECT_EQ(absent.reason, status::kUndetermined);

  // A usable PROXY entry settles the question, and its endpoint is credited to "pac". The trailing
  // DIRECT adds no endpoint.
  in.evaluate = [](const Context&, const std::string&) {
    return ScriptAnswer{true, "", Answered("PROXY gw.example:8080; DIRECT")};
  };
  auto settled = Challenge(ctx, in, Ask(ctx, in, reading));
  ExpectSound(settled);
  EXPECT_EQ(settled.status, status::kPass);
  EXPECT_EQ(
      settled.detail,
      "an automatic configuration script decides this URL: it sends https://www.example.com through a proxy of its own choosing, named in the row below");
  ASSERT_EQ(settled.endpoints.size(), 1u);
  EXPECT_EQ(settled.endpoints[0].address, "gw.example:8080");
  EXPECT_EQ(settled.endpoints[0].named_by, (std::vector<std::string>{"pac"}));

  // "PROXY" with no address is not usable: the script is open, and nothing names a proxy.
  in.evaluate = [](const Context&, const std::string&) { return ScriptAnswer{true, "", Answered("PROXY")}; };
  auto open = Challenge(ctx, in, Ask(ctx, in, reading));
  ExpectSound(open);
  EXPECT_EQ(open.status, status::kUnknown);
  EXPECT_EQ(
      open.findings[3].pac_script->caveats.back(),
      "none of the entries this script returned is one a client can follow - a keyword linkvetter knows, with the address it needs - so it names nothing to act on");

  // A time_limit outcome from the evaluator surfaces as the timeout reason.
  in.evaluate = [](const Context&, const std::string&) {
    pac::Result r;
    r.outcome = std::string(pac::kTimeLimit);
    r.detail = "the script ran past its time";
    return ScriptAnswer{true, "", r};
  };
  auto slow = Challenge(ctx, in, Ask(ctx, in, reading));
  EXPECT_EQ(slow.reason, status::kTimeout);
}

// Discovery on with nothing else named leaves the proxy undetermined, because this run performs no
// discovery.
TEST(Ask, DiscoveryAlone) {
  auto ie = LensFromIEProxyConfig({true, true, "", "", "", false});
  auto r = Walk(InputOf({ie}));
  ExpectSound(r);
  EXPECT_EQ(r.status, status::kUnknown);
  EXPECT_EQ(r.reason, status::kUndetermined);
  EXPECT_EQ(
      r.detail,
      "no place names a proxy directly, and this machine has automatic proxy discovery on, which this run did not perform - so a proxy may still apply to this URL and this run did not establish which");
}

TEST(Ask, UnreadableAndFailedReadings) {
  auto none = Walk(InputOf({UnreadableLens("winhttp", "x", "access denied")}));
  ExpectSound(none);
  EXPECT_EQ(
      none.detail,
      "all 1 of this machine's proxy configuration places refused to be read, so which proxy applies here was not established");

  auto some = Walk(InputOf({EnvLens({}), UnreadableLens("winhttp", "x", "access denied")}));
  ExpectSound(some);
  EXPECT_EQ(some.status, status::kUnknown);
  EXPECT_EQ(
      some.findings[1].summary,
      "this machine's default WinHTTP configuration, which services follow could not be read, so what it says about proxying is unknown");

  // An Input with no lens port fails in Read. Its failure text reaches the result, and no findings
  // are produced.
  Input no_port;
  auto failed = Walk(no_port);
  EXPECT_EQ(failed.status, status::kUnknown);
  EXPECT_EQ(failed.reason, status::kProbeError);
  EXPECT_EQ(failed.detail,
            "no way to read this machine's proxy configuration was supplied, so no place was asked");
  EXPECT_TRUE(failed.findings.empty());
}

// Each case is one server under one target. It covers the expected dialed address: port 80 implied
// by http, bracketed IPv6, credentials kept in the address, and the target's port not touching the
// proxy's. It also covers the skip reason, if any. A skipped endpoint leaves Dialable empty.
TEST(Endpoints, SkipReasons) {
  struct Case {
    Server server;
    Target target;
    std::string address;
    std::optional<std::string> skip;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"", "socks5", "gw:1080", false}, {"http", "a.example", ""}, "gw:1080", "this entry names a SOCKS proxy, and linkvetter asks this question over HTTP, which a SOCKS proxy does not answer"},
      {{"", "https", "gw", false}, {"http", "a.example", ""}, "gw", "this entry names a proxy reached over TLS, and linkvetter asks this question in plain HTTP, which such a proxy does not answer"},
      {{"", "", "gw", false}, {"http", "a.example", ""}, "gw", "this entry names no port and no scheme that implies one, and runtimes do not agree on what a bare proxy name means - so linkvetter did not guess a port for it"},
      {{"", "http", "gw", false}, {"http", "a.example", ""}, "gw:80", std::nullopt},
      {{"", "http", "[2001:db8::1]", false}, {"http", "a.example", "8080"}, "[2001:db8::1]:80", std::nullopt},
      {{"", "http", "[2001:db8::1]:3128", false}, {"http", "a.example", ""}, "[2001:db8::1]:3128", std::nullopt},
      {{"", "http", "2001:db8::1", false}, {"http", "a.example", ""}, "[2001:db8::1]:80", std::nullopt},
      {{"", "http", "u:p@gw:3128", false}, {"http", "a.example", ""}, "u:p@gw:3128", std::nullopt},
      {{"", "http", "u:p@[2001:db8::1]", false}, {"http", "a.example", ""}, "u:p@[2001:db8::1]:80", std::nullopt},
      {{"", "", "u@gw", false}, {"http", "a.example", ""}, "u@gw", "this entry names no port and no scheme that implies one, and runtimes do not agree on what a bare proxy name means - so linkvetter did not guess a port for it"},
      {{"", "http", "gw:3128", false}, {"ftp", "a.example", ""}, "gw:3128", "linkvetter could not work out which host and port to ask this proxy about, which is a gap here rather than anything about this machine"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto r = Walk(InputOf({EnvLens({c.server})}, c.target));
    ExpectSound(r);
    ASSERT_EQ(r.endpoints.size(), 1u) << c.address;
    EXPECT_EQ(r.endpoints[0].address, c.address);
    EXPECT_EQ(r.endpoints[0].skip, c.skip);
    EXPECT_EQ(r.Dialable().size(), c.skip ? 0u : 1u);
  }
  // A plain-http target is asked in absolute form, and the authority keeps the IPv6 brackets and
  // the explicit port.
  auto http = Walk(InputOf({EnvLens({{"", "http", "gw:3128", false}})}, {"http", "[::1]", "8080"}));
  EXPECT_EQ(http.endpoints[0].query, "absolute_form");
  EXPECT_EQ(http.endpoints[0].authority, "[::1]:8080");
}

// The first server carries credentials and the second has no scheme but a port, so both are
// dialable. The cases show the precedence: any refused proxy fails, then credential demands, then
// silence. When every proxy answers 200, the warning from the conflicting stacks stands.
TEST(Challenge, Outcomes) {
  auto in = InputOf({EnvLens({{"", "http", "a:1", true}}), IELens({{"", "", "b:2", false}})});
  struct Case {
    ChallengeAnswer a, b;
    status::Status status;
    status::Reason reason;
    std::string detail;
  };
  ChallengeAnswer refused{.detail = "this proxy could not be reached", .unreached = "refused"};
  ChallengeAnswer silent{.detail = "this proxy could not be reached", .unreached = "silent"};
  ChallengeAnswer demands{.asked = true, .status = 407, .schemes = {{"Basic", "corp"}, {"Negotiate", ""}}};
  ChallengeAnswer fine{.asked = true, .status = 200};
  // clang-format off
  const std::vector<Case> cases = {
      {refused, demands, status::kFail, {}, "the proxy this URL goes through could not be connected to, so a program set to use that proxy does not reach this URL through it - the row below says what happened"},
      {demands, demands, status::kUnknown, status::kCredentialsRequired, "2 of the proxies this URL goes through demands credentials before it will pass a request, and this run offered none - so whether this URL can be reached through it was not established, and the configuration naming it carries a credential linkvetter cut off where it read it, so this machine may not be missing anything"},
      {fine, demands, status::kUnknown, status::kCredentialsRequired, "the proxy this URL goes through demands credentials before it will pass a request, and this run offered none - so whether this URL can be reached through it was not established"},
      {silent, silent, status::kUnknown, status::kTimeout, "2 of the proxies this URL goes through did not answer in the time this run allows, so whether this URL can be reached through that proxy was not established - the rows below say what happened"},
      {fine, fine, status::kWarn, {}, "this machine's proxy settings do not agree with each other: two stacks name proxies and they are not the same - so two programs on it will do different things with the same URL"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Both endpoints get the same CONNECT question, and the stub answers by endpoint address. The
    // stub is reset on each pass because it captures the current case by reference.
    in.challenge = [&](const Context&, const ChallengeRequest& q) {
      EXPECT_EQ(q.query, "connect");
      EXPECT_EQ(q.authority, "www.example.com:443");
      return q.endpoint == "a:1" ? c.a : c.b;
    };
    auto r = Walk(in);
    ExpectSound(r);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.detail, c.detail);
  }
  in.challenge = [&](const Context&, const ChallengeRequest&) {
    return ChallengeAnswer{.asked = true, .status = 407};
  };
  auto r = Walk(in);
  // With no scripts, challenge findings start at index 3. The first endpoint carried credentials
  // and the 407 named no scheme, which gives two caveats.
  EXPECT_EQ(r.findings[3].proxy_challenge->caveats.size(), 2u);  // carried credentials, no scheme named
  EXPECT_EQ(r.findings[3].summary,
            "a proxy https://www.example.com goes through demands credentials before it will pass a request");
}

// A single lens is reported as "unreadable", and an unreadable lens stops the comparison.
// Agreement ignores entry order and the letter case of addresses, while the same address under
// different schemes conflicts.
TEST(Compare, Fingerprints) {
  EXPECT_EQ(Compare({EnvLens({})}).divergence, "unreadable");
  EXPECT_FALSE(Compare({EnvLens({}), UnreadableLens("winhttp", "x", "y")}).compared);
  EXPECT_EQ(Compare({EnvLens({}), IELens({})}).divergence, "agree_direct");
  EXPECT_EQ(Compare({EnvLens({{"http", "", "a:1", false}, {"https", "", "B:2", false}}),
                     IELens({{"https", "", "b:2", false}, {"http", "", "A:1", false}})})
                .divergence,
            "agree");
  EXPECT_EQ(
      Compare({EnvLens({{"http", "", "a:1", false}}), IELens({{"https", "", "a:1", false}})}).divergence,
      "conflicting");
}

// Only userinfo in the authority is removed, and an "@" in the path stays. An empty userinfo is
// removed but reported as false, and text without a scheme is left unchanged.
TEST(WithoutCredentials, Authority) {
  EXPECT_EQ(WithoutCredentials("http://u:p@h/x@y"), std::make_pair(std::string("http://h/x@y"), true));
  EXPECT_EQ(WithoutCredentials("http://@h/"), std::make_pair(std::string("http://h/"), false));
  EXPECT_EQ(WithoutCredentials("h@x"), std::make_pair(std::string("h@x"), false));
}

}  // namespace
}  // namespace lv::proxy
