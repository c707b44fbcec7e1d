/*
 * Table-driven tests for the proxy-place, divergence, script and challenge rules. Each table
 * starts from the matching sound fixture, and each case edits one or two fields and names the
 * exact sentence it expects. A change to a message or to the order of checks therefore shows up
 * here. Unread, Unfetched and Unasked rebuild a body into its failure form, keeping only the
 * identifying fields plus a reason, so a case can add back a single forbidden field. In cases
 * joined by the comma operator, the helper runs first and the field edit second.
 */
#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

// A place that could not be read: it holds nothing but the reason.
void Unread(ProxyStack& b) {
  // Keeping stack lets the first check pass, and a non-empty detail satisfies the unread-reason
  // check. The only fault left is whatever a case adds.
  b = ProxyStack{.stack = b.stack, .detail = "access denied"};
}

TEST(Breach, ProxyStack) {
  // Every held-content case returns this one sentence, because HoldsContent folds all those fields
  // into a single test.
  const std::string held = "says a proxy configuration place could not be read and reports what it held";
  const std::vector<BreachCase<ProxyStack>> cases{
      {[](auto&, auto& b) { b.stack = ""; },
       "carries what a proxy configuration says without saying which place said it"},
      {[](auto&, auto& b) { Unread(b), b.detail = ""; },
       "says a proxy configuration place could not be read and does not say why, which is a defect here rather than an answer about that machine"},
      {[](auto&, auto& b) { Unread(b), b.servers = std::vector<ProxyServer>{}; }, held},
      {[](auto&, auto& b) { Unread(b), b.selected = ProxyServer{}; }, held},
      {[](auto&, auto& b) { Unread(b), b.bypass_set = true; }, held},
      {[](auto&, auto& b) { Unread(b), b.bypass = "<local>"; }, held},
      {[](auto&, auto& b) { Unread(b), b.bypass_rules = std::vector<ProxyBypassRule>{{.rule = "curl"}}; },
       held},
      {[](auto&, auto& b) { Unread(b), b.pacurl = "http://wpad/wpad.dat"; }, held},
      {[](auto&, auto& b) { Unread(b), b.auto_detect = kTristateNo; }, held},
      {[](auto&, auto& b) { b.servers->clear(); },
       "names a proxy that applies to this target while listing none at all"},
      {[](auto&, auto& b) { b.bypass_set = false; }, "reads an exception list that this place does not hold"},
      {[](auto&, auto& b) { b.bypass_set = false, b.bypass = ""; },
       "reads an exception list that this place does not hold"},
      {[](auto&, auto& b) { b.servers->push_back({.protocol = "http"}); },
       "lists a proxy with no address, which is nothing anybody could connect to"},
      {[](auto&, auto& b) { b.bypass_rules->push_back({.bypasses = true}); },
       "reports whether this target skips the proxy without naming the reading it used"},
  };
  ExpectBreaches(SoundProxyStack(), &Finding::proxy_stack, cases);

  // Built outside the table because it starts from the unread form rather than the fixture. It
  // contrasts with the engaged-empty servers case, where an empty list does count as held.
  Finding sound = SoundProxyStack();
  Unread(*sound.proxy_stack);
  sound.proxy_stack->bypass_rules = std::vector<ProxyBypassRule>{};  // an empty list holds nothing
  EXPECT_EQ(Breach(sound), std::nullopt);
}

TEST(Breach, StackDivergence) {
  const std::vector<BreachCase<StackDivergence>> cases{
      {[](auto&, auto& b) { b.divergence_class = ""; },
       "compares this machine's proxy configuration places without saying how they came out"},
      {[](auto&, auto& b) { b.stacks.pop_back(); },
       "reports how proxy configuration places differ after reading 1 of them, and a difference needs two"},
      {[](auto&, auto& b) { b.stacks.push_back(""); },
       "counts an unnamed place among the proxy configuration places it compared"},
  };
  ExpectBreaches(SoundDivergence(), &Finding::stack_divergence, cases);
}

