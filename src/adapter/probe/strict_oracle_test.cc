// VerifyStrictly against OpenSSL itself: over a generated corpus of chains, wherever this program
// reaches a verdict it must be OpenSSL's under strict checking with partial chains and trusted
// certificates first; and wherever it says OpenSSL could build more than one chain, OpenSSL can.
#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "adapter/probe/mint_test.h"
#include "adapter/probe/verify.h"

namespace lv::probe {
namespace {

using namespace mint;
using Exts = std::vector<std::pair<int, std::string>>;

// store holds the anchors both sides are given; chain is what the server sends, leaf first.
struct Case {
  std::string name;
  std::vector<Minted> store;
  std::vector<Minted> chain;
};

// OpenSSL's own answer; the chain it built goes to built when given.
bool Openssl(const std::vector<Minted>& store, const std::vector<Minted>& chain, unsigned long flags,
             std::vector<std::vector<std::uint8_t>>* built = nullptr) {
  // A fresh store each call: chain[0] is the target and the rest go in as untrusted certificates
  // in the order sent, checked for the TLS server purpose.
  X509_STORE* st = X509_STORE_new();
  for (const auto& s : store) X509_STORE_add_cert(st, s.cert.get());
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  for (std::size_t i = 1; i < chain.size(); ++i) sk_X509_push(untrusted, chain[i].cert.get());
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, st, chain[0].cert.get(), untrusted);
  X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
  X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(ctx), flags);
  bool ok = X509_verify_cert(ctx) == 1;
  // The built chain belongs to ctx, which is freed below, so each certificate is duplicated before
  // it is kept.
  if (ok && built) {
    STACK_OF(X509)* c = X509_STORE_CTX_get0_chain(ctx);
    for (int i = 0; i < sk_X509_num(c); ++i)
      built->push_back(Der(Minted{CertPtr(X509_dup(sk_X509_value(c, i)), X509_free), {}}));
  }
  X509_STORE_CTX_free(ctx);
  sk_X509_free(untrusted);
  X509_STORE_free(st);
  // A failed verification leaves errors queued; they are cleared so they do not carry into the
  // next case.
  ERR_clear_error();
  return ok;
}

// How many different chains OpenSSL builds when each store certificate alone is the anchor.
std::size_t ChainsOpenSslBuilds(const Case& c) {
  // Chains are compared as lists of DER encodings, so the same chain built from two anchors counts
  // once.
  std::set<std::vector<std::vector<std::uint8_t>>> seen;
  for (const auto& s : c.store) {
    std::vector<std::vector<std::uint8_t>> built;
    // Only partial chains are set, not strict checking or trusted-first, so this counts every
    // chain OpenSSL can build whatever its strictness; in the well-formed "root listed twice" case
    // each same-named root alone ends a chain of its own, giving 2.
    if (Openssl({s}, c.chain, X509_V_FLAG_PARTIAL_CHAIN, &built)) seen.insert(built);
  }
  return seen.size();
}

// One rule broken in what a certificate is minted from.
using Break = std::function<Spec(Spec)>;

// The Spec is taken by value, so each break returns a changed copy and the base specs stay whole
// for the next case.
Break Altered(std::function<void(Spec&)> change) {
  return [change](Spec s) {
    change(s);
    return s;
  };
}

// One extension changed; nullopt drops it.
Break Extension(int nid, std::optional<std::string> value) {
  return Altered([nid, value](Spec& s) { s.extensions = Changed(s.extensions, nid, value); });
}

