/*
 * Builds the readable view. It starts with one Input block covering the form, the chain,
 * certificates outside it or given twice, and skipped blocks, followed by one block per entry in
 * input order. Row statuses come from the finished checks, looked up by id, and from VerdictsOf
 * for each certificate. UnlessPass blanks passing statuses so that only problems are flagged. An
 * unreadable entry still gets a block, holding just its reason.
 */
#include <fmt/format.h>

#include "tool/cert/internal.h"
#include "tool/prose/prose.h"

namespace lv::cert {
namespace {

using status::Status;
using toolkit::Field;

// A not_after equal to this instant is shown as having no end date instead of as a distance from
// now.
constexpr auto kNoEnd = prose::Time{std::chrono::seconds(253402300799)};

// An id with no matching check yields a default Status, so that row carries none.
Status StatusOf(const std::vector<toolkit::Check>& checks, std::string_view id) {
  for (const auto& c : checks) {
    if (c.id == id) return c.status;
  }
  return {};
}

Status UnlessPass(const Status& s) {
  return s == status::kPass ? Status() : s;
}

std::string Joined(const std::vector<std::string>& items, std::string_view sep = ", ") {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : std::string(sep)) + s;
  return out;
}

std::string FormWords(std::string_view form) {
  if (form == "pem") return "PEM";
  if (form == "base64") return "base64 of one certificate";
  if (form == "der") return "DER, one certificate";
  // Any form other than pem, base64 or der is described as x5c.
  return "x5c, a JSON array of base64";
}

std::string PathWords(const Chain& c) {
  // Expects a non-empty path. The path 1, 2, 3 ending in a self-signed certificate gives "1,
  // issued by 2, issued by 3, which issued itself".
  std::string out = std::to_string(c.path.front());
  for (std::size_t i = 1; i < c.path.size(); ++i) out += fmt::format(", issued by {}", c.path[i]);
  return out + (c.self_signed ? ", which issued itself" : ", whose issuer is not in the input");
}

std::string AuthorityWords(const Facts& f) {
  if (!f.is_ca) return "no";
  // A CA with no path length may have any number of authorities below it; 0 allows none.
  if (!f.max_path_len) return "yes - may issue certificates, with no limit on authorities below it";
  if (*f.max_path_len == 0) return "yes - may issue certificates, but no authority below it";
  return fmt::format("yes - may issue certificates, with at most {} below it",
                     prose::Count(*f.max_path_len, "authority"));
}

toolkit::Block InputBlock(const Judged& j, const std::vector<toolkit::Check>& checks) {
  const Chain& c = j.chain;
  toolkit::Block b{.kind = std::string(toolkit::kFields), .title = "Input"};
  b.fields.push_back({"Read as", fmt::format("{} - {}", FormWords(j.in->form),
                                             prose::Count(j.in->entries.size(), "certificate"))});
  b.fields.push_back({"Chain", PathWords(c), "", StatusOf(checks, "chain")});
  if (!c.outside.empty()) {
    Status s = StatusOf(checks, "chain_unrelated");
    std::string list =
        prose::Raised((c.outside.size() == 1 ? "certificate " : "certificates ") + Numbers(c.outside));
    b.fields.push_back(
        {"Outside the chain", list, s.String().empty() ? "read as a set of authorities" : "", s});
  }
  if (!c.duplicates.empty()) {
    std::vector<std::string> groups;
    for (const auto& g : c.duplicates) groups.push_back(Numbers(g));
    // Certificates given twice always carry a warning.
    b.fields.push_back({"Given twice", Joined(groups, "; "), "", status::kWarn});
  }
  if (!j.in->skipped.empty()) {
    std::vector<std::string> blocks;
    for (const auto& s : j.in->skipped)
      blocks.push_back(fmt::format("block {}, {}", s.block, derinput::BlockWords(s.type)));
    b.fields.push_back({"Not read", Joined(blocks, "; ")});
  }
  return b;
}

toolkit::Block CertificateBlock(const Judged& j, const Entry& e) {
  toolkit::Block b{.kind = std::string(toolkit::kFields), .title = fmt::format("Certificate {}", e.number)};
  if (!e.facts) {
    b.fields.push_back({"Read", "no - " + e.err, "", status::kUnknown});
    return b;
  }
  const Facts& f = *e.facts;
  Verdicts v = VerdictsOf(j, e);
  auto& rows = b.fields;
  rows.push_back({"Subject", f.subject.empty() ? "none" : f.subject});
  rows.push_back({"Issuer", f.issuer, f.self_signed ? "itself - self-signed" : ""});
  // The host names row appears when there are DNS names or when the SAN rule applies, so a
  // certificate the rule covers but with no names shows none.
  if (!f.san.dns.empty() || !v.san.String().empty()) {
    rows.push_back({"Host names", f.san.dns.empty() ? "none" : Joined(f.san.dns), "", UnlessPass(v.san)});
  }
  if (!f.san.ips.empty()) rows.push_back({"Addresses", Joined(f.san.ips)});
  if (!f.san.emails.empty()) rows.push_back({"E-mail", Joined(f.san.emails)});
  if (!f.san.uris.empty()) rows.push_back({"URIs", Joined(f.san.uris)});
  Status validity = UnlessPass(v.validity);
  // Only one of the two validity rows carries the validity status: Valid from when the certificate
  // is not yet valid, and Valid until otherwise.
  rows.push_back({"Valid from", prose::Clock(f.not_before), prose::Distance(j.now, f.not_before),
                  v.not_yet_valid ? validity : Status()});
  rows.push_back(
      {"Valid until", prose::Clock(f.not_after),
       f.not_after == kNoEnd ? "no end date (RFC 5280 section 4.1.2.5)" : prose::Distance(j.now, f.not_after),
       v.not_yet_valid ? Status() : validity});
  rows.push_back({"Key", f.key.Words(), "", UnlessPass(v.key_size)});
  rows.push_back({"Signature", f.signature, "", UnlessPass(v.signature)});
  rows.push_back({"Authority", AuthorityWords(f)});
  rows.push_back({"Serial number", f.serial});
  if (!f.key_usage.empty()) rows.push_back({"Key usage", Joined(f.key_usage)});
  if (!f.ext_key_usage.empty()) rows.push_back({"Extended key usage", Joined(f.ext_key_usage)});
  rows.push_back({"SHA-256", f.sha256});
  rows.push_back({"SHA-1", f.sha1, "the thumbprint Windows shows"});
  rows.push_back({"SPKI pin", f.spki_pin, "SHA-256, for pinning"});
  if (f.subject_key_id) rows.push_back({"Subject key ID", *f.subject_key_id});
  if (f.authority_key_id) rows.push_back({"Authority key ID", *f.authority_key_id});
  if (!f.issuing_ur_ls.empty()) rows.push_back({"Issuer's certificate", Joined(f.issuing_ur_ls)});
  if (!f.ocsp.empty()) rows.push_back({"OCSP", Joined(f.ocsp)});
  if (!f.crl.empty()) rows.push_back({"CRL", Joined(f.crl)});
  return b;
}

}  // namespace

std::vector<toolkit::Block> View(const Judged& j, const std::vector<toolkit::Check>& checks) {
  std::vector<toolkit::Block> out{InputBlock(j, checks)};
  // Unreadable entries get blocks too, so each block's title matches its entry's input number.
  for (const auto& e : j.in->entries) out.push_back(CertificateBlock(j, e));
  return out;
}

}  // namespace lv::cert