// A script that could not be fetched: it says why and nothing else.
void Unfetched(PACScript& b) {
  // fetched is left at its default, which these cases rely on to reach the not-fetched branch.
  // Only url, named_by and a reason survive.
  b = PACScript{.url = b.url, .named_by = b.named_by, .detail = "the server answered 404"};
}

TEST(Breach, PACScript) {
  const std::string said =
      "says an automatic configuration script could not be fetched and reports what it said";
  const std::vector<BreachCase<PACScript>> cases{
      {[](auto&, auto& b) { b.url = ""; },
       "carries what an automatic configuration script says without saying where the script was"},
      {[](auto&, auto& b) { b.named_by.clear(); },
       "carries an automatic configuration script that nothing on this machine and nobody pointed at"},
      {[](auto&, auto& b) { b.named_by.push_back(""); },
       "counts an unnamed source among the things that pointed at this script"},
      {[](auto&, auto& b) { b.outcome = ""; },
       "reports an automatic configuration script that was fetched and never says what running it came to"},
      {[](auto&, auto& b) { b.directives.reset(); },
       "names the entry a client would follow while listing no entries at all"},
      {[](auto&, auto& b) { b.directives->push_back({.endpoint = "proxy2:8080"}); },
       "lists an entry of a script's answer with no keyword, which is nothing anybody could act on"},
      {[](auto&, auto& b) { Unfetched(b), b.detail = ""; },
       "says an automatic configuration script could not be fetched and does not say why, which is a defect here rather than an answer about that machine"},
      {[](auto&, auto& b) { Unfetched(b), b.outcome = "answered"; }, said},
      {[](auto&, auto& b) { Unfetched(b), b.answer = "DIRECT"; }, said},
      {[](auto&, auto& b) { Unfetched(b), b.directives = std::vector<PACDirective>{{.kind = "DIRECT"}}; },
       said},
      {[](auto&, auto& b) { Unfetched(b), b.selected = PACDirective{.kind = "DIRECT"}; }, said},
  };
  ExpectBreaches(SoundPacScript(), &Finding::pac_script, cases);
}

// A proxy that was not asked: it says why and nothing else.
void Unasked(ProxyChallenge& b) {
  // asked is left at its default, so these cases reach the not-asked branch with only the
  // endpoint, its sources and a reason.
  b = ProxyChallenge{.endpoint = b.endpoint, .named_by = b.named_by, .detail = "the proxy is not allowed"};
}

TEST(Breach, ProxyChallenge) {
  const std::string answered = "says a proxy was not asked and reports what it answered";
  const std::vector<BreachCase<ProxyChallenge>> cases{
      {[](auto&, auto& b) { b.endpoint = ""; },
       "carries what a proxy answered without saying which proxy answered it"},
      {[](auto&, auto& b) { b.named_by.clear(); },
       "carries a proxy endpoint that nothing on this machine and no script pointed at"},
      {[](auto&, auto& b) { b.named_by.insert(b.named_by.begin(), ""); },
       "counts an unnamed source among the things that pointed at this proxy"},
      {[](auto&, auto& b) { b.query = ""; },
       "reports what a proxy answered without saying which question it was asked, and the question decides what the answer means"},
      {[](auto&, auto& b) { b.status = 0; }, "says a proxy was asked and never says what it answered"},
      {[](auto&, auto& b) { b.schemes.push_back({.realm = "corp"}); },
       "lists a way of authenticating with no scheme name, which is nothing anybody could act on"},
      {[](auto&, auto& b) { Unasked(b), b.detail = ""; },
       "says a proxy was not asked and does not say why, which is a defect here rather than an answer about that machine"},
      {[](auto&, auto& b) { Unasked(b), b.query = "HEAD /"; }, answered},
      {[](auto&, auto& b) { Unasked(b), b.status = 407; }, answered},
      {[](auto&, auto& b) { Unasked(b), b.schemes = {{.scheme = "Basic"}}; }, answered},
  };
  ExpectBreaches(SoundChallenge(), &Finding::proxy_challenge, cases);
}

}  // namespace
}  // namespace lv::validate