// The corpus: well-formed chains, and chains in which one certificate breaks one rule, placed as
// the leaf, the intermediate, the anchor, or one side of a cross-signed pair.
std::vector<Case> Corpus() {
  std::vector<Case> out;
  auto root = Make({"/CN=Oracle Root/O=Lab", {}, 2, 1, CAExtensions()});
  auto root2 = Make({"/CN=Oracle Root Two/O=Lab", {}, 2, 2, CAExtensions()});

  // clang-format off
  const std::vector<std::pair<std::string, Break>> ca_breaks{
      {"well formed", Altered([](Spec&) {})},
      {"basic constraints not critical", Extension(NID_basic_constraints, "CA:TRUE")},
      {"no key usage", Extension(NID_key_usage, std::nullopt)},
      {"key usage without keyCertSign", Extension(NID_key_usage, "critical,cRLSign")},
      {"no basic constraints, keyCertSign", Extension(NID_basic_constraints, std::nullopt)},
      {"basic constraints CA false", Extension(NID_basic_constraints, "critical,CA:FALSE")},
      {"path length without CA", Extension(NID_basic_constraints, "critical,CA:FALSE,pathlen:1")},
      {"no subject key identifier", Extension(NID_subject_key_identifier, std::nullopt)},
      {"no authority key identifier", Extension(NID_authority_key_identifier, std::nullopt)},
      {"negative serial", Altered([](Spec& s) { s.serial = -77; })},
      {"version 1 with extensions", Altered([](Spec& s) { s.version = 0; })},
      {"version 1 without extensions", Altered([](Spec& s) { s.version = 0; s.extensions.clear(); })},
      {"Netscape CA only", Altered([](Spec& s) {
         // Both basic constraints and key usage go, so only the Netscape type marks this
         // certificate an authority.
         s.extensions = Changed(Changed(s.extensions, NID_basic_constraints, std::nullopt), NID_key_usage, std::nullopt);
         s.extensions.emplace_back(NID_netscape_cert_type, "sslCA");
       })},
      {"issuer name of another", Altered([](Spec& s) { s.issuer = "/CN=Nobody"; })},
      {"expired", Altered([](Spec& s) { s.from_days = -30; s.to_days = -1; })},
  };
  const std::vector<std::pair<std::string, Break>> leaf_breaks{
      {"well formed", Altered([](Spec&) {})},
      {"negative serial", Altered([](Spec& s) { s.serial = -5; })},
      {"version 1 with extensions", Altered([](Spec& s) { s.version = 0; })},
      {"no authority key identifier", Extension(NID_authority_key_identifier, std::nullopt)},
      {"keyCertSign without CA", Extension(NID_key_usage, "critical,digitalSignature,keyCertSign")},
      {"no basic constraints", Extension(NID_basic_constraints, std::nullopt)},
      {"path length without CA", Extension(NID_basic_constraints, "critical,CA:FALSE,pathlen:0")},
      {"empty subject, SAN not critical", Altered([](Spec& s) { s.subject = ""; })},
      {"empty subject, SAN critical", Altered([](Spec& s) {
         s.subject = "";
         s.extensions = Changed(s.extensions, NID_subject_alt_name, "critical,DNS:leaf.test");
       })},
      {"issuer name of another", Altered([](Spec& s) { s.issuer = "/CN=Nobody"; })},
      {"expired", Altered([](Spec& s) { s.from_days = -30; s.to_days = -1; })},
      {"not yet valid", Altered([](Spec& s) { s.from_days = 2; s.to_days = 30; })},
  };
  // clang-format on

  Spec inter_spec{"/CN=Oracle Intermediate/O=Lab", {}, 2, 10, CAExtensions()};
  // Kept as specs, not certificates, so each break applies to a fresh copy.
  Spec leaf_spec{"/CN=leaf.test", {}, 2, 100, LeafExtensions()};
  auto inter = Make(inter_spec, &root);
  auto leaf = Make(leaf_spec, &inter);

  // Each authority break gives six cases: three placements of a broken intermediate, a broken
  // root, and two cross-signed ones.
  for (const auto& [what, change] : ca_breaks) {
    auto bad_inter = Make(change(inter_spec), &root);
    // The leaf is minted again under the broken intermediate, so that certificate is the only way
    // up.
    auto leaf_of_bad = Make(leaf_spec, &bad_inter);
    out.push_back({"intermediate: " + what, {root}, {leaf_of_bad, bad_inter}});
    // The broken intermediate is the anchor itself, so with partial chains the chain ends there.
    out.push_back({"intermediate as anchor: " + what, {bad_inter}, {leaf_of_bad, bad_inter}});
    // With trusted certificates first, OpenSSL may stop at the broken intermediate in the store or
    // go on to the root.
    out.push_back({"intermediate in the store too: " + what, {root, bad_inter}, {leaf_of_bad, bad_inter}});

    auto root_spec = change(Spec{"/CN=Other Root/O=Lab", {}, 2, 3, CAExtensions()});
    // Reset after the change, so for a root the issuer-name break leaves the issuer unset, as in
    // every root spec here.
    root_spec.issuer.reset();
    auto bad_root = Make(root_spec);
    auto inter_of_bad = Make(inter_spec, &bad_root);
    out.push_back({"root: " + what, {bad_root}, {Make(leaf_spec, &inter_of_bad), inter_of_bad}});

    // The same intermediate key and name certified by two roots.
    Spec mid{"/CN=Oracle Cross/O=Lab", {}, 2, 20, CAExtensions(), -1, 30, NewKey()};
    auto mid_a = Make(mid, &root);
    // Only the copy under root2 carries the break, so the verdict turns on which copy OpenSSL
    // takes.
    auto mid_b = Make(change(mid), &root2);
    auto leaf_of_mid = Make(leaf_spec, &mid_a);
    out.push_back({"cross-signed: " + what, {root, root2}, {leaf_of_mid, mid_a, mid_b}});
    // With only root2 listed, the path up goes through mid_b, the broken copy.
    out.push_back({"cross-signed, one root: " + what, {root2}, {leaf_of_mid, mid_a, mid_b}});
  }
  for (const auto& [what, change] : leaf_breaks) {
    auto bad_leaf = Make(change(leaf_spec), &inter);
    out.push_back({"leaf: " + what, {root}, {bad_leaf, inter}});
    out.push_back({"leaf also in the store: " + what, {root, bad_leaf}, {bad_leaf, inter}});
    // The intermediate alone is listed and the leaf is sent alone; with partial chains the chain
    // is the leaf and its anchor.
    out.push_back({"leaf under an anchored intermediate: " + what, {inter}, {bad_leaf}});
  }
  // Self-signed servers, listed themselves.
  auto self_signed = Make({"/CN=self.test", {}, 2, 7, LeafExtensions()});
  // A chain of one whose subject and issuer match, so VerifyStrictly goes on to judge it rather
  // than calling the chain undetermined.
  out.push_back({"self-signed leaf in the store", {self_signed}, {self_signed}});
  auto self_v1 = Make({"/CN=self1.test", {}, 0, 8, LeafExtensions()});
  // Sent alone, a version 1 certificate with extensions makes ViewOf fail with alone set, so this
  // program answers undetermined.
  out.push_back({"self-signed version 1 leaf with extensions in the store", {self_v1}, {self_v1}});
  // Nothing here anchors the chain, so both sides refuse it without strict checking.
  out.push_back({"unrelated store", {root2}, {leaf, inter}});
  // One root key certified twice under one name, both listed: either may end the chain.
  for (const auto& [what, change] : ca_breaks) {
    // The root's name and key under another serial, so the intermediate verifies under either
    // copy.
    Spec again{"/CN=Oracle Root/O=Lab", {}, 2, 30, CAExtensions(), -2, 40, root.key};
    auto reissued = Make(change(again));
    out.push_back({"root listed twice: " + what, {root, reissued}, {leaf, inter}});
  }
  return out;
}

