// What a certificate's key may be used for: key usage bits and extended key usages, in words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool/certfacts/handle.h"

namespace lv::certfacts {

inline constexpr std::string_view kOIDSubjectAltName = "2.5.29.17";

// Key usage bits numbered as the extension's BIT STRING numbers them: 1 is digitalSignature (bit 0),
// 2 contentCommitment, ... 256 decipherOnly (bit 8).
using KeyUsage = std::uint32_t;

// The names of the set bits, in bit order.
std::vector<std::string> KeyUsageNames(KeyUsage bits);
// The certificate's key usage bits; 0 when it has no readable key usage extension.
KeyUsage KeyUsageOf(const X509& cert);

enum class ExtKeyUsage {
  kAny,
  kServerAuth,
  kClientAuth,
  kCodeSigning,
  kEmailProtection,
  kIpsecEndSystem,
  kIpsecTunnel,
  kIpsecUser,
  kTimeStamping,
  kOcspSigning,
  kMicrosoftServerGatedCrypto,
  kNetscapeServerGatedCrypto,
  kMicrosoftCommercialCodeSigning,
  kMicrosoftKernelCodeSigning,
};

// "serverAuth", ...; the last four are known by their dotted identifier only.
std::string_view NameOf(ExtKeyUsage usage);

struct ExtKeyUsages {
  std::vector<ExtKeyUsage> known;
  std::vector<std::string> unknown;  // dotted identifiers
};

// Splits dotted identifiers into known usages and the rest, both in input order.
ExtKeyUsages ExtKeyUsagesOf(std::span<const std::string> oids);
// The known names in order, then the unknown identifiers.
std::vector<std::string> ExtendedKeyUsages(std::span<const ExtKeyUsage> known,
                                           std::span<const std::string> unknown);
// The dotted identifiers of the certificate's extended key usage extension, in its order; empty when
// it has none or it cannot be read.
std::vector<std::string> ExtKeyUsageOIDs(const X509& cert);

}  // namespace lv::certfacts
