#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/report/words.h"
#include "core/trust/internal.h"

namespace lv::trust {
namespace {

// clang-format off
std::string caveatFor(const report::AnchorHolding& held) {
  if (held == report::HeldByAllStores) return "this is what an ordinary publicly trusted authority looks like from here, and it is also what a private authority looks like once it has been deployed everywhere on a machine";
  if (held == report::HeldBySomeStores) return "TLS inspection looks exactly like this, so does an organisation's own certificate authority and so does a public authority some of these stores do not carry yet, and this program cannot tell those three apart from one connection - the issuer and the fingerprint beside this line are what somebody who can tell them apart would need";
  return "no store assessed here accepts this signer, so this is not a question of one runtime being configured differently from another - a store this program does not read, a browser's own among them, is not covered by that";
}
const char* kInspectionCaveat = "this name comes from a list this program carries, with a source beside every entry - it rests on the NAME in the issuer rather than on anything measured about this network, and an organisation is free to call its own authority anything at all, so the fingerprint above is what somebody checking this would compare";
// clang-format on

std::string trim(std::string s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

const char kNul = '\0';

std::string refKey(const std::string& runtime, const std::string& instance) {
  return runtime + kNul + instance;
}

// The key by which two rows are the same store.
std::string keyOf(const report::TrustStore& s, const std::vector<Row>& rows) {
  if (s.DefersTo) {
    for (const auto& r : rows) {
      if (!r.store.DefersTo && r.store.Runtime == s.DefersTo->Runtime &&
          r.store.Instance == s.DefersTo->Instance) {
        return keyOf(r.store, rows);
      }
    }
    return refKey(s.DefersTo->Runtime, s.DefersTo->Instance);
  }
  if (!s.StorePath.empty()) return s.StorePath;
  if (s.Runtime == "python" && s.StoreForm == report::FormSystem)
    return refKey("system-store", "CurrentUser");
  return refKey(s.Runtime, s.Instance);
}

std::string labelOf(const report::TrustStore& s) {
  if (s.DefersTo) return trim(s.DefersTo->Runtime + " " + s.DefersTo->Instance);
  return trim(s.Runtime + " " + s.Instance);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> splitDistinguishedName(const std::string& dn) {
  std::vector<std::string> parts{""};
  for (std::size_t i = 0; i < dn.size(); ++i) {
    if (dn[i] == '\\' && i + 1 < dn.size()) {
      parts.back() += dn[++i];
    } else if (dn[i] == '\\') {
      // A trailing backslash escapes nothing and is dropped.
    } else if (dn[i] == ',') {
      parts.emplace_back();
    } else {
      parts.back() += dn[i];
    }
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& p : parts) {
    auto eq = p.find('=');
    if (eq == std::string::npos) continue;
    auto type = trim(p.substr(0, eq)), value = trim(p.substr(eq + 1));
    if (type.empty() || value.empty()) continue;
    out.emplace_back(std::move(type), std::move(value));
  }
  return out;
}

const InspectionProduct* matchInspection(const std::string& issuer) {
  auto attributes = splitDistinguishedName(issuer);
  for (const auto& product : InspectionProducts()) {
    for (const auto& [type, value] : attributes) {
      if (report::Lower(type) == report::Lower(product.Attribute) &&
          report::ContainsWord(value, product.Match)) {
        return &product;
      }
    }
  }
  return nullptr;
}

std::optional<report::Finding> authorityOf(const std::optional<report::Certificate>& leaf,
                                           const std::vector<Row>& rows) {
  if (!leaf || leaf->Issuer.empty() || leaf->FingerprintSHA256.empty()) return std::nullopt;
  std::vector<std::string> trusting, refusing;
  std::set<std::string> seen;
  for (const auto& r : rows) {
    const auto& s = r.store;
    bool trusts = s.TrustsPresentedChain == true;
    bool refuses = s.TrustsPresentedChain == false && s.TrustFailure == report::FailureUnknownAuthority;
    if (!trusts && !refuses) continue;
    if (!seen.insert(keyOf(s, rows)).second) continue;
    (trusts ? trusting : refusing).push_back(labelOf(s));
  }
  if (trusting.empty() && refusing.empty()) return std::nullopt;

  report::SigningAuthority a;
  a.Issuer = leaf->Issuer;
  a.LeafFingerprint = leaf->FingerprintSHA256;
  a.HeldBy = refusing.empty()   ? report::HeldByAllStores
             : trusting.empty() ? report::HeldByNoStores
                                : report::HeldBySomeStores;
  a.Caveat = caveatFor(a.HeldBy);
  std::string signedPhrase = leaf->Issuer + " signed this certificate" + (leaf->SelfSigned ? " itself" : "");
  std::string summary;
  if (a.HeldBy == report::HeldByNoStores) {
    summary = fmt::format("{}, and none of the {} store(s) assessed here holds an anchor for it",
                          signedPhrase, refusing.size());
  } else if (a.HeldBy == report::HeldByAllStores) {
    summary = fmt::format("{}, and all {} store(s) assessed here hold an anchor for it", signedPhrase,
                          trusting.size());
  } else {
    summary = fmt::format("{}, and {} store(s) assessed here hold an anchor for it and {} do not",
                          signedPhrase, trusting.size(), refusing.size());
  }
  if (const auto* product = matchInspection(leaf->Issuer)) {
    a.Inspection = report::Inspection{product->Product, product->Attribute};
    a.Caveat = kInspectionCaveat;
    summary = fmt::format(
        "{} - and that issuer names {}, a TLS inspection product, so this connection is being intercepted "
        "and re-signed between here and the server",
        summary, product->Product);
  }
  a.TrustingStores = std::move(trusting);
  a.RefusingStores = std::move(refusing);

  report::Finding f;
  f.Kind = report::KindSigningAuthority;
  f.Source = report::SourceDetected;
  f.Summary = std::move(summary);
  f.SigningAuthority = std::move(a);
  return f;
}

}  // namespace lv::trust
