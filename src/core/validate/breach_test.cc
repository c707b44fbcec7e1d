#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

TEST(Breach, EverySoundFindingKeepsEveryRule) {
  for (const Finding& f : soundFindings()) EXPECT_EQ(Breach(f), "") << f.Kind.String();
}

TEST(Breach, FindingRulesComeBeforeTheBody) {
  const std::vector<BreachCase<EnvironmentVariable>> cases{
      {[](Finding& f, auto&) { f.Kind = FindingKind("dns_answer"); },
       "carries the kind \"dns_answer\", which is outside the registry"},
      // The kind is checked before the summary, the summary before the source, all before the body.
      {[](Finding& f, auto& b) { f.Summary = "", f.Source = Source(""), b.Name = ""; },
       "carries no summary, and the summary is the one line a surface can render without knowing the kind"},
      {[](Finding& f, auto&) { f.Source = Source(""); },
       "carries the source \"\", so it does not say how strongly it is known"},
      {[](Finding& f, auto&) { f.Source = Source("guessed\n"); },
       "carries the source \"guessed\\n\", so it does not say how strongly it is known"},
  };
  expectBreaches(soundEnvironment(), &Finding::EnvironmentVariable, cases);
}

TEST(Breach, ExactlyTheOwnBody) {
  Finding missing = soundTrustStore();
  missing.TrustStore.reset();
  EXPECT_EQ(Breach(missing), "says it is trust_store and carries no body of that kind");

  Finding both = soundTrustStore();
  both.TLSHandshake = soundHandshake().TLSHandshake;
  EXPECT_EQ(Breach(both), "says it is trust_store and carries a tls_handshake body as well");

  // Kinds are walked in registry order, so a stray body listed before the own kind is named first.
  Finding late = soundChallenge();
  late.ProxyChallenge.reset();
  late.EnvironmentVariable = soundEnvironment().EnvironmentVariable;
  EXPECT_EQ(Breach(late), "says it is proxy_challenge and carries a environment_variable body as well");
}

TEST(Breach, EnvironmentVariable) {
  const std::vector<BreachCase<EnvironmentVariable>> cases{
      {[](auto&, auto& b) { b.Name = ""; },
       "carries an environment variable with no name, which would render as a row with nothing in front of "
       "it"},
      {[](auto&, auto& b) { b.Set = false; },
       "says HTTPS_PROXY is not set and carries a value for it anyway"},
      {[](auto&, auto& b) { b.Set = false, b.Value = "", b.CarriedCredentials = true; },
       "says HTTPS_PROXY is not set and that masking took something out of it"},
  };
  expectBreaches(soundEnvironment(), &Finding::EnvironmentVariable, cases);
}

TEST(Breach, NameResolution) {
  auto system = [](NameResolution& b) {
    b.View = ViewSystem, b.Resolver = "", b.QueryType = "", b.ResponseCode = "";
  };
  const std::vector<BreachCase<NameResolution>> cases{
      {[](auto&, auto& b) { b.Name = ""; },
       "carries a resolution answer for no name, which would render as a row with nothing in front of it"},
      {[](auto&, auto& b) { b.View = ResolutionView("both"); },
       "was seen through the view \"both\", so it does not say which of the two lenses it came from"},
      {[](auto&, auto& b) { b.DurationMS = -3; }, "says resolving example.test took -3 milliseconds"},
      {[](auto&, auto& b) { b.Divergence = Divergence("sideways"); },
       "says the two views of example.test diverge as \"sideways\", which is outside the closed list of "
       "classes "
       "this program names"},
      {[](auto&, auto& b) { b.Divergence = DivergenceAgree; },
       "is a direct query for example.test and carries the divergence \"agree\", which describes the pair of "
       "views "
       "rather than this one answer"},
      {[&](auto&, auto& b) { system(b), b.Resolver = "192.0.2.53", b.ResponseCode = "NOERROR"; },
       "is the system view of example.test and names 192.0.2.53 as the resolver that answered, which this "
       "system "
       "does not report"},
      {[&](auto&, auto& b) { system(b), b.ResponseCode = "NOERROR", b.QueryType = "A"; },
       "is the system view of example.test and carries the response code NOERROR, which the system resolver "
       "does "
       "not hand back"},
      {[&](auto&, auto& b) { system(b), b.QueryType = "AAAA"; },
       "is the system view of example.test and says it asked for AAAA, which that view does not split by"},
      {[](Finding& f, auto& b) { f.Source = SourceDerived, b.Resolver = ""; },
       "is our own query for example.test and says it was derived rather than observed"},
      {[](auto&, auto& b) { b.Resolver = "", b.QueryType = ""; },
       "is a direct query for example.test and cannot say which resolver was asked"},
      {[](auto&, auto& b) { b.QueryType = ""; },
       "is a direct query for example.test and does not say which record type it asked for"},
      {[](auto&, auto& b) { b.ResponseCode = ""; },
       "is a direct query for example.test and says neither what the resolver answered nor why it did not, "
       "which "
       "is the one thing this view exists to establish"},
      {[](auto&, auto& b) { b.NoAnswer = NoAnswerTimeout; },
       "is a direct query for example.test carrying the response code NOERROR and also the reason "
       "\"timeout\" for "
       "having none"},
      {[](auto&, auto& b) { b.ResponseCode = "", b.NoAnswer = NoAnswer("lost"); },
       "says resolving example.test produced no answer because \"lost\", which is outside the closed list"},
      {[](auto&, auto& b) {
         b.ResponseCode = "", b.NoAnswer = NoAnswerTimeout, b.Addresses.push_back("::1");
       },
       "says resolving example.test produced no answer (timeout) and lists 2 address(es) from it"},
      {[](auto&, auto& b) { b.ResponseCode = "NXDOMAIN"; },
       "says example.test does not exist and lists 1 address(es) for it"},
  };
  expectBreaches(soundResolution(), &Finding::NameResolution, cases);
}

TEST(Breach, SoundResolutionViews) {
  const std::vector<BreachCase<NameResolution>> cases{
      {[](auto&, auto& b) {
         b.View = ViewSystem, b.Resolver = b.QueryType = b.ResponseCode = "",
         b.Divergence = DivergenceOneSided;
       },
       ""},
      {[](auto&, auto& b) { b.ResponseCode = "", b.NoAnswer = NoAnswerNotAsked, b.Addresses.clear(); }, ""},
  };
  expectBreaches(soundResolution(), &Finding::NameResolution, cases);
}

}  // namespace
}  // namespace lv::validate
