// The CSR decoder's working records. Internal to the package.
#pragma once

#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/cert/facts.h"
#include "tool/certfacts/key.h"
#include "tool/derinput/derinput.h"
#include "tool/toolkit/outcome.h"

namespace lv::csr {

// Deleter for ReqPtr, so a parsed request is freed with X509_REQ_free when its owner is reset or
// destroyed.
struct FreeReq {
  void operator()(X509_REQ* r) const noexcept { X509_REQ_free(r); }
};
using ReqPtr = std::unique_ptr<X509_REQ, FreeReq>;

struct Attributes {
  std::vector<std::string> oids;
  bool readable = true;
  bool password = false;
  bool ms_names = false;
};

struct Extension {
  std::string oid;
  bool critical = false;
};

struct Requested {
  std::uint32_t key_usage = 0;
  std::vector<std::string> ext_key_usage;
  bool eku_asked = false, eku_serves = false;
  bool basic = false, is_ca = false;
  int max_path_len = -1;
  std::vector<std::string> broken;
  cert::Names names;
  std::vector<Extension> extensions;
};

// Read fills form, der, skipped and notes from derinput and owns the parsed request in req; the
// record goes to Describe only once req is set.
struct Request {
  // One of derinput's input forms: "pem", "base64" or "der".
  std::string form;
  std::string der;
  ReqPtr req;
  std::vector<derinput::Skipped> skipped;
  std::vector<std::string> notes;
  // Read out of the request:
  long version = 0;
  std::string subject;
  std::vector<std::string> common_names;
  certfacts::PublicKey key;
  bool key_read = false;
  std::string key_oid;  // the key algorithm's dotted identifier
  int rsa_bits = 0;
  bool checkable = true;
  std::string spki_pin;
  std::string signature;
  Attributes attrs;
  Requested asked;
  bool tls = false;
};

Result<Request> Read(std::string_view raw);
void Describe(Request& r);

}  // namespace lv::csr
