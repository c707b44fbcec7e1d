/*
 * Holds the fixed descriptions of the runtimes whose trust stores are assessed and of the TLS
 * inspection products recognised by issuer name. It also reports which runtimes a set of probes
 * covers. Both tables are static arrays handed out as spans, so the views stay valid for the whole
 * run.
 */
#include <array>

#include "core/trust/trust.h"

namespace lv::trust {
namespace {

using enum Source;

// clang-format off
const std::array<Descriptor, 7> kDescriptors{{
    {"system-store", "system-store",
     "The platform's own store; on Windows the logical Root store of this account and of the machine, asked with every network retrieval switched off.",
     kMeasured, kDocumentation,
     "Chains built by the platform's engine with retrieval off, compared with what the store lists.",
     "The platform's documentation of adding a root to a store.", ""},
    {"git", "git",
     "The TLS backend git is configured with: Schannel uses the Windows store (or only the CA file, when told to use it), OpenSSL reads the CA file named by GIT_SSL_CAINFO or http.sslCAInfo; a distribution's own git naming nothing takes the platform store's answer.",
     kMeasured, kDocumentation,
     "git fetches against servers with private roots, with each backend and setting.",
     "git's documentation of http.sslCAInfo and http.sslBackend.", ""},
    {"java", "java",
     "lib/security/cacerts inside each installation, one store per installation.",
     kMeasured, kDocumentation,
     "keytool -list against each installation's cacerts.",
     "The keytool documentation of -importcert.", ""},
    {"curl", "curl",
     "The TLS backend: a Schannel build judges by this account's Windows store (the answer of system-store CurrentUser); OpenSSL builds read the file CURL_CA_BUNDLE or SSL_CERT_FILE names; a distribution's own build naming nothing takes the platform store's answer.",
     kMeasured, kDocumentation,
     "curl -v against servers with private roots, per build.",
     "curl's documentation of CA bundles.", ""},
    {"node", "node",
     "The list compiled into each node binary, widened by the file NODE_EXTRA_CA_CERTS names and, when NODE_USE_SYSTEM_CA=1 or --use-system-ca asks for it, by the platform's store; read by asking that binary.",
     kMeasured, kDocumentation,
     "tls.rootCertificates read from each binary.",
     "Node's documentation of NODE_EXTRA_CA_CERTS and NODE_USE_SYSTEM_CA.", ""},
    {"python", "python",
     "What each interpreter's ssl module trusts by default, as the interpreter lists it, plus OpenSSL's hashed directory; read by asking that interpreter.",
     kMeasured, kDocumentation,
     "ssl.create_default_context() asked in each interpreter.",
     "Python's documentation of the ssl module's default paths.", ""},
    {"pip", "pip",
     "What each interpreter's pip trusts, as pip's own code reports it (truststore beside certifi from pip 24.2 on, otherwise the one named file or certifi).",
     kMeasured, kMeasured,
     "pip's own choice of trust read from each interpreter.",
     "pip installs against a private root with cert set and without.", "python"},
}};

// Both products are matched on the CN attribute; the Source value and note record where each name
// comes from.
const std::array<InspectionProduct, 2> kInspectionProducts{{
    {"mitmproxy", "CN", "mitmproxy", kMeasured, "The common name of the root mitmproxy generates on first start."},
    {"Cisco Umbrella", "CN", "Cisco Umbrella", kDocumentation, "The root certificate Cisco publishes for Umbrella's intelligent proxy."},
}};
// clang-format on

}  // namespace

// Returns the runtime table. Each entry holds an id, a runtime name, where its store lives, two
// Source values and two sentences of evidence. The last field is empty for every entry but pip,
// which names python. The declared size must match the entries: one too many fails to compile, and
// one too few leaves a default-built descriptor.
std::span<const Descriptor> Descriptors() {
  return kDescriptors;
}
std::span<const InspectionProduct> InspectionProducts() {
  return kInspectionProducts;
}

// Lists the runtime of each descriptor whose own probe ran, or whose asked_by probe ran, in table
// order rather than the map's order. With only a python probe present, both python and pip are
// returned.
std::vector<std::string> Covered(const std::map<std::string, Probe>& probes) {
  std::vector<std::string> out;
  for (const auto& d : kDescriptors) {
    if (probes.contains(d.id) || (!d.asked_by.empty() && probes.contains(d.asked_by)))
      out.push_back(d.runtime);
  }
  return out;
}

}  // namespace lv::trust
