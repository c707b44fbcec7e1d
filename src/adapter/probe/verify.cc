#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "adapter/probe/der.h"
#include "adapter/probe/verify_internal.h"
#include "tool/certfacts/issued.h"

namespace lv::probe {
namespace {

// clang-format off
const char* k_no_anchors = "the store holds no certificate this program could read";
const char* k_no_self_signed = "the store holds no self-signed certificate this program could read, and only one of those ends a chain for this runtime";
const char* k_no_chain = "no chain was presented, so this store had nothing to judge";
// clang-format on

// The most chains gathered from one presented chain; a list that offers more is cut short.
constexpr std::size_t kChainCeiling = 64;

struct Unreadable {
  std::optional<std::string> subject;  // folded; absent when it could not be dug out
  std::string error;
};

// The subject of a certificate that does not parse, from the to-be-signed part: the sixth element
// when the first is the explicit version tag, else the fifth.
std::optional<std::string> DugSubject(const Bytes& raw) {
  std::span<const std::uint8_t> in(raw);
  auto cert = der::Next(in);
  if (!cert || cert->tag != der::kSequence) return std::nullopt;
  auto body = cert->content;
  auto tbs = der::Next(body);
  if (!tbs || tbs->tag != der::kSequence) return std::nullopt;
  std::vector<der::Element> parts;
  for (auto rest = tbs->content; !rest.empty() && parts.size() < 6;) {
    auto e = der::Next(rest);
    if (!e) break;
    parts.push_back(*e);
  }
  std::size_t at = !parts.empty() && parts[0].tag == der::kExplicit0 ? 5 : 4;
  if (parts.size() <= at) return std::nullopt;
  const unsigned char* p = parts[at].whole.data();
  X509_NAME* name = d2i_X509_NAME(nullptr, &p, static_cast<long>(parts[at].whole.size()));
  if (name == nullptr) {
    ERR_clear_error();
    return std::nullopt;
  }
  auto out = Folded(name);
  X509_NAME_free(name);
  return out;
}

report::TrustFailure Classify(int err, const X509* cert, time_t at) {
  switch (err) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return report::kFailureUnknownAuthority;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      if (cert && X509_cmp_time(X509_get0_notBefore(cert), &at) > 0) return report::kFailureNotYetValid;
      return report::kFailureExpired;
    default:
      return report::kFailureOther;
  }
}

// Every chain from the leaf to an anchor that OpenSSL, not checking strictly, could accept: each
// parent issued its child, is valid at the time and may act as an authority.
void Enumerate(Chain& path, const std::vector<const X509*>& anchors, const std::vector<const X509*>& middle,
               time_t at, std::vector<Chain>& out) {
  const X509* c = path.back();
  auto usable = [&](const X509* parent) {
    return out.size() < kChainCeiling && std::find(path.begin(), path.end(), parent) == path.end() &&
           Issued(c, parent) && TimeValid(parent, at) && X509_check_ca(const_cast<X509*>(parent)) != 0;
  };
  for (const X509* a : anchors) {
    if (!usable(a)) continue;
    out.push_back(path);
    out.back().push_back(a);
  }
  for (const X509* m : middle) {
    if (!usable(m) || path.size() >= 16) continue;
    path.push_back(m);
    Enumerate(path, anchors, middle, at, out);
    path.pop_back();
  }
}

bool SameDer(const X509* a, const X509* b) {
  return X509_cmp(a, b) == 0;
}

// Whether a certificate this program did not read could be the one that ends the chain: nullopt
// when none could, else the sentence that says so.
std::optional<std::string> UnreadableOnPath(const std::vector<Unreadable>& unreadable,
                                            const std::vector<const X509*>& anchors,
                                            const std::vector<X509Ptr>& presented) {
  std::optional<std::set<std::string>> reached(std::in_place);
  for (const auto& x : presented) {
    auto name = Folded(X509_get_issuer_name(x.get()));
    if (!name) reached.reset();
    if (!reached) break;
    reached->insert(*name);
  }
  for (bool grew = reached.has_value(); grew && reached;) {
    grew = false;
    for (const X509* a : anchors) {
      auto subject = Folded(X509_get_subject_name(a)), issuer = Folded(X509_get_issuer_name(a));
      if (!subject || !issuer) {
        reached.reset();
        break;
      }
      if (reached->contains(*subject) && reached->insert(*issuer).second) grew = true;
    }
  }
  bool on_path = std::any_of(unreadable.begin(), unreadable.end(), [&](const Unreadable& u) {
    return !reached || !u.subject || reached->contains(*u.subject);
  });
  if (!on_path) return std::nullopt;
  return fmt::format(
      "the store holds {} certificate(s) this program could not read (the first: {}), and the runtime may read one of them and end the chain there, so whether it accepts the chain cannot be told",
      unreadable.size(), unreadable[0].error);
}

}  // namespace

