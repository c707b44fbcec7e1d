#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

// A place that could not be read: it holds nothing but the reason.
void unread(ProxyStack& b) {
  b = ProxyStack{.Stack = b.Stack, .Detail = "access denied"};
}

TEST(Breach, ProxyStack) {
  const std::string held = "says a proxy configuration place could not be read and reports what it held";
  const std::vector<BreachCase<ProxyStack>> cases{
      {[](auto&, auto& b) { b.Stack = ""; },
       "carries what a proxy configuration says without saying which place said it"},
      {[](auto&, auto& b) { unread(b), b.Detail = ""; },
       "says a proxy configuration place could not be read and does not say why, which is a defect here "
       "rather "
       "than an answer about that machine"},
      {[](auto&, auto& b) { unread(b), b.Servers = std::vector<ProxyServer>{}; }, held},
      {[](auto&, auto& b) { unread(b), b.Selected = ProxyServer{}; }, held},
      {[](auto&, auto& b) { unread(b), b.BypassSet = true; }, held},
      {[](auto&, auto& b) { unread(b), b.Bypass = "<local>"; }, held},
      {[](auto&, auto& b) { unread(b), b.BypassRules = std::vector<ProxyBypassRule>{{.Rule = "curl"}}; },
       held},
      {[](auto&, auto& b) { unread(b), b.PACURL = "http://wpad/wpad.dat"; }, held},
      {[](auto&, auto& b) { unread(b), b.AutoDetect = TristateNo; }, held},
      {[](auto&, auto& b) { b.Servers->clear(); },
       "names a proxy that applies to this target while listing none at all"},
      {[](auto&, auto& b) { b.BypassSet = false; }, "reads an exception list that this place does not hold"},
      {[](auto&, auto& b) { b.BypassSet = false, b.Bypass = ""; },
       "reads an exception list that this place does not hold"},
      {[](auto&, auto& b) { b.Servers->push_back({.Protocol = "http"}); },
       "lists a proxy with no address, which is nothing anybody could connect to"},
      {[](auto&, auto& b) { b.BypassRules->push_back({.Bypasses = true}); },
       "reports whether this target skips the proxy without naming the reading it used"},
  };
  expectBreaches(soundProxyStack(), &Finding::ProxyStack, cases);

  Finding sound = soundProxyStack();
  unread(*sound.ProxyStack);
  sound.ProxyStack->BypassRules = std::vector<ProxyBypassRule>{};  // an empty list holds nothing
  EXPECT_EQ(Breach(sound), "");
}

TEST(Breach, StackDivergence) {
  const std::vector<BreachCase<StackDivergence>> cases{
      {[](auto&, auto& b) { b.Class = ""; },
       "compares this machine's proxy configuration places without saying how they came out"},
      {[](auto&, auto& b) { b.Stacks.pop_back(); },
       "reports how proxy configuration places differ after reading 1 of them, and a difference needs two"},
      {[](auto&, auto& b) { b.Stacks.push_back(""); },
       "counts an unnamed place among the proxy configuration places it compared"},
  };
  expectBreaches(soundDivergence(), &Finding::StackDivergence, cases);
}

// A script that could not be fetched: it says why and nothing else.
void unfetched(PACScript& b) {
  b = PACScript{.URL = b.URL, .NamedBy = b.NamedBy, .Detail = "the server answered 404"};
}

TEST(Breach, PACScript) {
  const std::string said =
      "says an automatic configuration script could not be fetched and reports what it said";
  const std::vector<BreachCase<PACScript>> cases{
      {[](auto&, auto& b) { b.URL = ""; },
       "carries what an automatic configuration script says without saying where the script was"},
      {[](auto&, auto& b) { b.NamedBy.clear(); },
       "carries an automatic configuration script that nothing on this machine and nobody pointed at"},
      {[](auto&, auto& b) { b.NamedBy.push_back(""); },
       "counts an unnamed source among the things that pointed at this script"},
      {[](auto&, auto& b) { b.Outcome = ""; },
       "reports an automatic configuration script that was fetched and never says what running it came to"},
      {[](auto&, auto& b) { b.Directives.reset(); },
       "names the entry a client would follow while listing no entries at all"},
      {[](auto&, auto& b) { b.Directives->push_back({.Endpoint = "proxy2:8080"}); },
       "lists an entry of a script's answer with no keyword, which is nothing anybody could act on"},
      {[](auto&, auto& b) { unfetched(b), b.Detail = ""; },
       "says an automatic configuration script could not be fetched and does not say why, which is a defect "
       "here "
       "rather than an answer about that machine"},
      {[](auto&, auto& b) { unfetched(b), b.Outcome = "answered"; }, said},
      {[](auto&, auto& b) { unfetched(b), b.Answer = "DIRECT"; }, said},
      {[](auto&, auto& b) { unfetched(b), b.Directives = std::vector<PACDirective>{{.Kind = "DIRECT"}}; },
       said},
      {[](auto&, auto& b) { unfetched(b), b.Selected = PACDirective{.Kind = "DIRECT"}; }, said},
  };
  expectBreaches(soundPACScript(), &Finding::PACScript, cases);
}

// A proxy that was not asked: it says why and nothing else.
void unasked(ProxyChallenge& b) {
  b = ProxyChallenge{.Endpoint = b.Endpoint, .NamedBy = b.NamedBy, .Detail = "the proxy is not allowed"};
}

TEST(Breach, ProxyChallenge) {
  const std::string answered = "says a proxy was not asked and reports what it answered";
  const std::vector<BreachCase<ProxyChallenge>> cases{
      {[](auto&, auto& b) { b.Endpoint = ""; },
       "carries what a proxy answered without saying which proxy answered it"},
      {[](auto&, auto& b) { b.NamedBy.clear(); },
       "carries a proxy endpoint that nothing on this machine and no script pointed at"},
      {[](auto&, auto& b) { b.NamedBy.insert(b.NamedBy.begin(), ""); },
       "counts an unnamed source among the things that pointed at this proxy"},
      {[](auto&, auto& b) { b.Query = ""; },
       "reports what a proxy answered without saying which question it was asked, and the question decides "
       "what "
       "the answer means"},
      {[](auto&, auto& b) { b.Status = 0; }, "says a proxy was asked and never says what it answered"},
      {[](auto&, auto& b) { b.Schemes.push_back({.Realm = "corp"}); },
       "lists a way of authenticating with no scheme name, which is nothing anybody could act on"},
      {[](auto&, auto& b) { unasked(b), b.Detail = ""; },
       "says a proxy was not asked and does not say why, which is a defect here rather than an answer about "
       "that "
       "machine"},
      {[](auto&, auto& b) { unasked(b), b.Query = "HEAD /"; }, answered},
      {[](auto&, auto& b) { unasked(b), b.Status = 407; }, answered},
      {[](auto&, auto& b) { unasked(b), b.Schemes = {{.Scheme = "Basic"}}; }, answered},
  };
  expectBreaches(soundChallenge(), &Finding::ProxyChallenge, cases);
}

}  // namespace
}  // namespace lv::validate
