/*
 * Turns raw text into a parsed PKCS #10 request. derinput's Kind recognises PEM, base64 or DER and
 * yields the DER objects, the first object is parsed with OpenSSL, and a failed parse becomes a
 * refusal that says what the bytes look like instead: a CMS signed message, a certificate, or
 * unreadable bytes in the given form. A parsed request is handed to Describe before it is
 * returned. The OpenSSL error queue is cleared around each parse attempt so that a reason read
 * from it belongs to that attempt.
 */
#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509v3.h>

#include <fmt/format.h>

#include "tool/cert/internal.h"
#include "tool/certfacts/digest.h"
#include "tool/certfacts/oid.h"
#include "tool/certfacts/signature.h"
#include "tool/certfacts/usage.h"
#include "tool/csr/internal.h"

namespace lv::csr {
namespace {

// Takes a PEM block only under either request label, keeping its decoded bytes with no note; every
// other block goes back to derinput, which records it as skipped.
derinput::Taken Reads(int, const derinput::Block& b) {
  if (b.type == "CERTIFICATE REQUEST" || b.type == "NEW CERTIFICATE REQUEST") return {true, b.bytes, ""};
  return {};
}

// The parser's reason for refusing the bytes as a request.
std::string Parse(const std::string& der, ReqPtr& out) {
  // Clearing first means ERR_peek_error below sees only errors raised by this d2i call.
  ERR_clear_error();
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  out.reset(d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size())));
  // d2i moves p past the bytes it consumed, so anything left over makes the request refused: a
  // 300-byte input whose request ends at byte 290 gives "10 byte(s) follow the certificate
  // request".
  if (out && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    out.reset();
    return fmt::format(
        "{} byte(s) follow the certificate request",
        der.size() - static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(der.data())));
  }
  if (out) return {};
  // Peeks for the reason, then clears, so no error stays queued for later OpenSSL calls.
  unsigned long code = ERR_peek_error();
  ERR_clear_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  const char* lib = code ? ERR_lib_error_string(code) : nullptr;
  if (reason == nullptr) return "the bytes are not a DER certificate request";
  return lib ? fmt::format("{}: {}", lib, reason) : std::string(reason);
}

bool IsSignedCms(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
  // Counts only when the whole input is one PKCS #7 SignedData; trailing bytes or another content
  // type give false.
  bool ok = p7 != nullptr && p == reinterpret_cast<const unsigned char*>(der.data()) + der.size() &&
            OBJ_obj2nid(p7->type) == NID_pkcs7_signed && p7->d.sign != nullptr;
  PKCS7_free(p7);
  ERR_clear_error();
  return ok;
}

bool IsCertificate(const std::string& der) {
  return certfacts::ParseCertificate(
             certfacts::DER(reinterpret_cast<const std::uint8_t*>(der.data()), der.size()))
      .has_value();
}

// CMS is tested first; after that, a PEM input or one that is not a certificate gets a refusal
// worded for its form, and only a base64 or DER input that parses as a certificate is pointed at
// the cert tool.
Error NotReadable(const Request& r, const std::string& reason) {
  if (IsSignedCms(r.der)) {
    return toolkit::Refuse(
        "The input is a CMS (PKCS #7) signed message, not a PKCS #10 certificate request. certreq writes such a message for RequestType = CMC or PKCS7, and a PKCS #10 request for RequestType = PKCS10.");
  }
  std::string words = cert::LibraryWords(reason);
  if (r.form == "pem" || !IsCertificate(r.der)) {
    if (r.form == "der") {
      return toolkit::Refuse(fmt::format(
          "The input starts like DER, but is not a certificate request this program's X.509 library can read: {}.",
          words));
    }
    if (r.form == "base64") {
      return toolkit::Refuse(fmt::format(
          "The input decodes as base64, but not to a certificate request this program's X.509 library can read: {}.",
          words));
    }
    return toolkit::Refuse(fmt::format(
        "The input holds a certificate request this program's X.509 library cannot read: {}.", words));
  }
  return toolkit::Refuse(
      "The input is a certificate, not a certificate request - linkvetter tool cert reads it.");
}

}  // namespace

Result<Request> Read(std::string_view raw) {
  derinput::Kind kind{
      .thing = "certificate request", .header = "-----BEGIN CERTIFICATE REQUEST-----", .reads = Reads};
  auto in = kind.Read(raw);
  if (!in) return Fail(in.error());
  // This kind sets no bare handler, so a successful Kind::Read here always carries at least one
  // object and front() has one to return.
  Request r{.form = in->form, .der = in->objects.front(), .skipped = in->skipped, .notes = in->notes};
  if (in->objects.size() > 1) {
    r.notes.push_back(fmt::format(
        "The input holds {} certificate requests. The first was read - this tool reads one request at a time.",
        in->objects.size()));
  }
  std::string reason = Parse(r.der, r.req);
  // req stays null after a failed parse, and reason holds the parser's words used in the refusal.
  if (!r.req) return Fail(NotReadable(r, reason));
  Describe(r);
  return r;
}

}  // namespace lv::csr
