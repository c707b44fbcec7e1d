#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

TEST(Breach, EverySoundFindingKeepsEveryRule) {
  for (const Finding& f : SoundFindings()) EXPECT_EQ(Breach(f), std::nullopt) << f.kind.String();
}

TEST(Breach, FindingRulesComeBeforeTheBody) {
  const std::vector<BreachCase<EnvironmentVariable>> cases{
      {[](Finding& f, auto&) { f.kind = FindingKind("dns_answer"); },
       "carries the kind \"dns_answer\", which is outside the registry"},
      // The kind is checked before the summary, the summary before the source, all before the body.
      {[](Finding& f, auto& b) { f.summary = "", f.source = Source(""), b.name = ""; },
       "carries no summary, and the summary is the one line a surface can render without knowing the kind"},
      {[](Finding& f, auto&) { f.source = Source(""); },
       "carries the source \"\", so it does not say how strongly it is known"},
      {[](Finding& f, auto&) { f.source = Source("guessed\n"); },
       "carries the source \"guessed\\n\", so it does not say how strongly it is known"},
  };
  ExpectBreaches(SoundEnvironment(), &Finding::environment_variable, cases);
}

TEST(Breach, ExactlyTheOwnBody) {
  Finding missing = SoundTrustStore();
  missing.trust_store.reset();
  EXPECT_EQ(Breach(missing), "says it is trust_store and carries no body of that kind");

  Finding both = SoundTrustStore();
  both.tls_handshake = SoundHandshake().tls_handshake;
  EXPECT_EQ(Breach(both), "says it is trust_store and carries a tls_handshake body as well");

  // Kinds are walked in registry order, so a stray body listed before the own kind is named first.
  Finding late = SoundChallenge();
  late.proxy_challenge.reset();
  late.environment_variable = SoundEnvironment().environment_variable;
  EXPECT_EQ(Breach(late), "says it is proxy_challenge and carries a environment_variable body as well");
}

TEST(Breach, EnvironmentVariable) {
  const std::vector<BreachCase<EnvironmentVariable>> cases{
      {[](auto&, auto& b) { b.name = ""; },
       "carries an environment variable with no name, which would render as a row with nothing in front of it"},
      {[](auto&, auto& b) { b.set = false; },
       "says HTTPS_PROXY is not set and carries a value for it anyway"},
      {[](auto&, auto& b) { b.set = false, b.value = "", b.carried_credentials = true; },
       "says HTTPS_PROXY is not set and that masking took something out of it"},
  };
  ExpectBreaches(SoundEnvironment(), &Finding::environment_variable, cases);
}

TEST(Breach, NameResolution) {
  auto system = [](NameResolution& b) {
    b.view = kViewSystem, b.resolver = "", b.query_type = "", b.response_code = "";
  };
  const std::vector<BreachCase<NameResolution>> cases{
      {[](auto&, auto& b) { b.name = ""; },
       "carries a resolution answer for no name, which would render as a row with nothing in front of it"},
      {[](auto&, auto& b) { b.view = ResolutionView("both"); },
       "was seen through the view \"both\", so it does not say which of the two lenses it came from"},
      {[](auto&, auto& b) { b.duration_ms = -3; }, "says resolving example.test took -3 milliseconds"},
      {[](auto&, auto& b) { b.divergence = Divergence("sideways"); },
       "says the two views of example.test diverge as \"sideways\", which is outside the closed list of classes this program names"},
      {[](auto&, auto& b) { b.divergence = kDivergenceAgree; },
       "is a direct query for example.test and carries the divergence \"agree\", which describes the pair of views rather than this one answer"},
      {[&](auto&, auto& b) { system(b), b.resolver = "192.0.2.53", b.response_code = "NOERROR"; },
       "is the system view of example.test and names 192.0.2.53 as the resolver that answered, which this system does not report"},
      {[&](auto&, auto& b) { system(b), b.response_code = "NOERROR", b.query_type = "A"; },
       "is the system view of example.test and carries the response code NOERROR, which the system resolver does not hand back"},
      {[&](auto&, auto& b) { system(b), b.query_type = "AAAA"; },
       "is the system view of example.test and says it asked for AAAA, which that view does not split by"},
      {[](Finding& f, auto& b) { f.source = kSourceDerived, b.resolver = ""; },
       "is our own query for example.test and says it was derived rather than observed"},
      {[](auto&, auto& b) { b.resolver = "", b.query_type = ""; },
       "is a direct query for example.test and cannot say which resolver was asked"},
      {[](auto&, auto& b) { b.query_type = ""; },
       "is a direct query for example.test and does not say which record type it asked for"},
      {[](auto&, auto& b) { b.response_code = ""; },
       "is a direct query for example.test and says neither what the resolver answered nor why it did not, which is the one thing this view exists to establish"},
      {[](auto&, auto& b) { b.no_answer = kNoAnswerTimeout; },
       "is a direct query for example.test carrying the response code NOERROR and also the reason \"timeout\" for having none"},
      {[](auto&, auto& b) { b.response_code = "", b.no_answer = NoAnswer("lost"); },
       "says resolving example.test produced no answer because \"lost\", which is outside the closed list"},
      {[](auto&, auto& b) {
         b.response_code = "", b.no_answer = kNoAnswerTimeout, b.addresses.push_back("::1");
       },
       "says resolving example.test produced no answer (timeout) and lists 2 address(es) from it"},
      {[](auto&, auto& b) { b.response_code = "NXDOMAIN"; },
       "says example.test does not exist and lists 1 address(es) for it"},
  };
  ExpectBreaches(SoundResolution(), &Finding::name_resolution, cases);
}

TEST(Breach, SoundResolutionViews) {
  const std::vector<BreachCase<NameResolution>> cases{
      {[](auto&, auto& b) {
         b.view = kViewSystem, b.resolver = b.query_type = b.response_code = "",
         b.divergence = kDivergenceOneSided;
       },
       std::nullopt},
      {[](auto&, auto& b) { b.response_code = "", b.no_answer = kNoAnswerNotAsked, b.addresses.clear(); },
       std::nullopt},
  };
  ExpectBreaches(SoundResolution(), &Finding::name_resolution, cases);
}

}  // namespace
}  // namespace lv::validate
