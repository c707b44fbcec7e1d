#include "core/validate/fixtures_test.h"

namespace lv::validate {
namespace {

void trusts(TrustStore& b) {
  b.TrustsPresentedChain = true, b.TrustFailure = {}, b.RefusalDetail = "", b.Fix.reset();
}

void notAssessed(TrustStore& b) {
  trusts(b), b.TrustsPresentedChain.reset(), b.TrustAnchorCount = 0,
                                             b.NotAssessed = "the store could not be read";
}

// The platform's own store, which has no path.
void platformStore(TrustStore& b) {
  b.Runtime = "system-store", b.Instance = "LocalMachine", b.StoreForm = FormSystem, b.StorePath = "";
}

// A row with no store of its own that takes the platform's judgement.
void deferring(TrustStore& b) {
  b.Runtime = "git", b.StoreForm = FormSystem, b.StorePath = "", b.Fix.reset();
  b.DefersTo = StoreRef{.Runtime = "system-store", .Instance = "LocalMachine"};
}

TEST(Breach, TrustStore) {
  const std::vector<BreachCase<TrustStore>> cases{
      {[](auto&, auto& b) { b.Runtime = ""; },
       "carries no runtime, and a store belonging to nothing is a row nobody can act on"},
      {[](auto&, auto& b) { b.Instance = ""; },
       "carries no instance, and a runtime alone cannot tell two stores of it apart"},
      {[](auto&, auto& b) { b.StoreForm = StoreForm("folder"); },
       "carries the store form \"folder\", which is outside the registry"},
      {[](auto&, auto& b) { b.StorePath = ""; },
       "calls the store a file and gives no path, and a path is the one thing a person needs to act"},
      {[](auto&, auto& b) { b.StoreForm = FormBuiltin; },
       "calls the store a list compiled into the program and gives a path, which no edit there would change"},
      {[](auto&, auto& b) { b.TrustAnchorCount = -1; }, "reports -1 trust anchors, which is not a count"},
      {[](auto&, auto& b) { b.SelectedBy.reset(); },
       "carries no selection list at all, and an empty one is the answer when nothing selects this instance"},
      {[](auto&, auto& b) { b.Runtime = "pip"; },
       "judges a chain for pip without saying which of pip's two lists it judged"},
      {[](auto&, auto& b) { notAssessed(b), b.Runtime = "pip", b.Variant = "system"; },
       "is a pip row of the variant \"system\", and only \"truststore\" and \"certifi\" say which list pip "
       "trusts"},
      {[](auto&, auto& b) { notAssessed(b), b.NotAssessed = ""; },
       "gives no verdict on the presented chain and does not say why, and silence about a failure is "
       "forbidden"},
      {[](auto&, auto& b) { notAssessed(b), b.TrustAnchorCount = 3; },
       "could not read the store and still counts anchors in it, which nothing could have counted"},
      {[](auto&, auto& b) { b.NotAssessed = "timeout"; },
       "gives a verdict on the presented chain and also says why it could not"},
      {[](auto&, auto& b) { b.UnreadableCount = -2; },
       "reports -2 certificates it could not read, which is not a count"},
      {[](auto&, auto& b) { b.UnreadableCount = 2; },
       "counts certificates it could not read beside a chain it did not trust, and such a refusal cannot be "
       "told"},
      {[](auto&, auto& b) { notAssessed(b), b.UnreadableCount = 1; },
       "counts certificates it could not read beside a chain it did not trust, and such a refusal cannot be "
       "told"},
      {[](auto&, auto& b) { b.TrustFailure = {}; },
       "refuses the presented chain and does not say in which way, and only one of those ways is fixable"},
      {[](auto&, auto& b) { trusts(b), b.TrustFailure = FailureExpired; },
       "names a way of refusing the presented chain that it did not refuse"},
      {[](auto&, auto& b) { notAssessed(b), b.RefusalDetail = "expired"; },
       "explains a refusal of the presented chain that it did not make"},
      {[](auto&, auto& b) { b.TrustFailure = TrustFailure("revoked"); },
       "carries the trust failure \"revoked\", which is outside the registry"},
      {[](auto&, auto& b) { b.TrustFailure = FailureExpired, b.Fix.reset(), b.PlatformListCloses = true; },
       "says the platform's list would close the chain, and only a chain refused for an unknown authority is "
       "one "
       "more certificates close"},
      {[](auto&, auto& b) { deferring(b), b.DefersTo->Runtime = "curl"; },
       "defers to a \"curl\" row, and only the platform's own store is one a runtime defers to"},
      {[](auto&, auto& b) { deferring(b), b.DefersTo->Instance = ""; },
       "defers to the platform's own store without saying which instance of it"},
      {[](auto&, auto& b) { deferring(b), platformStore(b); },
       "is the platform's own store and defers to it as well, which judges one store twice"},
      {[](auto&, auto& b) { deferring(b), b.StorePath = "C:/git/ca.crt"; },
       "defers to the platform's own store and also names a file of its own"},
      {[](auto&, auto& b) { deferring(b), b.StoreForm = FormFile, b.StorePath = "C:/git/ca.crt"; },
       "defers to the platform's own store and also names a file of its own"},
  };
  expectBreaches(soundTrustStore(), &Finding::TrustStore, cases);
}

TEST(Breach, TrustStoreRemediation) {
  const std::vector<BreachCase<TrustStore>> cases{
      {[](auto&, auto& b) {
         auto fix = b.Fix;
         trusts(b), b.Fix = fix;
       },
       "carries a remediation command for a store that did not refuse the presented chain"},
      {[](auto&, auto& b) { b.TrustFailure = FailureExpired; },
       "carries a remediation command for a store that refused the chain because a certificate in the path "
       "is past "
       "its validity, which importing a certificate does not repair"},
      {[](auto&, auto& b) { platformStore(b), b.StorePath = "C:/Windows"; },
       "carries a remediation command for the platform's own store and a path beside it, and that store has "
       "no path "
       "to name"},
      {[](auto&, auto& b) { b.Runtime = "java", b.StoreForm = FormBuiltin, b.StorePath = ""; },
       "carries a remediation command for a store that is not a file, so the command could only name a file "
       "nobody "
       "chose"},
      {[](auto&, auto& b) { b.Runtime = "git", b.StoreForm = FormSystem, b.StorePath = ""; },
       "carries a remediation command for a store that is not a file, so the command could only name a file "
       "nobody "
       "chose"},
      {[](auto&, auto& b) { b.Fix->Command = ""; }, "carries a remediation with no command in it"},
      {[](auto&, auto& b) { b.Fix->Placeholders.reset(); },
       "carries a remediation with no placeholder list, and an empty one is the answer for a command that is "
       "ready "
       "to paste"},
      {[](auto&, auto& b) { b.Fix->RequiresElevation = true; },
       "says its remediation needs elevated rights and does not say why"},
      {[](auto&, auto& b) { b.Fix->Elevation = "the file belongs to the administrators"; },
       "says its remediation needs no elevated rights and explains why it does"},
      {[](auto&, auto& b) { b.Fix->Placeholders->insert(b.Fix->Placeholders->begin(), ""); },
       "names an empty placeholder, which no reader could find in the command"},
      {[](auto&, auto& b) { b.Fix->Placeholders->push_back("<bundle>"); },
       "names the placeholder \"<bundle>\", which does not appear in the command it belongs to"},
  };
  expectBreaches(soundTrustStore(), &Finding::TrustStore, cases);
}

// Rows that must pass: the pathless stores with a fix, a deferring row, pip's two lists, a trusted
// store counting unreadable certificates.
TEST(Breach, SoundTrustStoreRows) {
  const std::vector<BreachCase<TrustStore>> cases{
      {[](auto&, auto& b) { platformStore(b); }, ""},
      {[](auto&, auto& b) { b.Runtime = "node", b.StoreForm = FormBuiltin, b.StorePath = ""; }, ""},
      {[](auto&, auto& b) { b.Runtime = "python", b.StoreForm = FormSystem, b.StorePath = ""; }, ""},
      {[](auto&, auto& b) { deferring(b), b.PlatformListCloses = true; }, ""},
      {[](auto&, auto& b) { b.Runtime = "pip", b.Variant = "certifi"; }, ""},
      {[](auto&, auto& b) { notAssessed(b), b.Runtime = "pip"; }, ""},
      {[](auto&, auto& b) { trusts(b), b.UnreadableCount = 4; }, ""},
  };
  expectBreaches(soundTrustStore(), &Finding::TrustStore, cases);
}

}  // namespace
}  // namespace lv::validate
