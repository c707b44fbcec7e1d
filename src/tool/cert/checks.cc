#include <fmt/format.h>

#include "tool/cert/internal.h"
#include "tool/certfacts/signature.h"
#include "tool/prose/prose.h"

namespace lv::cert {
namespace {

using status::Status;
using namespace std::chrono_literals;

struct Verdict {
  Status status;
  std::string clause;
};

// clang-format off
constexpr std::string_view kValidityFail = "a client refuses a certificate outside its dates (RFC 5280 section 6.1.3).";
constexpr std::string_view kValidityWarn = "less than 30 days left.";
constexpr std::string_view kSignatureFail = "OpenSSL's X.509 verifier rejects an MD5 or MD2 signature outright, so no client should trust it.";
constexpr std::string_view kSignatureWarn = "OpenSSL's X.509 verifier builds no chain through a SHA-1 signature at its default security level, and public authorities stopped issuing them (CA/Browser Forum Baseline Requirements 7.1.3.2).";
constexpr std::string_view kSignaturePass = "No certificate is signed with MD5 or SHA-1, apart from any root's signature on itself, which a client does not check (RFC 5280 section 6.1.1).";
constexpr std::string_view kKeySizeWarn = "a public authority issues no RSA key under 2048 bits (CA/Browser Forum Baseline Requirements 6.1.5).";
constexpr std::string_view kKeySizePass = "No RSA key is shorter than 2048 bits.";
constexpr std::string_view kCommonNameIgnored = "Chrome since version 58 ignores the common name, as OpenSSL's TLS client does when it is told never to check the subject.";
// clang-format on

Verdict Validity(const Judged& j, const Entry& e) {
  const Facts& f = *e.facts;
  if (j.now < f.not_before) {
    return {status::kFail, fmt::format("{} is not valid yet - for {} more, until {}", Label(e),
                                       prose::Span(j.now, f.not_before), prose::Clock(f.not_before))};
  }
  if (j.now > f.not_after) {
    return {status::kFail, fmt::format("{} expired {} ago, at {}", Label(e), prose::Span(j.now, f.not_after),
                                       prose::Clock(f.not_after))};
  }
  if (f.not_after - j.now >= 720h) return {status::kPass, ""};
  return {status::kWarn, fmt::format("{} ends in {}, at {}", Label(e), prose::Span(j.now, f.not_after),
                                     prose::Clock(f.not_after))};
}

Verdict Signature(const Entry& e) {
  auto weak = certfacts::WeakSignature(e.facts->signature);
  if (!weak || e.facts->issued_by_self) return {status::kPass, ""};
  return {*weak, fmt::format("{} is signed with {}", Label(e), e.facts->signature)};
}

Verdict KeySize(const Entry& e) {
  const auto& g = e.facts->grade;
  if (g.status == status::kPass) return {status::kPass, ""};
  return {g.status, fmt::format("{} has an RSA key of {} bits", Label(e), g.bits)};
}

struct Sentences {
  std::string_view fail, warn;
  std::function<std::string()> pass;
};

template <class Rule>
toolkit::Check Collect(const Judged& j, std::string id, Rule rule, const Sentences& s) {
  Status worst = status::kPass;
  std::vector<std::string> clauses;
  for (const Entry* e : j.read) {
    Verdict v = rule(*e);
    if (v.status == status::kPass) continue;
    if (v.status.Severity() < worst.Severity()) {
      worst = v.status;
      clauses.clear();
    }
    if (v.status == worst) clauses.push_back(v.clause);
  }
  if (clauses.empty()) return {id, status::kPass, s.pass()};
  std::string words(worst == status::kFail ? s.fail : s.warn);
  return {id, worst, prose::Raised(prose::Capped(clauses, 5)) + " - " + words};
}

std::string ValidityPass(const Judged& j) {
  if (j.read.size() == 1) {
    const Facts& f = *j.read.front()->facts;
    return fmt::format("Valid now, for {} more, until {}.", prose::Span(j.now, f.not_after),
                       prose::Clock(f.not_after));
  }
  const Entry* first = j.read.front();
  for (const Entry* e : j.read) {
    if (e->facts->not_after < first->facts->not_after) first = e;
  }
  return fmt::format("All {} are valid now. The first to end is {}, in {}, at {}.", j.read.size(),
                     Label(*first), prose::Span(j.now, first->facts->not_after),
                     prose::Clock(first->facts->not_after));
}

std::string Route(const Chain& c) {
  if (c.path.size() == 1) return fmt::format("Certificate {} stands alone", c.path[0]);
  std::vector<std::string> steps{fmt::format("Certificate {} is issued by {}", c.path[0], c.path[1])};
  for (std::size_t i = 2; i < c.path.size(); ++i)
    steps.push_back(fmt::format("{} by {}", c.path[i - 1], c.path[i]));
  return prose::Joined(steps);
}

toolkit::Check ChainCheck(const Judged& j) {
  const Chain& c = j.chain;
  const Entry& first = j.ByNumber(c.path.front());
  const Entry& last = j.ByNumber(c.path.back());
  if (c.self_signed && c.path.size() == 1 && j.read.size() == 1) {
    return {
        "chain", status::kPass,
        "It issued itself (self-signed), so a client trusts it only where it was added to a trust store."};
  }
  if (c.self_signed && c.path.size() == 1) {
    return {"chain", status::kPass,
            fmt::format("{} issued itself, and the rest is read as a set of authorities, not as its chain.",
                        prose::Raised(Label(first)))};
  }
  if (c.self_signed) {
    return {
        "chain", status::kPass,
        fmt::format(
            "{}, which issued itself - the chain is complete here. A server may leave that root out (RFC 8446 section 4.4.2).",
            Route(c))};
  }
  if (c.path.size() == 1 && !first.facts->is_ca) {
    return {
        "chain", status::kWarn,
        fmt::format(
            "The issuer of {}, {}, is not in the input. A server that sends only this certificate leaves each client to have the issuer already, and a client without it cannot build the chain.",
            Label(first), first.facts->issuer)};
  }
  return {
      "chain", status::kPass,
      fmt::format(
          "{}. The issuer of {}, {}, is not in the input: if it is a root, that is as it should be - a server may leave the root out (RFC 8446 section 4.4.2) - and if it is not, a client without it cannot build the chain.",
          Route(c), Label(last), last.facts->issuer)};
}

std::optional<toolkit::Check> SubjectAltName(const Judged& j) {
  const Entry& e = *j.read.front();
  Verdicts v = VerdictsOf(j, e);
  if (v.san.String().empty()) return std::nullopt;
  const Facts& f = *e.facts;
  std::string clause;
  if (!f.san.present) {
    clause = fmt::format("{} has no subject alternative name", Label(e));
  } else if (f.san.dns.empty() && f.san.ips.empty()) {
    clause =
        fmt::format("{} has a subject alternative name with no host name and no address in it", Label(e));
  } else {
    std::vector<std::string> names = f.san.dns;
    names.insert(names.end(), f.san.ips.begin(), f.san.ips.end());
    return toolkit::Check{"subject_alt_name", status::kPass,
                          fmt::format("{} is for {}.", prose::Raised(Label(e)), prose::Capped(names, 5))};
  }
  return toolkit::Check{
      "subject_alt_name", status::kWarn,
      prose::Raised(clause) +
          ", so a client matching a host name finds nothing to match: those names are the ones a client matches (RFC 6125 section 6.4.4), and " +
          std::string(kCommonNameIgnored)};
}

std::optional<toolkit::Check> ChainOrder(const Judged& j) {
  const Chain& c = j.chain;
  if (c.leaf_later != 0) {
    return toolkit::Check{
        "chain_order", status::kWarn,
        fmt::format(
            "{} is not an authority, so it is somebody's own certificate, and it is not first - the sender's own certificate must come first (RFC 8446 section 4.4.2).",
            prose::Raised(Label(j.ByNumber(c.leaf_later))))};
  }
  if (c.bundle || c.path.size() == 1) return std::nullopt;
  if (c.in_order) {
    return toolkit::Check{"chain_order", status::kPass,
                          "In order: each certificate is followed by the one that issued it."};
  }
  return toolkit::Check{
      "chain_order", status::kWarn,
      fmt::format(
          "The chain runs {}, which is not the order of the input. TLS 1.2 requires each certificate to be followed by the one that issued it (RFC 5246 section 7.4.2), and TLS 1.3 recommends it (RFC 8446 section 4.4.2).",
          Numbers(c.path))};
}

std::optional<toolkit::Check> Unrelated(const Judged& j) {
  const Chain& c = j.chain;
  if (c.bundle || c.outside.empty()) return std::nullopt;
  bool one = c.outside.size() == 1;
  return toolkit::Check{
      "chain_unrelated", status::kWarn,
      fmt::format(
          "{} {} not part of the chain that starts with certificate {}. A client should ignore {} (RFC 8446 section 4.4.2), so a server sending {} sends bytes nobody uses.",
          (one ? "Certificate " : "Certificates ") + Numbers(c.outside), one ? "is" : "are", c.path.front(),
          one ? "it" : "them", one ? "it" : "them")};
}

std::optional<toolkit::Check> Duplicates(const Judged& j) {
  if (j.chain.duplicates.empty()) return std::nullopt;
  std::string groups;
  for (const auto& g : j.chain.duplicates)
    groups += (groups.empty() ? "" : "; ") + ("certificates " + Numbers(g));
  return toolkit::Check{
      "duplicates", status::kWarn,
      fmt::format("The same certificate more than once: {} - each group has one SHA-256.", groups)};
}

std::optional<toolkit::Check> Unreadable(const Judged& j) {
  std::vector<std::string> items;
  for (const auto& e : j.in->entries) {
    if (!e.facts) items.push_back(fmt::format("certificate {} ({})", e.number, e.err));
  }
  if (items.empty()) return std::nullopt;
  return toolkit::Check{
      "unreadable", status::kUnknown,
      fmt::format("This program's X.509 library could not read {}, so nothing is said about {}.",
                  prose::Joined(items), items.size() == 1 ? "it" : "them")};
}

}  // namespace

Verdicts VerdictsOf(const Judged& j, const Entry& e) {
  Verdicts v;
  auto val = Validity(j, e);
  v.validity = val.status;
  v.not_yet_valid = j.now < e.facts->not_before;
  v.signature = Signature(e).status;
  v.key_size = KeySize(e).status;
  const Facts& f = *e.facts;
  if (&e == j.read.front() && !f.is_ca && (!f.has_eku || f.eku_serves)) {
    v.san = (!f.san.present || (f.san.dns.empty() && f.san.ips.empty())) ? status::kWarn : status::kPass;
  }
  return v;
}

std::vector<toolkit::Check> Checks(const Judged& j) {
  std::vector<toolkit::Check> out;
  out.push_back(Collect(j, "validity", [&](const Entry& e) { return Validity(j, e); },
                        {kValidityFail, kValidityWarn, [&] { return ValidityPass(j); }}));
  out.push_back(Collect(j, "signature", Signature,
                        {kSignatureFail, kSignatureWarn, [] { return std::string(kSignaturePass); }}));
  out.push_back(Collect(
      j, "key_size", KeySize,
      {"OpenSSL refuses an RSA key under 1024 bits in every chain it verifies, at every security level above 0.",
       kKeySizeWarn, [] { return std::string(kKeySizePass); }}));
  out.push_back(ChainCheck(j));
  for (auto c : {SubjectAltName(j), ChainOrder(j), Unrelated(j), Duplicates(j),
                 derinput::PrivateKeyCheck(j.in->skipped), Unreadable(j)}) {
    if (c) out.push_back(std::move(*c));
  }
  static constexpr std::string_view kOrder[] = {
      "validity",    "signature",       "key_size",   "subject_alt_name", "chain",
      "chain_order", "chain_unrelated", "duplicates", "private_key",      "unreadable"};
  return toolkit::SortChecks(out, kOrder);
}

}  // namespace lv::cert
