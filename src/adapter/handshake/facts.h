// What the handshake needs to know of a certificate beyond reading its fields. The certificate
// facts the offline tools use supply these, so a chain reads the same in a report and in a tool.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace lv::handshake::live {

struct Facts {
  // 64 lower-case hexadecimal digits of the SHA-256 of the DER.
  std::function<std::string(std::span<const std::uint8_t> der)> FingerprintSHA256;
  // RFC 2253, most specific attribute first, UTF-8 left readable.
  std::function<std::string(const X509_NAME& name)> NameText;
  // Subject and issuer are the same and the certificate's own key verifies its signature.
  std::function<bool(const X509& cert)> SelfSigned;
  // The parent's subject is the child's issuer and, where its key is checkable, it signed the child.
  std::function<bool(const X509& child, const X509& parent)> IssuedBy;

  bool Complete() const { return FingerprintSHA256 && NameText && SelfSigned && IssuedBy; }
};

}  // namespace lv::handshake::live