TEST(VerifyStrictlyOracle, AgreesWithOpenSSLWhereverItDecides) {
  const unsigned long flags = X509_V_FLAG_X509_STRICT | X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST;
  // The program's flag constants must equal OpenSSL's for the same value to mean the same to both.
  ASSERT_EQ(flags, kFlagX509Strict | kFlagPartialChain | kFlagTrustedFirst);
  int decided = 0, agreed = 0, undetermined = 0, several = 0;
  std::map<std::string, int> reasons;
  for (const auto& c : Corpus()) {
    std::string pem;
    for (const auto& s : c.store) pem += Pem(s);
    std::vector<Bytes> chain;
    for (const auto& m : c.chain) chain.push_back(Der(m));
    report::TrustStore store;
    VerifyStrictly(store, pem, chain, std::chrono::system_clock::now(), flags);
    bool theirs = Openssl(c.store, c.chain, flags);
    // An empty trusts_presented_chain means no verdict; false is a verdict and is compared below.
    if (!store.trusts_presented_chain) {
      ++undetermined;
      // Reasons are grouped by their first 60 characters and printed at the end.
      ++reasons[store.not_assessed.substr(0, 60)];
      // The "could not retrace" answer must never come from this corpus.
      EXPECT_FALSE(
          store.not_assessed.starts_with("OpenSSL built a chain from this list that this program could not"))
          << c.name;
      if (store.not_assessed.starts_with("OpenSSL could build more than one chain")) {
        ++several;
        // Wherever this program says more than one chain, OpenSSL must be shown to build at least
        // two.
        EXPECT_GE(ChainsOpenSslBuilds(c), 2u) << c.name;
      }
      continue;
    }
    ++decided;
    if (*store.trusts_presented_chain == theirs) {
      ++agreed;
    } else {
      ADD_FAILURE() << c.name << ": this program says " << *store.trusts_presented_chain << " ("
                    << store.trust_failure.String() << ": " << store.refusal_detail << "), OpenSSL says "
                    << theirs;
    }
    // Every refusal for a nonconforming certificate carries the text that FirstBreach appends.
    if (!*store.trusts_presented_chain && store.trust_failure == report::kFailureNonconformingCertificate) {
      EXPECT_TRUE(store.refusal_detail.ends_with(", which OpenSSL's strict checking refuses"))
          << store.refusal_detail;
    }
  }
  std::cout << "oracle: " << agreed << " of " << decided << " decided cases agree with OpenSSL; "
            << undetermined << " undetermined, " << several << " of them for more than one chain\n";
  for (const auto& [why, n] : reasons) std::cout << "  " << n << " x " << why << "...\n";
  // At least 60 verdicts, so the agreement rests on cases this program decides rather than on
  // undetermined ones.
  EXPECT_GT(decided, 60);
}

}  // namespace
}  // namespace lv::probe
