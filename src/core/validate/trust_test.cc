#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

void Trusts(TrustStore& b) {
  b.trusts_presented_chain = true, b.trust_failure = {}, b.refusal_detail = "", b.fix.reset();
}

void NotAssessed(TrustStore& b) {
  Trusts(b), b.trusts_presented_chain.reset(), b.trust_anchor_count = 0,
                                               b.not_assessed = "the store could not be read";
}

// The platform's own store, which has no path.
void PlatformStore(TrustStore& b) {
  b.runtime = "system-store", b.instance = "LocalMachine", b.store_form = kFormSystem, b.store_path = "";
}

// A row with no store of its own that takes the platform's judgement.
void Deferring(TrustStore& b) {
  b.runtime = "git", b.store_form = kFormSystem, b.store_path = "", b.fix.reset();
  b.defers_to = StoreRef{.runtime = "system-store", .instance = "LocalMachine"};
}

TEST(Breach, TrustStore) {
  const std::vector<BreachCase<TrustStore>> cases{
      {[](auto&, auto& b) { b.runtime = ""; },
       "carries no runtime, and a store belonging to nothing is a row nobody can act on"},
      {[](auto&, auto& b) { b.instance = ""; },
       "carries no instance, and a runtime alone cannot tell two stores of it apart"},
      {[](auto&, auto& b) { b.store_form = StoreForm("folder"); },
       "carries the store form \"folder\", which is outside the registry"},
      {[](auto&, auto& b) { b.store_path = ""; },
       "calls the store a file and gives no path, and a path is the one thing a person needs to act"},
      {[](auto&, auto& b) { b.store_form = kFormBuiltin; },
       "calls the store a list compiled into the program and gives a path, which no edit there would change"},
      {[](auto&, auto& b) { b.trust_anchor_count = -1; }, "reports -1 trust anchors, which is not a count"},
      {[](auto&, auto& b) { b.selected_by.reset(); },
       "carries no selection list at all, and an empty one is the answer when nothing selects this instance"},
      {[](auto&, auto& b) { b.runtime = "pip"; },
       "judges a chain for pip without saying which of pip's two lists it judged"},
      {[](auto&, auto& b) { NotAssessed(b), b.runtime = "pip", b.variant = "system"; },
       "is a pip row of the variant \"system\", and only \"truststore\" and \"certifi\" say which list pip trusts"},
      {[](auto&, auto& b) { NotAssessed(b), b.not_assessed = ""; },
       "gives no verdict on the presented chain and does not say why, and silence about a failure is forbidden"},
      {[](auto&, auto& b) { NotAssessed(b), b.trust_anchor_count = 3; },
       "could not read the store and still counts anchors in it, which nothing could have counted"},
      {[](auto&, auto& b) { b.not_assessed = "timeout"; },
       "gives a verdict on the presented chain and also says why it could not"},
      {[](auto&, auto& b) { b.unreadable_count = -2; },
       "reports -2 certificates it could not read, which is not a count"},
      {[](auto&, auto& b) { b.unreadable_count = 2; },
       "counts certificates it could not read beside a chain it did not trust, and such a refusal cannot be told"},
      {[](auto&, auto& b) { NotAssessed(b), b.unreadable_count = 1; },
       "counts certificates it could not read beside a chain it did not trust, and such a refusal cannot be told"},
      {[](auto&, auto& b) { b.trust_failure = {}; },
       "refuses the presented chain and does not say in which way, and only one of those ways is fixable"},
      {[](auto&, auto& b) { Trusts(b), b.trust_failure = kFailureExpired; },
       "names a way of refusing the presented chain that it did not refuse"},
      {[](auto&, auto& b) { NotAssessed(b), b.refusal_detail = "expired"; },
       "explains a refusal of the presented chain that it did not make"},
      {[](auto&, auto& b) { b.trust_failure = TrustFailure("revoked"); },
       "carries the trust failure \"revoked\", which is outside the registry"},
      {[](auto&, auto& b) {
         b.trust_failure = kFailureExpired, b.fix.reset(), b.platform_list_closes = true;
       },
       "says the platform's list would close the chain, and only a chain refused for an unknown authority is one more certificates close"},
      {[](auto&, auto& b) { Deferring(b), b.defers_to->runtime = "curl"; },
       "defers to a \"curl\" row, and only the platform's own store is one a runtime defers to"},
      {[](auto&, auto& b) { Deferring(b), b.defers_to->instance = ""; },
       "defers to the platform's own store without saying which instance of it"},
      {[](auto&, auto& b) { Deferring(b), PlatformStore(b); },
       "is the platform's own store and defers to it as well, which judges one store twice"},
      {[](auto&, auto& b) { Deferring(b), b.store_path = "C:/git/ca.crt"; },
       "defers to the platform's own store and also names a file of its own"},
      {[](auto&, auto& b) { Deferring(b), b.store_form = kFormFile, b.store_path = "C:/git/ca.crt"; },
       "defers to the platform's own store and also names a file of its own"},
  };
  ExpectBreaches(SoundTrustStore(), &Finding::trust_store, cases);
}

