// Reading many certificates at speed. OpenSSL's certificate parser reads the public key of each
// certificate with a key decoder that it sets up anew every time, and setting one up costs more than
// the rest of the parse. This reader leaves that reading out and reads the key itself, with one
// decoder per key type kept for the thread.
#pragma once

#include "tool/certfacts/handle.h"

namespace lv::certfacts {

struct Keyed {
  X509Ptr cert;
  KeyPtr key;  // null when the library cannot read the key
  Bytes spki;  // the subject public key info as DER (SPKIOf), which the key was read from
};

// The certificate ParseCertificate reads, with the key it would read. The certificate keeps no key of
// its own (KeyOf gives null for it), so pass key wherever the certificate's key is wanted.
Result<Keyed> ParseKeyed(DER der);

}  // namespace lv::certfacts
