// The presented chain as certificate records, and how the leaf's names relate to the server name.
#pragma once

#include <openssl/x509.h>

#include <string>
#include <vector>

#include "core/handshake/handshake.h"

namespace lv::handshake::live {

// Every certificate in the order the server sent it, leaf first; the leaf's IssuerSent is whether a
// later one issued it.
std::vector<Certificate> Certificates(const STACK_OF(X509) & chain);

// The library's host check (DNS names with wildcards, or addresses for an IP literal); a leaf without a
// subjectAltName whose common name alone covers the name is NameInCommonNameOnly.
NameMatch MatchName(const STACK_OF(X509) & chain, const std::string& name);

}  // namespace lv::handshake::live
