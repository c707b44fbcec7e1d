// Public keys in words: their algorithm, size or curve, and whether they are fit to check with.
#pragma once

#include <optional>
#include <string>

#include "core/status/status.h"
#include "tool/certfacts/handle.h"

namespace lv::certfacts {

struct PublicKey {
  std::string algorithm;
  std::optional<int> bits;
  std::optional<std::string> curve;

  // "ECDSA, P-256", "RSA, 2048 bits" or the algorithm alone.
  std::string Words() const;
  bool operator==(const PublicKey&) const = default;
};

// OpenSSL's largest RSA modulus for verifying; a bigger one would be refused or take minutes.
inline constexpr int kMaxCheckableRSABits = 16384;

// False only for an RSA key whose modulus is longer than kMaxCheckableRSABits.
bool Checkable(const EVP_PKEY* key);

// What the key is; a key the library could not read (null) is "unknown".
PublicKey Key(const EVP_PKEY* key);

struct RSAKeyGrade {
  status::Status status;
  int bits = 0;  // the modulus length; 0 for a key that is not RSA
};
// FAIL below 1024 bits, WARN below 2048, else PASS; any key that is not RSA passes.
RSAKeyGrade RSAKeyStatus(const EVP_PKEY* key);

}  // namespace lv::certfacts
