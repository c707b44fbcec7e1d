#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include <openssl/err.h>

#include <fmt/format.h>

#include "adapter/probe/verify_internal.h"
#include "tool/certfacts/handle.h"

namespace lv::probe {
namespace {

// clang-format off
const char* k_not_both_flags = "this runtime checks OpenSSL's strict rules on a chain it builds without partial chains or without its own certificates first, and only a chain built with both is judged here";
const char* k_leaf_listed = "the server's own certificate is on this list, and OpenSSL looks for the certificate that signed it before it settles for that one, so which chain it builds is undetermined";
const char* k_some_chains = "OpenSSL could build more than one chain from this list, and only some of them keep to its strict rules, so what it makes of the chain is undetermined";
const char* k_not_retraced = "OpenSSL built a chain from this list that this program could not retrace, so what its strict checking makes of the chain is undetermined";
const char* k_undetermined = ", so what OpenSSL's strict checking makes of the chain is undetermined";
const char* k_refuses = ", which OpenSSL's strict checking refuses";
// clang-format on

constexpr unsigned char kKeyCertSign = 0x04, kCRLSign = 0x02;

// What the strict rules look at in one certificate.
struct View {
  long version = 0;  // 0 for version 1, 2 for version 3
  bool has_bc = false, bc_critical = false, ca = false, path_len = false;
  bool has_ku = false, key_cert_sign = false, crl_sign = false, ku_empty = false;
  bool ns_ca = false;
  int san_count = -1;
  bool san_critical = false;
  bool akid_key_id = false, skid = false;
  bool v1_self_issued = false, empty_subject = false, empty_issuer = false;
  int extensions = 0;
};

std::string OidOf(const ASN1_OBJECT* o) {
  char buf[128];
  OBJ_obj2txt(buf, sizeof buf, o, 1);
  return buf;
}

bool SameDerName(const X509_NAME* a, const X509_NAME* b) {
  const unsigned char *da = nullptr, *db = nullptr;
  size_t la = 0, lb = 0;
  X509_NAME_get0_der(const_cast<X509_NAME*>(a), &da, &la);
  X509_NAME_get0_der(const_cast<X509_NAME*>(b), &db, &lb);
  return la == lb && std::equal(da, da + la, db);
}

// The view's name fields, and the version and count that decide how its extensions are read.
View HeaderOf(const X509* x) {
  View v;
  v.version = X509_get_version(x);
  v.extensions = X509_get_ext_count(x);
  v.empty_subject = X509_NAME_entry_count(X509_get_subject_name(x)) == 0;
  v.empty_issuer = X509_NAME_entry_count(X509_get_issuer_name(x)) == 0;
  return v;
}

// Whether a version 1 certificate names itself as its issuer, byte for byte.
Result<bool> SelfIssuedV1(const X509* x) {
  const X509_NAME* subject = X509_get_subject_name(x);
  const X509_NAME* issuer = X509_get_issuer_name(x);
  bool same = SameDerName(subject, issuer);
  auto fs = Folded(subject), fi = Folded(issuer);
  if (!same && fs && fi && *fs == *fi)
    return Fail("names itself as its issuer in another spelling, which OpenSSL may read as the same name");
  return same;
}

bool StrictlyChecked(int nid) {
  return nid == NID_basic_constraints || nid == NID_key_usage || nid == NID_subject_alt_name ||
         nid == NID_authority_key_identifier || nid == NID_subject_key_identifier ||
         nid == NID_netscape_cert_type;
}

void RecordBits(int nid, const ASN1_BIT_STRING* bits, View& v) {
  int n = ASN1_STRING_length(bits);
  const unsigned char* d = ASN1_STRING_get0_data(bits);
  unsigned char first = n > 0 ? d[0] : 0;
  if (nid == NID_key_usage) {
    v.has_ku = true, v.key_cert_sign = first & kKeyCertSign, v.crl_sign = first & kCRLSign;
    v.ku_empty = std::all_of(d, d + n, [](unsigned char b) { return b == 0; });
  } else {
    v.ns_ca = (first & (NS_SSL_CA | NS_SMIME_CA | NS_OBJSIGN_CA)) != 0;
  }
}

// Takes what the view needs from a decoded extension, and frees it.
void Record(int nid, bool critical, void* decoded, View& v) {
  switch (nid) {
    case NID_basic_constraints: {
      auto* bc = static_cast<BASIC_CONSTRAINTS*>(decoded);
      v.has_bc = true, v.bc_critical = critical, v.ca = bc->ca != 0, v.path_len = bc->pathlen != nullptr;
      BASIC_CONSTRAINTS_free(bc);
      break;
    }
    case NID_key_usage:
    case NID_netscape_cert_type:
      RecordBits(nid, static_cast<ASN1_BIT_STRING*>(decoded), v);
      ASN1_BIT_STRING_free(static_cast<ASN1_BIT_STRING*>(decoded));
      break;
    case NID_subject_alt_name: {
      auto* names = static_cast<GENERAL_NAMES*>(decoded);
      v.san_count = sk_GENERAL_NAME_num(names), v.san_critical = critical;
      GENERAL_NAMES_free(names);
      break;
    }
    case NID_authority_key_identifier: {
      auto* akid = static_cast<AUTHORITY_KEYID*>(decoded);
      v.akid_key_id = akid->keyid != nullptr;
      AUTHORITY_KEYID_free(akid);
      break;
    }
    case NID_subject_key_identifier:
      v.skid = true;
      ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING*>(decoded));
      break;
  }
}

// Reads one extension into the view; fails with the reason when OpenSSL reads it and this program
// cannot. Only certificates of a chain OpenSSL trusted come here, and today's OpenSSL trusts no chain
// through a proxy certificate (the verifier never allows them) or through a certificate with one of the
// extensions read here that does not decode (it marks such a certificate invalid), so those two reasons
// are not reached (the tests hold OpenSSL to that); they stay so that a later OpenSSL that trusts such a
// chain gets an undetermined answer rather than a view with the extension missing.
Result<void> ReadExtension(X509_EXTENSION* ext, View& v) {
  int nid = OBJ_obj2nid(X509_EXTENSION_get_object(ext));
  if (nid == NID_proxyCertInfo)
    return Fail("carries a proxy certificate extension, which OpenSSL reads and this program does not");
  if (nid == NID_sbgp_ipAddrBlock || nid == NID_sbgp_autonomousSysNum)
    return Fail(
        "carries an IP address or AS number extension, which OpenSSL reads and this program does not");
  if (!StrictlyChecked(nid)) return {};
  void* decoded = X509V3_EXT_d2i(ext);
  if (decoded == nullptr) {
    ERR_clear_error();
    return Fail("carries the extension " + OidOf(X509_EXTENSION_get_object(ext)) +
                " in a form this program could not read");
  }
  Record(nid, X509_EXTENSION_get_critical(ext) != 0, decoded, v);
  return {};
}

// The view, or the reason it cannot be read as OpenSSL reads it.
Result<View> ViewOf(const X509* x, bool alone) {
  View v = HeaderOf(x);
  if (v.version == 0) {
    auto self_issued = SelfIssuedV1(x);
    if (!self_issued) return Fail(self_issued.error());
    v.v1_self_issued = *self_issued;
  }
  if (v.version < 2 && v.extensions > 0 && alone) {
    return Fail(
        "is a certificate before version 3 that carries extensions, which OpenSSL reads and checks strictly only inside a longer chain, while this program's certificate parser keeps no rule for it standing alone");
  }
  for (int i = 0; i < v.extensions; ++i) {
    if (auto read = ReadExtension(X509_get_ext(x, i), v); !read) return Fail(read.error());
  }
  return v;
}

std::string NameOf(const X509* x, std::size_t i, std::size_t n) {
  std::string role = i == 0 ? "the server's certificate" : i + 1 == n ? "the anchor" : "the intermediate";
  const X509_NAME* subject = X509_get_subject_name(x);
  const X509_NAME* issuer = X509_get_issuer_name(x);
  if (X509_NAME_entry_count(subject) > 0) return role + " " + certfacts::NameText(*subject);
  if (X509_NAME_entry_count(issuer) > 0) return role + " issued by " + certfacts::NameText(*issuer);
  return role + " with neither a subject nor an issuer";
}

// What makes a certificate an authority as OpenSSL's strict check sees it, the first that applies.
enum class Authority {
  kNone,              // nothing makes it one, or its key usage cannot sign certificates
  kBasicConstraints,  // basic constraints saying it is one
  kSelfIssuedV1,      // a version 1 certificate naming itself as its issuer
  kKeyUsage,          // a key usage that allows signing certificates, with no basic constraints
  kNetscapeType,      // a Netscape certificate type, alone
};

Authority AuthorityOf(const View& v) {
  if (v.has_ku && !v.key_cert_sign) return Authority::kNone;
  if (v.has_bc) return v.ca ? Authority::kBasicConstraints : Authority::kNone;
  if (v.v1_self_issued) return Authority::kSelfIssuedV1;
  if (v.has_ku) return Authority::kKeyUsage;
  if (v.ns_ca) return Authority::kNetscapeType;
  return Authority::kNone;
}

// Why a certificate that must act as an authority may not.
std::string NotAnAuthority(const View& v, Authority authority) {
  switch (authority) {
    case Authority::kSelfIssuedV1:
      return "is a version 1 certificate naming itself as its issuer, with no basic constraints";
    case Authority::kKeyUsage:
      return "allows signing certificates in its key usage and has no basic constraints extension";
    case Authority::kNetscapeType:
      return "is marked a certificate authority only by a Netscape certificate type";
    default:
      break;
  }
  if (v.has_ku && !v.key_cert_sign) return "has a key usage that does not allow signing certificates";
  if (v.has_bc && !v.ca) return "has basic constraints saying it is not a certificate authority";
  return "has no basic constraints extension";
}

// The first rule of the certificate profile broken, checked only inside a chain longer than one.
std::string ProfileBroken(const View& v, bool last) {
  if (v.path_len && !v.ca)
    return "limits the length of the path below it without being a certificate authority";
  if (v.path_len && v.has_ku && !v.key_cert_sign)
    return "limits the length of the path below it without a key usage that allows signing certificates";
  if (v.ca && !v.bc_critical)
    return "is a certificate authority whose basic constraints are not marked critical";
  if (v.ca && !v.has_ku) return "is a certificate authority with no key usage extension";
  if (v.has_ku && v.key_cert_sign && !v.ca)
    return "is not a certificate authority and still allows signing certificates in its key usage";
  if (v.empty_issuer) return "has an empty issuer name";
  if (v.empty_subject && (v.ca || v.crl_sign || v.san_count < 0)) return "has an empty subject name";
  if (v.empty_subject && !v.san_critical)
    return "has an empty subject name and does not mark its subject alternative name critical";
  if (v.san_count == 0) return "has a subject alternative name extension with no name in it";
  if (v.version >= 2 && !last && !v.akid_key_id)
    return "does not name the key that signed it (no authority key identifier)";
  if (v.version >= 2 && v.ca && !v.skid) return "is a certificate authority with no subject key identifier";
  return "";
}

// The first rule one certificate breaks, as text; empty when it keeps them all. Every certificate
// but the leaf must be an authority by its basic constraints; the leaf may also be no authority at all.
std::string RuleBroken(const View& v, bool leaf, bool longer, bool last) {
  if (v.version < 2 && v.extensions > 0) return "is a certificate before version 3 that carries extensions";
  auto authority = AuthorityOf(v);
  if (authority != Authority::kBasicConstraints && !(leaf && authority == Authority::kNone))
    return NotAnAuthority(v, authority);
  if (longer) {
    if (auto broken = ProfileBroken(v, last); !broken.empty()) return broken;
  }
  if (v.has_ku && v.ku_empty) return "has a key usage extension with no usage in it";
  return "";
}

bool InStore(const X509* x, const std::vector<X509Ptr>& store) {
  return std::any_of(store.begin(), store.end(), [&](const X509Ptr& s) { return X509_cmp(s.get(), x) == 0; });
}

// Whether OpenSSL, looking in its own store first, would build this chain. Where it takes an issuer
// from what the server sent, it takes the first one in the order sent that is valid at the time.
bool BuiltByOpenSsl(const Chain& c, const std::vector<Chain>& all, const Verified& v) {
  const auto& store = v.store;
  for (std::size_t k = 1; k < c.size(); ++k) {
    if (InStore(c[k], store)) return k + 1 == c.size();
    for (std::size_t i = 1; i < v.presented.size(); ++i) {
      const X509* earlier = v.presented[i].get();
      if (X509_cmp(earlier, c[k]) == 0) break;
      bool in_path = std::any_of(c.begin(), c.begin() + static_cast<long>(k),
                                 [&](const X509* x) { return X509_cmp(x, earlier) == 0; });
      if (!in_path && Issued(c[k - 1], earlier) && TimeValid(earlier, v.at)) return false;
    }
    for (const auto& other : all) {
      if (other.size() > k && InStore(other[k], store) &&
          std::equal(c.begin(), c.begin() + static_cast<long>(k), other.begin())) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<Breach> FirstBreach(const Chain& chain) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    std::string name = NameOf(chain[i], i, chain.size());
    auto view = ViewOf(chain[i], chain.size() == 1);
    if (!view) return Breach{name + " " + view.error().Text() + k_undetermined, true};
    auto broken = RuleBroken(*view, i == 0, chain.size() > 1, i + 1 == chain.size());
    if (!broken.empty()) return Breach{name + " " + broken + k_refuses, false};
  }
  return std::nullopt;
}

void VerifyStrictly(report::TrustStore& store, std::string_view anchors_pem, const std::vector<Bytes>& chain,
                    report::Instant now, OpenSSLFlags flags) {
  Verified v = Verify(store, anchors_pem, chain, now, (flags & kFlagPartialChain) == 0);
  if (store.trusts_presented_chain != true || (flags & kFlagX509Strict) == 0) return;
  if ((flags & kFlagPartialChain) == 0 || (flags & kFlagTrustedFirst) == 0)
    return Unassessed(store, k_not_both_flags);
  if (v.chains.empty()) return Unassessed(store, k_not_retraced);
  std::optional<std::string> first_text;
  bool clean = false, kept = false;
  for (const auto& c : v.chains) {
    if (c.size() == 1 && !SameDerName(X509_get_subject_name(c[0]), X509_get_issuer_name(c[0]))) {
      return Unassessed(store, k_leaf_listed);
    }
    if (!BuiltByOpenSsl(c, v.chains, v)) continue;
    kept = true;
    auto breach = FirstBreach(c);
    if (breach && breach->undetermined) return Unassessed(store, breach->text);
    if (!breach) {
      clean = true;
    } else if (!first_text) {
      first_text = breach->text;
    }
  }
  if (!kept || (clean && first_text)) return Unassessed(store, k_some_chains);
  if (!first_text) return;
  store.trusts_presented_chain = false;
  store.trust_failure = report::kFailureNonconformingCertificate;
  store.refusal_detail = *first_text;
  Overturn(store, v);
}

}  // namespace lv::probe
