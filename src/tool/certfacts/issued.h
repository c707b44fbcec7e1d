// Who signed a certificate: itself, or a given candidate.
#pragma once

#include "tool/certfacts/handle.h"

namespace lv::certfacts {

// The subject and issuer names are the same text, the key is checkable and the certificate's own
// key verifies its signature. SHA-1 signatures are checked; MD2 and MD5 ones never verify.
bool SelfSigned(const X509& cert);

// SelfSigned(cert) and IssuedBy(cert, cert) together, with one check of the signature, for a caller
// that holds the certificate's key (null when unreadable) and has compared its subject and issuer
// names as text (namesMatch).
struct SelfIssue {
  bool self_signed = false;
  bool issued_by_self = false;
};
SelfIssue SelfIssuance(const X509& cert, EVP_PKEY* key, bool names_match);

// The parent's subject is the child's issuer (as text) and the parent's key verifies the child's
// signature. A signature the library refuses to check (an algorithm it does not support or will not
// use, or MD2 and MD5, which are judged insecure) still counts, and so does a parent key it cannot check with
// or cannot read: the names decide.
bool IssuedBy(const X509& child, const X509& parent);
// The same, for a caller that holds the parent's key (null when unreadable) and has compared the
// parent's subject with the child's issuer as text (namesMatch).
bool IssuedBy(const X509& child, EVP_PKEY* parent_key, bool names_match);

}  // namespace lv::certfacts