// As OpenSSL matches an issuer: names compared in its canonical form, key identifiers and key usage
// checked, and the parent's key verifying the child's signature.
bool Issued(const X509* child, const X509* parent) {
  auto* p = const_cast<X509*>(parent);
  bool ok = X509_check_issued(p, const_cast<X509*>(child)) == X509_V_OK;
  if (ok) {
    EVP_PKEY* key = X509_get0_pubkey(p);
    ok = key != nullptr && X509_verify(const_cast<X509*>(child), key) == 1;
  }
  ERR_clear_error();
  return ok;
}

bool TimeValid(const X509* x, time_t at) {
  return X509_cmp_time(X509_get0_notBefore(x), &at) <= 0 && X509_cmp_time(X509_get0_notAfter(x), &at) >= 0;
}

void Unassessed(report::TrustStore& s, std::string why) {
  s.trusts_presented_chain.reset();
  s.trust_failure = {};
  s.refusal_detail.clear();
  s.trust_anchor_count = 0;
  s.unreadable_count = 0;
  s.not_assessed = std::move(why);
}

void Overturn(report::TrustStore& store, const Verified& v) {
  if (store.trusts_presented_chain != false || store.unreadable_count == 0) return;
  if (v.unreadable) {
    Unassessed(store, *v.unreadable);
  } else {
    store.unreadable_count = 0;
  }
}

std::optional<std::string> Folded(const X509_NAME* name) {
  std::string out;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    char oid[128];
    if (OBJ_obj2txt(oid, sizeof oid, X509_NAME_ENTRY_get_object(e), 1) <= 0) return std::nullopt;
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
    if (n < 0) {
      ERR_clear_error();
      return std::nullopt;
    }
    std::string value;
    bool space = false;
    for (int k = 0; k < n; ++k) {
      char ch = static_cast<char>(utf8[k]);
      if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v') {
        space = !value.empty();
        continue;
      }
      if (space) value += ' ';
      space = false;
      value += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    OPENSSL_free(utf8);
    out += std::string(oid) + '=' + value + '\n';
  }
  return out;
}

std::vector<Bytes> PEMCertificates(std::string_view text) {
  static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----",
                                    kEnd = "-----END CERTIFICATE-----";
  std::vector<Bytes> out;
  for (std::size_t at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at)) {
    std::size_t from = at + kBegin.size();
    std::size_t end = text.find(kEnd, from);
    if (end == std::string_view::npos) break;
    std::string_view body = text.substr(from, end - from);
    Bytes der(body.size());
    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(),
                                                                        EVP_ENCODE_CTX_free);
    int n = 0, tail = 0;
    EVP_DecodeInit(ctx.get());
    bool ok = EVP_DecodeUpdate(ctx.get(), der.data(), &n, reinterpret_cast<const unsigned char*>(body.data()),
                               static_cast<int>(body.size())) >= 0 &&
              EVP_DecodeFinal(ctx.get(), der.data() + n, &tail) == 1;
    der.resize(ok ? static_cast<std::size_t>(n + tail) : 0);
    out.push_back(std::move(der));
    at = end + kEnd.size();
  }
  return out;
}

namespace {

// The probes judge against the same few bundles and folders, and reading a certificate and checking
// whether it signed itself are most of this verifier's own time, so each distinct certificate is read
// once per process and shared by every caller (certificates are only read from here on, which OpenSSL
// allows from several threads); whether it signed itself is found the first time someone asks.
struct Reading {
  Result<X509Ptr> cert;  // set once, when the reading is made
  std::optional<bool> self_signed;
};

std::mutex readings_guard;

Reading& ReadingOf(const Bytes& der) {
  static auto* readings = new std::map<Bytes, Reading>();  // lives as long as the process
  {
    std::lock_guard lock(readings_guard);
    if (auto it = readings->find(der); it != readings->end()) return it->second;
  }
  auto parsed = certfacts::ParseCertificate(der);
  std::lock_guard lock(readings_guard);
  return readings->try_emplace(der, Reading{std::move(parsed), std::nullopt}).first->second;
}

// Another handle on the shared certificate, or its reading's error.
Result<X509Ptr> Shared(const Result<X509Ptr>& r) {
  if (!r) return Fail(r.error());
  X509_up_ref(r->get());
  return X509Ptr(r->get());
}

bool SelfSigned(Reading& r) {
  {
    std::lock_guard lock(readings_guard);
    if (r.self_signed) return *r.self_signed;
  }
  bool signed_itself = certfacts::SelfSigned(**r.cert);
  std::lock_guard lock(readings_guard);
  r.self_signed = signed_itself;
  return signed_itself;
}

}  // namespace

Result<X509Ptr> CertificateOf(const Bytes& der) {
  return Shared(ReadingOf(der).cert);
}

