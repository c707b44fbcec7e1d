// Signature algorithms by name, and which of them are weak.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/status/status.h"
#include "tool/certfacts/handle.h"

namespace lv::certfacts {

// The name of a known algorithm ("SHA256-RSA", "ECDSA-SHA384", "Ed25519", ...); for any other, the
// dotted object identifier of the algorithm field; "unknown" when even that cannot be read.
// RSASSA-PSS has a name only with SHA-256, -384 or -512, MGF1 over the same hash, a salt as long as
// the hash and the usual trailer, the only forms in use on the web.
std::string SignatureAlgorithm(const X509_ALGOR& algorithm);
// The certificate's outer signature algorithm, the one its signature was made with.
std::string SignatureAlgorithm(const X509& cert);

// FAIL for MD2 and MD5 with RSA; WARN for SHA-1 with RSA, DSA or ECDSA; nothing for the rest.
std::optional<status::Status> WeakSignature(std::string_view algorithm);

}  // namespace lv::certfacts
