#include "tool/certfacts/issued.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/proverr.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>

#include "tool/certfacts/handle.h"
#include "tool/certfacts/key.h"
#include "tool/certfacts/signature.h"

namespace lv::certfacts {
namespace {

enum class Check { kVerified, kFailed, kRefused };

struct Refusal {
  int lib;  // 0: any library
  int reason;
};

// Errors by which the library declines to check at all, as opposed to a signature that is wrong.
constexpr std::array kRefusals{
    Refusal{ERR_LIB_ASN1, ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM},
    Refusal{ERR_LIB_ASN1, ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM},
    Refusal{ERR_LIB_ASN1, ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE},
    Refusal{ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM},
    Refusal{ERR_LIB_X509, X509_R_UNSUPPORTED_ALGORITHM},
    Refusal{ERR_LIB_RSA, RSA_R_UNSUPPORTED_SIGNATURE_TYPE},
    Refusal{ERR_LIB_RSA, RSA_R_UNSUPPORTED_MASK_ALGORITHM},
    Refusal{ERR_LIB_RSA, RSA_R_UNSUPPORTED_MASK_PARAMETER},
    Refusal{ERR_LIB_RSA, RSA_R_DIGEST_NOT_ALLOWED},
    Refusal{ERR_LIB_RSA, RSA_R_MGF1_DIGEST_NOT_ALLOWED},
    Refusal{ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED},
    Refusal{0, ERR_R_UNSUPPORTED},
};

bool IsRefusal(unsigned long code) {
  for (const auto& r : kRefusals) {
    if ((r.lib == 0 || ERR_GET_LIB(code) == r.lib) && ERR_GET_REASON(code) == r.reason) return true;
  }
  return false;
}

// Verifies and reads why it failed from the error queue, which it leaves empty. A signature made with
// an algorithm judged insecure (MD2, MD5) proves nothing either way, so it is declined like one the
// library cannot check; SHA-1 is still checked.
Check Verify(const X509& cert, EVP_PKEY* key) {
  ERR_clear_error();
  if (WeakSignature(SignatureAlgorithm(cert)) == status::kFail) return Check::kRefused;
  // X509_verify only reads the certificate; it is declared without const.
  if (X509_verify(const_cast<X509*>(&cert), key) == 1) return Check::kVerified;
  bool refused = false;
  for (unsigned long code; (code = ERR_get_error()) != 0;) refused = refused || IsRefusal(code);
  return refused ? Check::kRefused : Check::kFailed;
}

bool SameName(const X509_NAME* a, const X509_NAME* b) {
  return a != nullptr && b != nullptr && NameText(*a) == NameText(*b);
}

}  // namespace

bool SelfSigned(const X509& cert) {
  if (!SameName(X509_get_subject_name(&cert), X509_get_issuer_name(&cert))) return false;
  return SelfIssuance(cert, KeyOf(cert), true).self_signed;
}

SelfIssue SelfIssuance(const X509& cert, EVP_PKEY* key, bool names_match) {
  if (!names_match) return {};
  if (key == nullptr || !Checkable(key)) return {.self_signed = false, .issued_by_self = true};
  const Check c = Verify(cert, key);
  return {.self_signed = c == Check::kVerified, .issued_by_self = c != Check::kFailed};
}

bool IssuedBy(const X509& child, const X509& parent) {
  if (!SameName(X509_get_subject_name(&parent), X509_get_issuer_name(&child))) return false;
  return IssuedBy(child, KeyOf(parent), true);
}

bool IssuedBy(const X509& child, EVP_PKEY* key, bool names_match) {
  if (!names_match) return false;
  if (key == nullptr || !Checkable(key)) return true;
  return Verify(child, key) != Check::kFailed;
}

}  // namespace lv::certfacts