namespace {

// The anchor list as read: the certificates that end a chain, those that may only sit inside one,
// and those that could not be read.
struct AnchorList {
  std::vector<const X509*> anchors, middle;
  std::vector<Unreadable> unreadable;
};

// Reads the list; every certificate read is kept in store, which the pointers borrow from.
AnchorList ReadAnchors(std::string_view pem, bool self_signed_only, std::vector<X509Ptr>& store) {
  AnchorList list;
  for (const auto& der : PEMCertificates(pem)) {
    Reading& reading = ReadingOf(der);
    auto parsed = Shared(reading.cert);
    if (!parsed) {
      list.unreadable.push_back(Unreadable{DugSubject(der), parsed.error().Text()});
      continue;
    }
    (!self_signed_only || SelfSigned(reading) ? list.anchors : list.middle).push_back(parsed->get());
    store.push_back(std::move(*parsed));
  }
  return list;
}

// The presented leaf, or why there is nothing to judge.
Result<X509Ptr> LeafToJudge(const AnchorList& list, bool self_signed_only, const std::vector<Bytes>& chain) {
  if (list.anchors.empty()) return Fail(self_signed_only ? k_no_self_signed : k_no_anchors);
  if (chain.empty()) return Fail(k_no_chain);
  auto leaf = CertificateOf(chain[0]);
  if (!leaf) return Fail(fmt::format("the presented leaf could not be parsed: {}", leaf.error().Text()));
  return leaf;
}

// OpenSSL's own verdict on the leaf: nothing when it accepts a chain, else why it refuses.
std::optional<report::TrustFailure> OpenSSLRefusal(const std::vector<const X509*>& anchors,
                                                   const std::vector<const X509*>& middle, const X509* leaf,
                                                   time_t at, bool partial_chain) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> trusted(X509_STORE_new(), X509_STORE_free);
  for (const X509* a : anchors) X509_STORE_add_cert(trusted.get(), const_cast<X509*>(a));
  auto free_stack = [](STACK_OF(X509) * s) { sk_X509_free(s); };
  std::unique_ptr<STACK_OF(X509), decltype(free_stack)> untrusted(sk_X509_new_null(), free_stack);
  for (const X509* m : middle) sk_X509_push(untrusted.get(), const_cast<X509*>(m));
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                      X509_STORE_CTX_free);
  X509_STORE_CTX_init(ctx.get(), trusted.get(), const_cast<X509*>(leaf), untrusted.get());
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_time(param, at);
  if (partial_chain) X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
  bool ok = X509_verify_cert(ctx.get()) == 1;
  std::optional<report::TrustFailure> refusal;
  if (!ok)
    refusal = Classify(X509_STORE_CTX_get_error(ctx.get()), X509_STORE_CTX_get_current_cert(ctx.get()), at);
  ERR_clear_error();
  return refusal;
}

// Every chain from the leaf to an anchor; the leaf alone when it is an anchor itself.
std::vector<Chain> ChainsOf(const X509* leaf, const std::vector<const X509*>& anchors,
                            const std::vector<const X509*>& middle, time_t at) {
  if (std::any_of(anchors.begin(), anchors.end(), [&](const X509* a) { return SameDer(a, leaf); }))
    return {Chain{leaf}};
  std::vector<Chain> chains;
  Chain path{leaf};
  Enumerate(path, anchors, middle, at, chains);
  return chains;
}

}  // namespace

Verified Verify(report::TrustStore& store, std::string_view anchors_pem, const std::vector<Bytes>& chain,
                report::Instant now, bool self_signed_only) {
  Verified v;
  v.at = std::chrono::system_clock::to_time_t(now);
  AnchorList list = ReadAnchors(anchors_pem, self_signed_only, v.store);
  store.trust_anchor_count = static_cast<std::int64_t>(list.anchors.size());
  auto leaf = LeafToJudge(list, self_signed_only, chain);
  if (!leaf) {
    Unassessed(store, leaf.error().Text());
    return v;
  }
  v.presented.push_back(std::move(*leaf));
  for (std::size_t i = 1; i < chain.size(); ++i) {
    if (auto x = CertificateOf(chain[i])) v.presented.push_back(std::move(*x));
  }
  std::vector<const X509*> middle(list.middle);
  for (std::size_t i = 1; i < v.presented.size(); ++i) middle.push_back(v.presented[i].get());
  auto refusal = OpenSSLRefusal(list.anchors, middle, v.presented[0].get(), v.at, !self_signed_only);

  // This program's verifier refuses no key in every chain (OpenSSL judges each key where it is
  // used), so no refused-key set is kept and a failure is never put down to one.
  store.not_assessed.clear();
  store.trusts_presented_chain = !refusal;
  store.trust_failure = refusal.value_or(report::TrustFailure{});
  store.unreadable_count = static_cast<std::int64_t>(list.unreadable.size());
  if (!refusal) {
    v.chains = ChainsOf(v.presented[0].get(), list.anchors, middle, v.at);
    return v;
  }
  if (!list.unreadable.empty()) v.unreadable = UnreadableOnPath(list.unreadable, list.anchors, v.presented);
  Overturn(store, v);
  return v;
}

void Verify(report::TrustStore& store, std::string_view anchors_pem, const std::vector<Bytes>& chain,
            report::Instant now) {
  Verify(store, anchors_pem, chain, now, false);
}

void VerifySelfSignedAnchors(report::TrustStore& store, std::string_view anchors_pem,
                             const std::vector<Bytes>& chain, report::Instant now) {
  Verify(store, anchors_pem, chain, now, true);
}

}  // namespace lv::probe
