// Judging a presented chain against a PEM anchor list the way a runtime built on OpenSSL would: the
// verdict fields of a trust store row, filled in or left open with the reason it cannot be told.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/bodies.h"
#include "core/report/model.h"
#include "tool/certfacts/handle.h"

namespace lv::probe {

using Bytes = std::vector<std::uint8_t>;

// OpenSSL verification flags, as a runtime sets them.
using OpenSSLFlags = unsigned long;
inline constexpr OpenSSLFlags kFlagX509Strict = 32;
inline constexpr OpenSSLFlags kFlagTrustedFirst = 32768;
inline constexpr OpenSSLFlags kFlagPartialChain = 524288;

// Every certificate of the anchor list is an anchor.
void Verify(report::TrustStore& store, std::string_view anchors_pem, const std::vector<Bytes>& chain,
            report::Instant now);
// Only a self-signed certificate of the list ends a chain; the others may sit inside one.
void VerifySelfSignedAnchors(report::TrustStore& store, std::string_view anchors_pem,
                             const std::vector<Bytes>& chain, report::Instant now);
// As a runtime that verifies with the given flags; with the strict flag, OpenSSL's strict rules too.
void VerifyStrictly(report::TrustStore& store, std::string_view anchors_pem, const std::vector<Bytes>& chain,
                    report::Instant now, OpenSSLFlags flags);

// The DER of every CERTIFICATE block of a PEM text, in order (a block that does not decode is kept
// empty, so it still counts as a certificate that could not be read).
std::vector<Bytes> PEMCertificates(std::string_view text);

}  // namespace lv::probe
