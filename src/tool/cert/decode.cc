/*
 * Turns raw input into the decoder's outcome. ReadInput parses every certificate, and Decode
 * gathers the readable entries into a Judged record and builds the chain over them. It then
 * releases the parsed OpenSSL objects before computing the checks, the JSON data and the view.
 * CertificateData and DataOf render that same Judged record as JSON, with readable entries under
 * certificates and unreadable ones under unreadable, each keeping its input number. Checks must be
 * computed before View, which reads their statuses. After the chain is built, everything works
 * from Facts and the chain alone.
 */
#include "tool/cert/cert.h"

#include "tool/cert/internal.h"
#include "tool/prose/prose.h"
#include "tool/toolkit/data.h"

namespace lv::cert {
namespace {

namespace d = toolkit::data;

// Flattens one readable entry's Facts into JSON. The caller may pass only entries whose facts are
// set, since they are dereferenced without a check. Optional numbers such as bits and
// max_path_length become JSON null rather than being left out, so every certificate object carries
// the same keys.
jsontext::Value CertificateData(const Entry& e) {
  const Facts& f = *e.facts;
  auto key = d::Object()
                 .Set("algorithm", d::Str(f.key.algorithm))
                 .Set("bits", f.key.bits ? d::Int(*f.key.bits) : d::Null())
                 .Set("curve", d::OptStr(f.key.curve))
                 .Take();
  return d::Object()
      .Set("number", d::Int(e.number))
      .Set("subject", d::Str(f.subject))
      .Set("issuer", d::Str(f.issuer))
      .Set("serial_number", d::Str(f.serial))
      .Set("not_before", d::Str(prose::RFC3339(f.not_before)))
      .Set("not_after", d::Str(prose::RFC3339(f.not_after)))
      .Set("dns_names", d::Strings(f.san.dns))
      .Set("ip_addresses", d::Strings(f.san.ips))
      .Set("email_addresses", d::Strings(f.san.emails))
      .Set("uris", d::Strings(f.san.uris))
      .Set("is_ca", d::Bool(f.is_ca))
      .Set("max_path_length", f.max_path_len ? d::Int(*f.max_path_len) : d::Null())
      .Set("self_signed", d::Bool(f.self_signed))
      .Set("public_key", std::move(key))
      .Set("signature_algorithm", d::Str(f.signature))
      .Set("key_usage", d::Strings(f.key_usage))
      .Set("extended_key_usage", d::Strings(f.ext_key_usage))
      .Set("fingerprint_sha256", d::Str(f.sha256))
      .Set("fingerprint_sha1", d::Str(f.sha1))
      .Set("spki_sha256", d::Str(f.spki_pin))
      .Set("subject_key_id", d::OptStr(f.subject_key_id))
      .Set("authority_key_id", d::OptStr(f.authority_key_id))
      .Set("issuing_certificate_urls", d::Strings(f.issuing_ur_ls))
      .Set("ocsp_servers", d::Strings(f.ocsp))
      .Set("crl_distribution_points", d::Strings(f.crl))
      .Take();
}

// Every entry lands in exactly one of the two arrays, chosen by whether its facts were read. With
// entries 1 and 3 readable and 2 not, certificates holds 1 and 3 and unreadable holds 2 with its
// reason.
jsontext::Value DataOf(const Judged& j) {
  auto certs = d::Array();
  auto unreadable = d::Array();
  for (const auto& e : j.in->entries) {
    if (e.facts) {
      certs.items.push_back(CertificateData(e));
    } else {
      unreadable.items.push_back(
          d::Object().Set("number", d::Int(e.number)).Set("reason", d::Str(e.err)).Take());
    }
  }
  auto dups = d::Array();
  for (const auto& g : j.chain.duplicates) dups.items.push_back(d::Ints(g));
  // end gives why the path stops: a path ending in a self-signed certificate gives self_signed,
  // and anything else gives issuer_not_given.
  auto chain = d::Object()
                   .Set("path", d::Ints(j.chain.path))
                   .Set("in_order", d::Bool(j.chain.in_order))
                   .Set("end", d::Str(j.chain.self_signed ? "self_signed" : "issuer_not_given"))
                   .Set("outside", d::Ints(j.chain.outside))
                   .Set("duplicates", std::move(dups))
                   .Take();
  auto skipped = d::Array();
  for (const auto& s : j.in->skipped) {
    skipped.items.push_back(d::Object().Set("block", d::Int(s.block)).Set("type", d::Str(s.type)).Take());
  }
  return d::Object()
      .Set("form", d::Str(j.in->form))
      .Set("certificates", std::move(certs))
      .Set("unreadable", std::move(unreadable))
      .Set("chain", std::move(chain))
      .Set("skipped", std::move(skipped))
      .Take();
}

}  // namespace

Result<toolkit::Outcome> Decode(std::string_view raw, prose::Time now) {
  auto in = ReadInput(raw);
  if (!in) return Fail(in.error());
  // j keeps a pointer into in, so in must outlive every use of j; both stay local to this call.
  Judged j{.in = &*in, .now = now};
  for (const auto& e : in->entries) {
    // These pointers into in->entries stay usable because the vector is not resized after
    // ReadInput returns; read keeps input order.
    if (e.facts) j.read.push_back(&e);
  }
  // The chain is built while each entry's cert and key are still held, which is why it comes
  // before the reset below.
  j.chain = ChainOf(j.read);
  // Everything past the chain works on the facts alone: the parsed certificates go, and the memory
  // they held serves what is built next.
  for (auto& e : in->entries) {
    e.cert.reset();
    e.key.reset();
  }
  toolkit::Outcome out;
  out.notes = in->notes;
  // Checks runs before View because View looks up each check's status by its id.
  out.checks = Checks(j);
  out.data = DataOf(j);
  out.view = View(j, out.checks);
  return out;
}

}  // namespace lv::cert
