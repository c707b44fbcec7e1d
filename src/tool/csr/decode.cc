/*
 * Turns raw input into an Outcome. Read parses the request, Checks grades it and records whether
 * the signature verified, and that same flag then feeds the JSON data and the view. NotesOf adds
 * notes for unreadable extensions and for requests that are not for a TLS server. DataOf builds
 * the machine-readable object. ViewOf builds two field blocks, Input and Request, where a field
 * takes the status of the checks behind it only when they did not pass. Two tables turn extension
 * and attribute identifiers into words, and fall back to the dotted identifier.
 */
#include <fmt/format.h>

#include "tool/certfacts/usage.h"
#include "tool/csr/checks.h"
#include "tool/csr/csr.h"
#include "tool/prose/prose.h"
#include "tool/toolkit/data.h"

namespace lv::csr {
namespace {

namespace d = toolkit::data;
using status::Status;
using toolkit::Field;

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
std::string NameOf(const std::pair<std::string_view, std::string_view> (&table)[N], const std::string& oid) {
  // Linear lookup; an identifier not in the table comes back unchanged.
  for (auto [o, name] : table) {
    if (o == oid) return std::string(name);
  }
  return oid;
}

// The separator goes only between items: one item gives itself, and none gives an empty string.
std::string Joined(const std::vector<std::string>& items, std::string_view sep = ", ") {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : std::string(sep)) + s;
  return out;
}

// A check that did not run, such as key_type for a request that is not for a TLS server, gives an
// empty status.
Status StatusOf(const std::vector<toolkit::Check>& checks, std::string_view id) {
  for (const auto& c : checks) {
    if (c.id == id) return c.status;
  }
  return {};
}

// PASS is blanked so that a field shows a status only when something is wrong.
Status UnlessPass(const Status& s) {
  return s == status::kPass ? Status() : s;
}

// The worse of two statuses that are not PASS; empty when both pass or are absent.
Status Worse(const Status& a, const Status& b) {
  Status out;
  // Statuses are tried worst first, and the first one found sticks: WARN and UNKNOWN give WARN.
  for (const auto* s : {&status::kFail, &status::kWarn, &status::kUnknown}) {
    if (out.String().empty() && (a == *s || b == *s)) out = *s;
  }
  return out;
}

// Read's own notes come first, then the note on unreadable extensions, then the note on why the
// TLS rules were not applied.
std::vector<std::string> NotesOf(const Request& r) {
  std::vector<std::string> notes = r.notes;
  if (!r.asked.broken.empty()) {
    notes.push_back(fmt::format("The request's {} could not be read, so it is taken as not asked for.",
                                prose::Joined(r.asked.broken)));
  }
  if (!r.tls) {
    notes.push_back(fmt::format(
        "The request {}, so its names and its kind of key are not judged by the rules for a TLS server's certificate.",
        r.asked.is_ca ? "asks to be an authority" : "asks for purposes that leave out serving TLS"));
  }
  return notes;
}

// A null stands for an unknown key size, a signature that was not checked, or attributes that
// could not be read. max_path_length is set only for an authority request with a limit that is not
// negative.
jsontext::Value DataOf(const Request& r, std::optional<bool> valid) {
  const auto& a = r.asked;
  auto exts = d::Array();
  for (const auto& e : a.extensions) {
    exts.items.push_back(d::Object().Set("id", d::Str(e.oid)).Set("critical", d::Bool(e.critical)).Take());
  }
  auto key = d::Object()
                 .Set("algorithm", d::Str(r.key.algorithm))
                 .Set("bits", r.key.bits ? d::Int(*r.key.bits) : d::Null())
                 .Set("curve", d::OptStr(r.key.curve))
                 .Take();
  auto request =
      d::Object()
          .Set("version", d::Int(r.version))
          .Set("subject", d::Str(r.subject))
          .Set("dns_names", d::Strings(a.names.dns))
          .Set("ip_addresses", d::Strings(a.names.ips))
          .Set("email_addresses", d::Strings(a.names.emails))
          .Set("uris", d::Strings(a.names.uris))
          .Set("public_key", std::move(key))
          .Set("spki_sha256", d::Str(r.spki_pin))
          .Set("signature_algorithm", d::Str(r.signature))
          .Set("signature_valid", valid ? d::Bool(*valid) : d::Null())
          .Set("key_usage", d::Strings(certfacts::KeyUsageNames(a.key_usage)))
          .Set("extended_key_usage", d::Strings(a.ext_key_usage))
          .Set("is_ca", d::Bool(a.is_ca))
          .Set("max_path_length", a.is_ca && a.max_path_len >= 0 ? d::Int(a.max_path_len) : d::Null())
          .Set("extensions", std::move(exts))
          .Set("attributes", d::Strings(r.attrs.oids))
          .Set("challenge_password", r.attrs.readable ? d::Bool(r.attrs.password) : d::Null())
          .Take();
  auto skipped = d::Array();
  for (const auto& s : r.skipped) {
    skipped.items.push_back(d::Object().Set("block", d::Int(s.block)).Set("type", d::Str(s.type)).Take());
  }
  return d::Object()
      .Set("form", d::Str(r.form))
      .Set("request", std::move(request))
      .Set("skipped", std::move(skipped))
      .Take();
}

std::vector<toolkit::Block> ViewOf(const Request& r, const std::vector<toolkit::Check>& checks,
                                   std::optional<bool> valid) {
  toolkit::Block input{.kind = std::string(toolkit::kFields), .title = "Input"};
  // Any form other than "pem" or "base64" is described as DER.
  std::string form = r.form == "pem"      ? "PEM"
                     : r.form == "base64" ? "base64 of one request"
                                          : "DER, one request";
  input.fields.push_back({"Read as", form});
  if (!r.skipped.empty()) {
    std::vector<std::string> blocks;
    for (const auto& s : r.skipped)
      blocks.push_back(fmt::format("block {}, {}", s.block, derinput::BlockWords(s.type)));
    input.fields.push_back({"Not read", Joined(blocks, "; ")});
  }
  toolkit::Block req{.kind = std::string(toolkit::kFields), .title = "Request"};
  auto& f = req.fields;
  const auto& a = r.asked;
  f.push_back(
      {"Subject", r.subject.empty() ? "none" : r.subject, "", UnlessPass(StatusOf(checks, "common_name"))});
  // The host names row is shown for every TLS request, even an empty one, so that "none" is
  // visible. It takes the worse of the two name checks.
  if (!a.names.dns.empty() || r.tls) {
    f.push_back({"Host names", a.names.dns.empty() ? "none" : Joined(a.names.dns), "",
                 Worse(StatusOf(checks, "subject_alt_name"), StatusOf(checks, "names"))});
  }
  if (!a.names.ips.empty()) f.push_back({"Addresses", Joined(a.names.ips)});
  if (!a.names.emails.empty()) f.push_back({"E-mail", Joined(a.names.emails)});
  if (!a.names.uris.empty()) f.push_back({"URIs", Joined(a.names.uris)});
  f.push_back({"Key", r.key_read ? r.key.Words() : "unknown (" + r.key_oid + ")", "",
               Worse(StatusOf(checks, "key_size"), StatusOf(checks, "key_type"))});
  f.push_back({"SPKI pin", r.spki_pin, "SHA-256, the same in the certificate issued"});
  // An empty valid means verification never ran.
  f.push_back({"Signature", r.signature,
               !valid   ? "not checked"
               : *valid ? "verified with its own key"
                        : "does not verify with its own key",
               UnlessPass(StatusOf(checks, "signature"))});
  f.push_back({"Version", std::to_string(r.version), "", UnlessPass(StatusOf(checks, "version"))});
  if (a.basic) {
    // A negative path length means no limit, 0 means no authority below, and any other value is
    // counted with prose::Count.
    std::string words = !a.is_ca              ? "asks not to be one"
                        : a.max_path_len < 0  ? "asks to be one, with no limit on authorities below it"
                        : a.max_path_len == 0 ? "asks to be one, with no authority below it"
                                              : fmt::format("asks to be one, with at most {} below it",
                                                            prose::Count(a.max_path_len, "authority"));
    f.push_back({"Authority", words});
  }
  auto usages = certfacts::KeyUsageNames(a.key_usage);
  if (!usages.empty()) f.push_back({"Key usage", Joined(usages)});
  if (!a.ext_key_usage.empty()) f.push_back({"Extended key usage", Joined(a.ext_key_usage)});
  if (!a.extensions.empty()) {
    std::vector<std::string> names;
    for (const auto& e : a.extensions)
      names.push_back(NameOf(kExtensionNames, e.oid) + (e.critical ? " (critical)" : ""));
    f.push_back({"Extensions asked for", Joined(names)});
  }
  if (!r.attrs.oids.empty()) {
    std::vector<std::string> names;
    for (const auto& o : r.attrs.oids) {
      // The challenge password's value is never shown; only its presence is.
      names.push_back(NameOf(kAttributeNames, o) +
                      (o == "1.2.840.113549.1.9.7" ? " (present, not shown)" : ""));
    }
    f.push_back({"Attributes", Joined(names), "", UnlessPass(StatusOf(checks, "challenge_password"))});
  }
  return {std::move(input), std::move(req)};
}

}  // namespace

// A Read error is passed back as the failure. Checks must run before DataOf and ViewOf, because it
// fills valid and the checks that both of them read.
Result<toolkit::Outcome> Decode(std::string_view raw) {
  auto r = Read(raw);
  if (!r) return Fail(r.error());
  std::optional<bool> valid;
  toolkit::Outcome out;
  out.checks = Checks(*r, valid);
  out.notes = NotesOf(*r);
  out.data = DataOf(*r, valid);
  out.view = ViewOf(*r, out.checks, valid);
  return out;
}

}  // namespace lv::csr
