// Fingerprints of certificates and pins of public keys, in the forms people compare by eye.
#pragma once

#include <string>

#include "tool/certfacts/handle.h"

namespace lv::certfacts {

// 64 lower-case hexadecimal digits of the SHA-256 of the DER, no separators.
std::string FingerprintSHA256(DER der);
// 40 lower-case hexadecimal digits of the SHA-1 of the DER.
std::string FingerprintSHA1(DER der);
// Standard base64, with padding, of the SHA-256 of a SubjectPublicKeyInfo.
std::string SPKIPin(DER spki);

}  // namespace lv::certfacts
