#include "tool/cert/cert.h"

#include "tool/cert/internal.h"
#include "tool/prose/prose.h"
#include "tool/spec/data.h"

namespace lv::cert {
namespace {

namespace d = spec::data;

jsontext::Value certificateData(const Entry& e) {
  const Facts& f = *e.facts;
  auto key = d::Object()
                 .Set("algorithm", d::Str(f.key.Algorithm))
                 .Set("bits", f.key.Bits ? d::Int(*f.key.Bits) : d::Null())
                 .Set("curve", d::OptStr(f.key.Curve))
                 .Take();
  return d::Object()
      .Set("number", d::Int(e.number))
      .Set("subject", d::Str(f.subject))
      .Set("issuer", d::Str(f.issuer))
      .Set("serial_number", d::Str(f.serial))
      .Set("not_before", d::Str(prose::RFC3339(f.notBefore)))
      .Set("not_after", d::Str(prose::RFC3339(f.notAfter)))
      .Set("dns_names", d::Strings(f.san.dns))
      .Set("ip_addresses", d::Strings(f.san.ips))
      .Set("email_addresses", d::Strings(f.san.emails))
      .Set("uris", d::Strings(f.san.uris))
      .Set("is_ca", d::Bool(f.isCA))
      .Set("max_path_length", f.maxPathLen ? d::Int(*f.maxPathLen) : d::Null())
      .Set("self_signed", d::Bool(f.selfSigned))
      .Set("public_key", std::move(key))
      .Set("signature_algorithm", d::Str(f.signature))
      .Set("key_usage", d::Strings(f.keyUsage))
      .Set("extended_key_usage", d::Strings(f.extKeyUsage))
      .Set("fingerprint_sha256", d::Str(f.sha256))
      .Set("fingerprint_sha1", d::Str(f.sha1))
      .Set("spki_sha256", d::Str(f.spkiPin))
      .Set("subject_key_id", d::OptStr(f.subjectKeyID))
      .Set("authority_key_id", d::OptStr(f.authorityKeyID))
      .Set("issuing_certificate_urls", d::Strings(f.issuingURLs))
      .Set("ocsp_servers", d::Strings(f.ocsp))
      .Set("crl_distribution_points", d::Strings(f.crl))
      .Take();
}

jsontext::Value dataOf(const Judged& j) {
  auto certs = d::Array();
  auto unreadable = d::Array();
  for (const auto& e : j.in->entries) {
    if (e.facts) {
      certs.Items.push_back(certificateData(e));
    } else {
      unreadable.Items.push_back(d::Object().Set("number", d::Int(e.number)).Set("reason", d::Str(e.err)).Take());
    }
  }
  auto dups = d::Array();
  for (const auto& g : j.chain.duplicates) dups.Items.push_back(d::Ints(g));
  auto chain = d::Object()
                   .Set("path", d::Ints(j.chain.path))
                   .Set("in_order", d::Bool(j.chain.inOrder))
                   .Set("end", d::Str(j.chain.selfSigned ? "self_signed" : "issuer_not_given"))
                   .Set("outside", d::Ints(j.chain.outside))
                   .Set("duplicates", std::move(dups))
                   .Take();
  auto skipped = d::Array();
  for (const auto& s : j.in->skipped) {
    skipped.Items.push_back(d::Object().Set("block", d::Int(s.Block)).Set("type", d::Str(s.Type)).Take());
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

Result<spec::Outcome> Decode(std::string_view raw, prose::Time now) {
  auto in = ReadInput(raw);
  if (!in) return Fail(in.error());
  Judged j{.in = &*in, .now = now};
  for (const auto& e : in->entries) {
    if (e.facts) j.read.push_back(&e);
  }
  j.chain = ChainOf(j.read);
  // Everything past the chain works on the facts alone: the parsed certificates go, and the memory
  // they held serves what is built next.
  for (auto& e : in->entries) {
    e.cert.reset();
    e.key.reset();
  }
  spec::Outcome out;
  out.Notes = in->notes;
  out.Checks = Checks(j);
  out.Data = dataOf(j);
  out.View = View(j, out.Checks);
  return out;
}

}  // namespace lv::cert
