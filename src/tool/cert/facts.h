// What one parsed certificate says, read out of OpenSSL's structures into plain values.
#pragma once

#include <openssl/types.h>
#include <openssl/x509v3.h>

#include <optional>
#include <string>
#include <vector>

#include "tool/certfacts/handle.h"
#include "tool/certfacts/key.h"
#include "tool/prose/prose.h"

namespace lv::cert {

// The entries of a subject alternative name (or of any list of general names).
struct Names {
  bool present = false;  // the extension is there, even when empty
  std::vector<std::string> dns, ips, emails, uris;
};

// The general names in their usual text forms; an address as inet_ntop writes it.
Names NamesOf(const GENERAL_NAMES* names);
// An ASN.1 time as seconds since 1970; nullopt when it cannot be read.
std::optional<prose::Time> TimeOf(const ASN1_TIME* t);
std::string Hex(const unsigned char* data, std::size_t n);

struct Facts {
  std::string subject, issuer, common_name, serial;
  prose::Time not_before{}, not_after{};
  Names san;
  bool is_ca = false;
  std::optional<int> max_path_len;
  bool self_signed = false;
  bool issued_by_self = false;  // its own key does not refute its signature (IssuedBy itself)
  certfacts::PublicKey key;
  certfacts::RSAKeyGrade grade;
  std::string signature;
  std::vector<std::string> key_usage, ext_key_usage;
  bool has_eku = false, eku_serves = false;  // serves: any or serverAuth among the known usages
  std::string sha256, sha1, spki_pin;
  std::optional<std::string> subject_key_id, authority_key_id;
  std::vector<std::string> issuing_ur_ls, ocsp, crl;
};

// key is the certificate's public key, null when it cannot be read; spki is its subject public key
// info as DER (certfacts::SPKIOf) and der the certificate's own bytes.
Facts FactsOf(const X509& cert, EVP_PKEY* key, const certfacts::Bytes& spki, const std::string& der);

}  // namespace lv::cert
