#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

TEST(Breach, SigningAuthority) {
  const std::string accusation =
      " while naming no inspection product, and every other field here has the same value for a middlebox and for an organisation's own authority";
  const std::vector<BreachCase<SigningAuthority>> cases{
      {[](auto&, auto& b) { b.issuer = ""; },
       "names no issuer, and RFC 5280 section 4.1.2.4 forbids a certificate with an empty one"},
      {[](auto&, auto& b) { b.leaf_fingerprint = ""; },
       "carries no fingerprint, so the claim it makes could not be checked against anybody else's tools"},
      {[](auto&, auto& b) { b.held_by = AnchorHolding("most_stores"); },
       "says the signer is held by \"most_stores\", which is outside the registry"},
      {[](auto&, auto& b) { b.trusting_stores.reset(), b.refusing_stores.reset(); },
       "leaves the trusting stores unset, and an empty list is an answer while a missing one is not"},
      {[](auto&, auto& b) { b.refusing_stores.reset(); },
       "leaves the refusing stores unset, and an empty list is an answer while a missing one is not"},
      {[](auto&, auto& b) { b.caveat = ""; },
       "carries no caveat, and a claim of this sort travels with what it does not settle or it does not travel"},
      {[](auto&, auto& b) { b.inspection = Inspection{.matched_attribute = "O"}; },
       "names an inspection product with no name, so the one fact that would make the sentence sayable is missing"},
      {[](auto&, auto& b) { b.inspection = Inspection{.product = "Zscaler"}; },
       "names an inspection product without saying which part of the issuer carried the name, and a claim of this sort travels with what it rests on or it does not travel"},
      {[](Finding& f, auto&) { f.summary = "possible MITM by CN=Corp Root"; }, "says \"mitm\"" + accusation},
      // The issuer is taken out whatever its case, and only where the summary repeats it.
      {[](Finding& f, auto& b) {
         b.issuer = "CN=Intercept Ltd", f.summary = "cn=INTERCEPT ltd is intercepting";
       },
       "says \"intercept\"" + accusation},
      {[](auto&, auto& b) { b.caveat = "may be a man in the middle or an eavesdropper"; },
       "says \"eavesdrop\"" + accusation},
      {[](auto&, auto& b) { b.held_by = kHeldByNoStores; },
       "says no store holds the signer while naming a store that does"},
      {[](auto&, auto& b) {
         b.held_by = kHeldByNoStores, b.trusting_stores->clear(), b.refusing_stores->clear();
       },
       "says no store holds the signer while naming a store that does"},
      {[](auto&, auto& b) { b.held_by = kHeldByAllStores; },
       "says every store holds the signer while naming a store that refused it"},
      {[](auto&, auto& b) {
         b.held_by = kHeldByAllStores, b.trusting_stores->clear(), b.refusing_stores->clear();
       },
       "says every store holds the signer while naming a store that refused it"},
      {[](auto&, auto& b) { b.trusting_stores->clear(); },
       "says some stores hold the signer and some do not, and does not name both sides"},
      {[](auto&, auto& b) {
         b.inspection = Inspection{.product = "Zscaler", .matched_attribute = "O"},
         b.refusing_stores->clear();
       },
       "says some stores hold the signer and some do not, and does not name both sides"},
  };
  ExpectBreaches(SoundAuthority(), &Finding::signing_authority, cases);
}

TEST(Breach, SoundAuthorityClaims) {
  const std::vector<BreachCase<SigningAuthority>> cases{
      // An organisation named for the word, repeated by the summary, is not an accusation.
      {[](Finding& f, auto& b) {
         b.issuer = "O=Intercept Systems", f.summary = "signed by O=Intercept Systems";
       },
       std::nullopt},
      {[](Finding& f, auto&) { f.summary = "signed by the Summitmaster CA"; }, std::nullopt},
      {[](Finding& f, auto& b) {
         b.inspection = Inspection{.product = "Zscaler", .matched_attribute = "O"};
         f.summary = "TLS inspection (MITM) by Zscaler";
       },
       std::nullopt},
      {[](auto&, auto& b) { b.held_by = kHeldByNoStores, b.trusting_stores->clear(); }, std::nullopt},
      {[](auto&, auto& b) { b.held_by = kHeldByAllStores, b.refusing_stores->clear(); }, std::nullopt},
  };
  ExpectBreaches(SoundAuthority(), &Finding::signing_authority, cases);
}

}  // namespace
}  // namespace lv::validate