TEST(Breach, TrustStoreRemediation) {
  const std::vector<BreachCase<TrustStore>> cases{
      {[](auto&, auto& b) {
         auto fix = b.fix;
         Trusts(b), b.fix = fix;
       },
       "carries a remediation command for a store that did not refuse the presented chain"},
      {[](auto&, auto& b) { b.trust_failure = kFailureExpired; },
       "carries a remediation command for a store that refused the chain because a certificate in the path is past its validity, which importing a certificate does not repair"},
      {[](auto&, auto& b) { PlatformStore(b), b.store_path = "C:/Windows"; },
       "carries a remediation command for the platform's own store and a path beside it, and that store has no path to name"},
      {[](auto&, auto& b) { b.runtime = "java", b.store_form = kFormBuiltin, b.store_path = ""; },
       "carries a remediation command for a store that is not a file, so the command could only name a file nobody chose"},
      {[](auto&, auto& b) { b.runtime = "git", b.store_form = kFormSystem, b.store_path = ""; },
       "carries a remediation command for a store that is not a file, so the command could only name a file nobody chose"},
      {[](auto&, auto& b) { b.fix->command = ""; }, "carries a remediation with no command in it"},
      {[](auto&, auto& b) { b.fix->placeholders.reset(); },
       "carries a remediation with no placeholder list, and an empty one is the answer for a command that is ready to paste"},
      {[](auto&, auto& b) { b.fix->requires_elevation = true; },
       "says its remediation needs elevated rights and does not say why"},
      {[](auto&, auto& b) { b.fix->elevation = "the file belongs to the administrators"; },
       "says its remediation needs no elevated rights and explains why it does"},
      {[](auto&, auto& b) { b.fix->placeholders->insert(b.fix->placeholders->begin(), ""); },
       "names an empty placeholder, which no reader could find in the command"},
      {[](auto&, auto& b) { b.fix->placeholders->push_back("<bundle>"); },
       "names the placeholder \"<bundle>\", which does not appear in the command it belongs to"},
  };
  ExpectBreaches(SoundTrustStore(), &Finding::trust_store, cases);
}

// Rows that must pass: the pathless stores with a fix, a deferring row, pip's two lists, a trusted
// store counting unreadable certificates.
TEST(Breach, SoundTrustStoreRows) {
  const std::vector<BreachCase<TrustStore>> cases{
      {[](auto&, auto& b) { PlatformStore(b); }, std::nullopt},
      {[](auto&, auto& b) { b.runtime = "node", b.store_form = kFormBuiltin, b.store_path = ""; },
       std::nullopt},
      {[](auto&, auto& b) { b.runtime = "python", b.store_form = kFormSystem, b.store_path = ""; },
       std::nullopt},
      {[](auto&, auto& b) { Deferring(b), b.platform_list_closes = true; }, std::nullopt},
      {[](auto&, auto& b) { b.runtime = "pip", b.variant = "certifi"; }, std::nullopt},
      {[](auto&, auto& b) { NotAssessed(b), b.runtime = "pip"; }, std::nullopt},
      {[](auto&, auto& b) { Trusts(b), b.unreadable_count = 4; }, std::nullopt},
  };
  ExpectBreaches(SoundTrustStore(), &Finding::trust_store, cases);
}

}  // namespace
}  // namespace lv::validate
