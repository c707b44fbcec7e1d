#include <fmt/format.h>

#include "tool/cert/internal.h"
#include "tool/prose/prose.h"

namespace lv::cert {
namespace {

using spec::Field;
using status::Status;

constexpr auto kNoEnd = prose::Time{std::chrono::seconds(253402300799)};

Status statusOf(const std::vector<spec::Check>& checks, std::string_view id) {
  for (const auto& c : checks) {
    if (c.ID == id) return c.Status;
  }
  return {};
}

Status unlessPass(const Status& s) { return s == status::PASS ? Status() : s; }

std::string joined(const std::vector<std::string>& items, std::string_view sep = ", ") {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : std::string(sep)) + s;
  return out;
}

std::string formWords(std::string_view form) {
  if (form == "pem") return "PEM";
  if (form == "base64") return "base64 of one certificate";
  if (form == "der") return "DER, one certificate";
  return "x5c, a JSON array of base64";
}

std::string pathWords(const Chain& c) {
  std::string out = std::to_string(c.path.front());
  for (std::size_t i = 1; i < c.path.size(); ++i) out += fmt::format(", issued by {}", c.path[i]);
  return out + (c.selfSigned ? ", which issued itself" : ", whose issuer is not in the input");
}

std::string authorityWords(const Facts& f) {
  if (!f.isCA) return "no";
  if (!f.maxPathLen) return "yes - may issue certificates, with no limit on authorities below it";
  if (*f.maxPathLen == 0) return "yes - may issue certificates, but no authority below it";
  return fmt::format("yes - may issue certificates, with at most {} below it", prose::Count(*f.maxPathLen, "authority"));
}

spec::Block inputBlock(const Judged& j, const std::vector<spec::Check>& checks) {
  const Chain& c = j.chain;
  spec::Block b{.Kind = std::string(spec::kFields), .Title = "Input"};
  b.Fields.push_back({"Read as",
                      fmt::format("{} - {}", formWords(j.in->form), prose::Count(j.in->entries.size(), "certificate"))});
  b.Fields.push_back({"Chain", pathWords(c), "", statusOf(checks, "chain")});
  if (!c.outside.empty()) {
    Status s = statusOf(checks, "chain_unrelated");
    std::string list = prose::Raised((c.outside.size() == 1 ? "certificate " : "certificates ") + Numbers(c.outside));
    b.Fields.push_back({"Outside the chain", list, s.String().empty() ? "read as a set of authorities" : "", s});
  }
  if (!c.duplicates.empty()) {
    std::vector<std::string> groups;
    for (const auto& g : c.duplicates) groups.push_back(Numbers(g));
    b.Fields.push_back({"Given twice", joined(groups, "; "), "", status::WARN});
  }
  if (!j.in->skipped.empty()) {
    std::vector<std::string> blocks;
    for (const auto& s : j.in->skipped) blocks.push_back(fmt::format("block {}, {}", s.Block, derinput::BlockWords(s.Type)));
    b.Fields.push_back({"Not read", joined(blocks, "; ")});
  }
  return b;
}

spec::Block certificateBlock(const Judged& j, const Entry& e) {
  spec::Block b{.Kind = std::string(spec::kFields), .Title = fmt::format("Certificate {}", e.number)};
  if (!e.facts) {
    b.Fields.push_back({"Read", "no - " + e.err, "", status::UNKNOWN});
    return b;
  }
  const Facts& f = *e.facts;
  Verdicts v = VerdictsOf(j, e);
  auto& F = b.Fields;
  F.push_back({"Subject", f.subject.empty() ? "none" : f.subject});
  F.push_back({"Issuer", f.issuer, f.selfSigned ? "itself - self-signed" : ""});
  if (!f.san.dns.empty() || !v.san.String().empty()) {
    F.push_back({"Host names", f.san.dns.empty() ? "none" : joined(f.san.dns), "", unlessPass(v.san)});
  }
  if (!f.san.ips.empty()) F.push_back({"Addresses", joined(f.san.ips)});
  if (!f.san.emails.empty()) F.push_back({"E-mail", joined(f.san.emails)});
  if (!f.san.uris.empty()) F.push_back({"URIs", joined(f.san.uris)});
  Status validity = unlessPass(v.validity);
  F.push_back({"Valid from", prose::Clock(f.notBefore), prose::Distance(j.now, f.notBefore),
               v.notYetValid ? validity : Status()});
  F.push_back({"Valid until", prose::Clock(f.notAfter),
               f.notAfter == kNoEnd ? "no end date (RFC 5280 section 4.1.2.5)" : prose::Distance(j.now, f.notAfter),
               v.notYetValid ? Status() : validity});
  F.push_back({"Key", f.key.Words(), "", unlessPass(v.keySize)});
  F.push_back({"Signature", f.signature, "", unlessPass(v.signature)});
  F.push_back({"Authority", authorityWords(f)});
  F.push_back({"Serial number", f.serial});
  if (!f.keyUsage.empty()) F.push_back({"Key usage", joined(f.keyUsage)});
  if (!f.extKeyUsage.empty()) F.push_back({"Extended key usage", joined(f.extKeyUsage)});
  F.push_back({"SHA-256", f.sha256});
  F.push_back({"SHA-1", f.sha1, "the thumbprint Windows shows"});
  F.push_back({"SPKI pin", f.spkiPin, "SHA-256, for pinning"});
  if (f.subjectKeyID) F.push_back({"Subject key ID", *f.subjectKeyID});
  if (f.authorityKeyID) F.push_back({"Authority key ID", *f.authorityKeyID});
  if (!f.issuingURLs.empty()) F.push_back({"Issuer's certificate", joined(f.issuingURLs)});
  if (!f.ocsp.empty()) F.push_back({"OCSP", joined(f.ocsp)});
  if (!f.crl.empty()) F.push_back({"CRL", joined(f.crl)});
  return b;
}

}  // namespace

std::vector<spec::Block> View(const Judged& j, const std::vector<spec::Check>& checks) {
  std::vector<spec::Block> out{inputBlock(j, checks)};
  for (const auto& e : j.in->entries) out.push_back(certificateBlock(j, e));
  return out;
}

}  // namespace lv::cert
