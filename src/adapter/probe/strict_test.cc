// Which rule of OpenSSL's strict checking a chain is refused for, as the sentence names it: one
// certificate of a well-formed chain changed at a time.
#include <functional>

#include <gtest/gtest.h>

#include "adapter/probe/mint_test.h"
#include "adapter/probe/verify_internal.h"

namespace lv::probe {
namespace {

using namespace mint;

// Which of the three certificates in the chain a case changes. The loop copies the matching
// well-formed spec and swaps in the changed copy only at that place.
enum class Place { kLeaf, kIntermediate, kRoot };

// One row of the table. The name labels failure messages, change edits a copy of the well-formed
// spec, and rule and undetermined together decide the text the breach must end with.
struct Case {
  std::string name;
  Place place;
  std::function<void(Spec&)> change;
  // When set, this phrase must sit just before the fixed tail of the breach text. When empty,
  // FirstBreach must find no breach at all.
  std::string rule;  // empty: the chain keeps every rule
  // Must equal breach->undetermined, and it picks which of the two tails the breach text must end
  // with.
  bool undetermined = false;
};

// Builds a change that passes one extension, by nid, through Changed. The table passes
// std::nullopt for the rows that drop that extension.
std::function<void(Spec&)> Extension(int nid, std::optional<std::string> value) {
  // nid and value are captured by copy, so the returned change stays usable after this call
  // returns and while the table is walked.
  return [nid, value](Spec& s) { s.extensions = Changed(s.extensions, nid, value); };
}

TEST(FirstBreach, NamesTheFirstRuleTheChangedCertificateBreaks) {
  // The change that leaves the spec as it is. The "well formed" row uses it, and that row must
  // yield no breach.
  auto none = [](Spec&) {};
  // clang-format off
  const std::vector<Case> cases{
      {"well formed", Place::kLeaf, none, ""},
      {"leaf: no basic constraints", Place::kLeaf, Extension(NID_basic_constraints, std::nullopt), ""},
      {"leaf: empty subject, SAN critical", Place::kLeaf, [](Spec& s) { s.subject = ""; s.extensions = Changed(s.extensions, NID_subject_alt_name, "critical,DNS:leaf.test"); }, ""},
      {"leaf: version 1 with extensions", Place::kLeaf, [](Spec& s) { s.version = 0; }, "is a certificate before version 3 that carries extensions"},
      {"leaf: keyCertSign, no basic constraints", Place::kLeaf, [](Spec& s) { s.extensions = Changed(Changed(s.extensions, NID_basic_constraints, std::nullopt), NID_key_usage, "critical,keyCertSign"); },
       "allows signing certificates in its key usage and has no basic constraints extension"},
      {"leaf: path length without CA", Place::kLeaf, Extension(NID_basic_constraints, "critical,CA:FALSE,pathlen:0"),
       "limits the length of the path below it without being a certificate authority"},
      {"leaf: path length without keyCertSign", Place::kLeaf, Extension(NID_basic_constraints, "critical,CA:TRUE,pathlen:0"),
       "limits the length of the path below it without a key usage that allows signing certificates"},
      {"leaf: keyCertSign without CA", Place::kLeaf, Extension(NID_key_usage, "critical,digitalSignature,keyCertSign"),
       "is not a certificate authority and still allows signing certificates in its key usage"},
      {"leaf: empty subject, SAN not critical", Place::kLeaf, [](Spec& s) { s.subject = ""; },
       "has an empty subject name and does not mark its subject alternative name critical"},
      {"leaf: empty subject, no SAN", Place::kLeaf, [](Spec& s) { s.subject = ""; s.extensions = Changed(s.extensions, NID_subject_alt_name, std::nullopt); },
       "has an empty subject name"},
      {"leaf: no authority key identifier", Place::kLeaf, Extension(NID_authority_key_identifier, std::nullopt),
       "does not name the key that signed it (no authority key identifier)"},
      {"leaf: IP address blocks", Place::kLeaf, [](Spec& s) { s.extensions.emplace_back(NID_sbgp_ipAddrBlock, "IPv4:10.0.0.0/8"); },
       "carries an IP address or AS number extension, which OpenSSL reads and this program does not", true},
      {"intermediate: basic constraints not critical", Place::kIntermediate, Extension(NID_basic_constraints, "CA:TRUE"),
       "is a certificate authority whose basic constraints are not marked critical"},
      {"intermediate: no key usage", Place::kIntermediate, Extension(NID_key_usage, std::nullopt),
       "is a certificate authority with no key usage extension"},
      {"intermediate: key usage without keyCertSign", Place::kIntermediate, Extension(NID_key_usage, "critical,cRLSign"),
       "has a key usage that does not allow signing certificates"},
      {"intermediate: keyCertSign, no basic constraints", Place::kIntermediate, Extension(NID_basic_constraints, std::nullopt),
       "allows signing certificates in its key usage and has no basic constraints extension"},
      {"intermediate: CA false", Place::kIntermediate, Extension(NID_basic_constraints, "critical,CA:FALSE,pathlen:1"),
       "has basic constraints saying it is not a certificate authority"},
      {"intermediate: neither basic constraints nor key usage", Place::kIntermediate, [](Spec& s) { s.extensions = Changed(Changed(s.extensions, NID_basic_constraints, std::nullopt), NID_key_usage, std::nullopt); },
       "has no basic constraints extension"},
      {"intermediate: Netscape CA only", Place::kIntermediate, [](Spec& s) {
         // Basic constraints and key usage are both dropped first, so the Netscape type appended
         // next is the only thing marking the certificate a certificate authority.
         s.extensions = Changed(Changed(s.extensions, NID_basic_constraints, std::nullopt), NID_key_usage, std::nullopt);
         s.extensions.emplace_back(NID_netscape_cert_type, "sslCA");
       }, "is marked a certificate authority only by a Netscape certificate type"},
      {"intermediate: no subject key identifier", Place::kIntermediate, Extension(NID_subject_key_identifier, std::nullopt),
       "is a certificate authority with no subject key identifier"},
      {"intermediate: no authority key identifier", Place::kIntermediate, Extension(NID_authority_key_identifier, std::nullopt),
       "does not name the key that signed it (no authority key identifier)"},
      {"root: no authority key identifier", Place::kRoot, Extension(NID_authority_key_identifier, std::nullopt), ""},
      {"root: version 1", Place::kRoot, [](Spec& s) { s.version = 0; s.extensions.clear(); },
       "is a version 1 certificate naming itself as its issuer, with no basic constraints"},
      {"root: version 1 naming itself in another spelling", Place::kRoot, [](Spec& s) { s.version = 0; s.extensions.clear(); s.issuer = "/CN=strict   ROOT"; },
       "names itself as its issuer in another spelling, which OpenSSL may read as the same name", true},
  };
  // clang-format on
  // Each certificate is signed by a well-formed one, so a change to its issuer (a key identifier
  // dropped, say) does not spill into it.
  const Spec root_spec{"/CN=Strict Root", {}, 2, 1, CAExtensions()};
  // The third field is 2, a version 3 certificate, since the version is stored zero-based. Rows
  // that set it to 0 make a version 1 certificate.
  const Spec inter_spec{"/CN=Strict Intermediate", {}, 2, 2, CAExtensions()};
  const Spec leaf_spec{"/CN=leaf.test", {}, 2, 3, LeafExtensions()};
  // The root and intermediate built from unchanged specs sign the chain's lower links. A change at
  // one place therefore alters only that certificate.
  auto good_root = Make(root_spec);
  auto good_inter = Make(inter_spec, &good_root);
  for (const auto& c : cases) {
    // The nested conditional copies the spec for c.place: leaf, root, or otherwise the
    // intermediate.
    Spec changed = c.place == Place::kLeaf ? leaf_spec : c.place == Place::kRoot ? root_spec : inter_spec;
    c.change(changed);
    // Made with no signer, so the root signs itself, whether it is the changed spec or the
    // well-formed one.
    auto root = Make(c.place == Place::kRoot ? changed : root_spec);
    auto inter = Make(c.place == Place::kIntermediate ? changed : inter_spec, &good_root);
    auto leaf = Make(c.place == Place::kLeaf ? changed : leaf_spec, &good_inter);
    // The chain is listed leaf first and root last.
    auto breach = FirstBreach({leaf.cert.get(), inter.cert.get(), root.cert.get()});
    if (c.rule.empty()) {
      // gtest streams the message only when the expectation fails, which is when breach is set, so
      // breach->text is not read on an empty result.
      EXPECT_FALSE(breach) << c.name << ": " << breach->text;
      continue;
    }
    // ASSERT ends this test here when no breach is found, so the breach-> reads below never run on
    // an empty optional.
    ASSERT_TRUE(breach) << c.name;
    EXPECT_EQ(breach->undetermined, c.undetermined) << c.name;
    // For example, the "leaf: empty subject, no SAN" row must end with " has an empty subject
    // name, which OpenSSL's strict checking refuses".
    auto tail = c.undetermined ? ", so what OpenSSL's strict checking makes of the chain is undetermined"
                               : ", which OpenSSL's strict checking refuses";
    // Only the ending is checked. The leading space makes the rule start at a word boundary, and
    // the part that names the certificate is left unchecked.
    EXPECT_TRUE(breach->text.ends_with(" " + c.rule + tail)) << c.name << ": " << breach->text;
  }
}

TEST(FirstBreach, AVersion1LeafWithExtensionsStandingAloneIsUndetermined) {
  // A version 1 certificate (version 0) carrying leaf extensions, made with no signer, so it
  // stands as the whole chain.
  auto alone = Make({"/CN=self.test", {}, 0, 7, LeafExtensions()});
  auto breach = FirstBreach({alone.cert.get()});
  ASSERT_TRUE(breach);
  EXPECT_TRUE(breach->undetermined);
  // Here the whole text is compared, including the opening that names the certificate and why
  // standing alone leaves the verdict undetermined.
  EXPECT_EQ(
      breach->text,
      "the server's certificate CN=self.test is a certificate before version 3 that carries extensions, which OpenSSL reads and checks strictly only inside a longer chain, while this program's certificate parser keeps no rule for it standing alone, so what OpenSSL's strict checking makes of the chain is undetermined");
}

// The strict check reads only chains OpenSSL trusted, and OpenSSL trusts none through a certificate
// with a proxy certificate extension (the verifier never allows them) or with
// one of the extensions the check reads that does not decode: so the check never meets either.
TEST(VerifyStrictly, OpenSSLTrustsNoChainTheViewCouldNotRead) {
  auto root = Make({"/CN=Strict Root", {}, 2, 1, CAExtensions()});
  auto inter = Make({"/CN=Strict Intermediate", {}, 2, 2, CAExtensions()}, &root);
  // Each entry is an extension nid and the value to put in its place. The proxy certificate
  // extension is first, with a decodable value.
  std::vector<std::pair<int, std::string>> unread{
      {NID_proxyCertInfo, "critical,DER:30:0C:30:0A:06:08:2B:06:01:05:05:07:15:00"}};
  for (int nid : {NID_basic_constraints, NID_key_usage, NID_subject_alt_name, NID_authority_key_identifier,
                  NID_subject_key_identifier, NID_netscape_cert_type}) {
    // Each extension the check reads gets the bytes DER:01, content that does not decode as that
    // extension.
    unread.emplace_back(nid, "DER:01");  // content that is not the extension's DER
  }
  for (const auto& [nid, value] : unread) {
    for (bool in_leaf : {true, false}) {
      SCOPED_TRACE(OBJ_nid2sn(nid) + std::string(in_leaf ? " in the leaf" : " in the intermediate"));
      // The existing copy of the extension is dropped before the bad one is appended, so the
      // certificate carries that extension exactly once.
      auto changed = Changed(in_leaf ? LeafExtensions() : CAExtensions(), nid, std::nullopt);
      changed.emplace_back(nid, value);
      // When the leaf carries the bad extension, the well-formed intermediate is reused. Otherwise
      // a fresh intermediate carries it, still signed by root.
      auto middle = in_leaf ? inter : Make({"/CN=Strict Intermediate", {}, 2, 2, changed}, &root);
      auto leaf = Make({"/CN=leaf.test", {}, 2, 3, in_leaf ? changed : LeafExtensions()}, &middle);
      // Confirms the bad extension really made it into the certificate. Otherwise the expectations
      // below would pass without testing anything.
      ASSERT_GE(X509_get_ext_by_NID((in_leaf ? leaf : middle).cert.get(), nid, -1), 0);
      report::TrustStore s;
      // The root goes in as the PEM anchor, and the leaf and intermediate go in as the presented
      // DER chain. Strict, partial-chain and trusted-first checking are all requested.
      VerifyStrictly(s, Pem(root), {Der(leaf), Der(middle)}, std::chrono::system_clock::now(),
                     kFlagX509Strict | kFlagPartialChain | kFlagTrustedFirst);
      // Comparing the optional to false requires a verdict that is present and false. A reset,
      // unassessed verdict would not match.
      EXPECT_EQ(s.trusts_presented_chain, false);
      // An empty not_assessed shows the store was judged, not set aside with a reason.
      EXPECT_EQ(s.not_assessed, "");
    }
  }
}

}  // namespace
}  // namespace lv::probe
