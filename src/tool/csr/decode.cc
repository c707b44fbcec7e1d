#include <fmt/format.h>

#include "tool/certfacts/usage.h"
#include "tool/csr/checks.h"
#include "tool/csr/csr.h"
#include "tool/prose/prose.h"
#include "tool/spec/data.h"

namespace lv::csr {
namespace {

namespace d = spec::data;
using spec::Field;
using status::Status;

// clang-format off
const std::pair<std::string_view, std::string_view> kExtensionNames[] = {
    {"1.2.840.113549.1.9.15", "S/MIME capabilities"}, {"1.3.6.1.4.1.311.21.7", "certificate template (Microsoft)"},
    {"1.3.6.1.4.1.311.20.2", "certificate template name (Microsoft)"}, {"2.5.29.17", "subject alternative name"},
    {"2.5.29.15", "key usage"}, {"2.5.29.37", "extended key usage"}, {"2.5.29.19", "basic constraints"},
    {"2.5.29.14", "subject key identifier"}, {"2.5.29.32", "certificate policies"},
};
const std::pair<std::string_view, std::string_view> kAttributeNames[] = {
    {"1.3.6.1.4.1.311.13.2.3", "OS version (Microsoft)"}, {"1.3.6.1.4.1.311.21.20", "client information (Microsoft)"},
    {"1.3.6.1.4.1.311.13.2.2", "key provider (Microsoft)"}, {"1.3.6.1.4.1.311.13.2.1", "name-value pairs (Microsoft)"},
    {"1.3.6.1.4.1.311.13.1", "certificate being renewed (Microsoft)"}, {"1.2.840.113549.1.9.7", "challengePassword"},
    {"1.2.840.113549.1.9.2", "unstructuredName"}, {"1.2.840.113549.1.9.14", "extensionRequest"},
    {"1.3.6.1.4.1.311.2.1.14", "Microsoft extension request (msExtReq)"},
};
// clang-format on

template <std::size_t N>
std::string nameOf(const std::pair<std::string_view, std::string_view> (&table)[N], const std::string& oid) {
  for (auto [o, name] : table) {
    if (o == oid) return std::string(name);
  }
  return oid;
}

std::string joined(const std::vector<std::string>& items, std::string_view sep = ", ") {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : std::string(sep)) + s;
  return out;
}

Status statusOf(const std::vector<spec::Check>& checks, std::string_view id) {
  for (const auto& c : checks) {
    if (c.ID == id) return c.Status;
  }
  return {};
}

Status unlessPass(const Status& s) { return s == status::PASS ? Status() : s; }

// The worse of two statuses that are not PASS; empty when both pass or are absent.
Status worse(const Status& a, const Status& b) {
  Status out;
  for (const auto* s : {&status::FAIL, &status::WARN, &status::UNKNOWN}) {
    if (out.String().empty() && (a == *s || b == *s)) out = *s;
  }
  return out;
}

std::vector<std::string> notesOf(const Request& r) {
  std::vector<std::string> notes = r.notes;
  if (!r.asked.broken.empty()) {
    notes.push_back(fmt::format("The request's {} could not be read, so it is taken as not asked for.",
                                prose::Joined(r.asked.broken)));
  }
  if (!r.tls) {
    notes.push_back(fmt::format("The request {}, so its names and its kind of key are not judged by the rules for a "
                                "TLS server's certificate.",
                                r.asked.isCA ? "asks to be an authority" : "asks for purposes that leave out serving TLS"));
  }
  return notes;
}

jsontext::Value dataOf(const Request& r, std::optional<bool> valid) {
  const auto& a = r.asked;
  auto exts = d::Array();
  for (const auto& e : a.extensions) {
    exts.Items.push_back(d::Object().Set("id", d::Str(e.oid)).Set("critical", d::Bool(e.critical)).Take());
  }
  auto key = d::Object()
                 .Set("algorithm", d::Str(r.key.Algorithm))
                 .Set("bits", r.key.Bits ? d::Int(*r.key.Bits) : d::Null())
                 .Set("curve", d::OptStr(r.key.Curve))
                 .Take();
  auto request = d::Object()
                     .Set("version", d::Int(r.version))
                     .Set("subject", d::Str(r.subject))
                     .Set("dns_names", d::Strings(a.names.dns))
                     .Set("ip_addresses", d::Strings(a.names.ips))
                     .Set("email_addresses", d::Strings(a.names.emails))
                     .Set("uris", d::Strings(a.names.uris))
                     .Set("public_key", std::move(key))
                     .Set("spki_sha256", d::Str(r.spkiPin))
                     .Set("signature_algorithm", d::Str(r.signature))
                     .Set("signature_valid", valid ? d::Bool(*valid) : d::Null())
                     .Set("key_usage", d::Strings(certfacts::KeyUsageNames(a.keyUsage)))
                     .Set("extended_key_usage", d::Strings(a.extKeyUsage))
                     .Set("is_ca", d::Bool(a.isCA))
                     .Set("max_path_length", a.isCA && a.maxPathLen >= 0 ? d::Int(a.maxPathLen) : d::Null())
                     .Set("extensions", std::move(exts))
                     .Set("attributes", d::Strings(r.attrs.oids))
                     .Set("challenge_password", r.attrs.readable ? d::Bool(r.attrs.password) : d::Null())
                     .Take();
  auto skipped = d::Array();
  for (const auto& s : r.skipped) {
    skipped.Items.push_back(d::Object().Set("block", d::Int(s.Block)).Set("type", d::Str(s.Type)).Take());
  }
  return d::Object().Set("form", d::Str(r.form)).Set("request", std::move(request)).Set("skipped", std::move(skipped)).Take();
}

std::vector<spec::Block> viewOf(const Request& r, const std::vector<spec::Check>& checks, std::optional<bool> valid) {
  spec::Block input{.Kind = std::string(spec::kFields), .Title = "Input"};
  std::string form = r.form == "pem" ? "PEM" : r.form == "base64" ? "base64 of one request" : "DER, one request";
  input.Fields.push_back({"Read as", form});
  if (!r.skipped.empty()) {
    std::vector<std::string> blocks;
    for (const auto& s : r.skipped) blocks.push_back(fmt::format("block {}, {}", s.Block, derinput::BlockWords(s.Type)));
    input.Fields.push_back({"Not read", joined(blocks, "; ")});
  }
  spec::Block req{.Kind = std::string(spec::kFields), .Title = "Request"};
  auto& F = req.Fields;
  const auto& a = r.asked;
  F.push_back({"Subject", r.subject.empty() ? "none" : r.subject, "", unlessPass(statusOf(checks, "common_name"))});
  if (!a.names.dns.empty() || r.tls) {
    F.push_back({"Host names", a.names.dns.empty() ? "none" : joined(a.names.dns), "",
                 worse(statusOf(checks, "subject_alt_name"), statusOf(checks, "names"))});
  }
  if (!a.names.ips.empty()) F.push_back({"Addresses", joined(a.names.ips)});
  if (!a.names.emails.empty()) F.push_back({"E-mail", joined(a.names.emails)});
  if (!a.names.uris.empty()) F.push_back({"URIs", joined(a.names.uris)});
  F.push_back({"Key", r.keyRead ? r.key.Words() : "unknown (" + r.keyOID + ")", "",
               worse(statusOf(checks, "key_size"), statusOf(checks, "key_type"))});
  F.push_back({"SPKI pin", r.spkiPin, "SHA-256, the same in the certificate issued"});
  F.push_back({"Signature", r.signature,
               !valid ? "not checked" : *valid ? "verified with its own key" : "does not verify with its own key",
               unlessPass(statusOf(checks, "signature"))});
  F.push_back({"Version", std::to_string(r.version), "", unlessPass(statusOf(checks, "version"))});
  if (a.basic) {
    std::string words = !a.isCA               ? "asks not to be one"
                        : a.maxPathLen < 0    ? "asks to be one, with no limit on authorities below it"
                        : a.maxPathLen == 0   ? "asks to be one, with no authority below it"
                                              : fmt::format("asks to be one, with at most {} below it",
                                                            prose::Count(a.maxPathLen, "authority"));
    F.push_back({"Authority", words});
  }
  auto usages = certfacts::KeyUsageNames(a.keyUsage);
  if (!usages.empty()) F.push_back({"Key usage", joined(usages)});
  if (!a.extKeyUsage.empty()) F.push_back({"Extended key usage", joined(a.extKeyUsage)});
  if (!a.extensions.empty()) {
    std::vector<std::string> names;
    for (const auto& e : a.extensions) names.push_back(nameOf(kExtensionNames, e.oid) + (e.critical ? " (critical)" : ""));
    F.push_back({"Extensions asked for", joined(names)});
  }
  if (!r.attrs.oids.empty()) {
    std::vector<std::string> names;
    for (const auto& o : r.attrs.oids) {
      names.push_back(nameOf(kAttributeNames, o) + (o == "1.2.840.113549.1.9.7" ? " (present, not shown)" : ""));
    }
    F.push_back({"Attributes", joined(names), "", unlessPass(statusOf(checks, "challenge_password"))});
  }
  return {std::move(input), std::move(req)};
}

}  // namespace

Result<spec::Outcome> Decode(std::string_view raw) {
  auto r = Read(raw);
  if (!r) return Fail(r.error());
  std::optional<bool> valid;
  spec::Outcome out;
  out.Checks = Checks(*r, valid);
  out.Notes = notesOf(*r);
  out.Data = dataOf(*r, valid);
  out.View = viewOf(*r, out.Checks, valid);
  return out;
}

}  // namespace lv::csr
