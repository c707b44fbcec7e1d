// Substitute handshake port and certificates for the layer's tests.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/handshake/handshake.h"

namespace lv::handshake::fake {

// A certificate known by its fingerprint; the other fields only as far as a test needs them.
inline Certificate Cert(const std::string& fp, std::vector<std::string> dns = {}, bool issuer_sent = true) {
  Certificate c;
  c.subject = "CN=" + fp;
  c.issuer = "CN=issuer of " + fp;
  c.fingerprint_sh_a256 = std::string(64 - fp.size(), '0') + fp;
  c.dns_names = std::move(dns);
  c.raw = Bytes(fp.begin(), fp.end());
  c.issuer_sent = issuer_sent;
  return c;
}

inline Presented Shown(std::vector<Certificate> chain, NameMatch name = kNameCovered) {
  Presented p;
  p.completed = true;
  p.version = "TLS 1.3";
  p.cipher_suite = 0x1301;
  p.cipher_suite_name = "TLS_AES_128_GCM_SHA256";
  p.protocol = "h2";
  p.server_name = "example.test";
  p.chain = std::move(chain);
  p.name = name;
  return p;
}

// How the substitute answers for one address: an error when err is set, else shown.
struct Reply {
  std::optional<Error> err;
  Presented shown;
  std::function<void(const Context&)> during;
};

struct World {
  std::map<std::string, Reply> replies;  // an address not listed is rejected
  std::atomic<int> calls{0};

  Input InputFor(std::vector<std::string> addresses) {
    Input in;
    in.addresses = [addresses] { return std::optional(addresses); };
    in.port = 443;
    in.server_name = "example.test";
    in.shake = [this](const Context& ctx, const std::string& address, int,
                      const std::string&) -> lv::Result<Presented> {
      ++calls;
      auto it = replies.find(address);
      if (it == replies.end()) return Fail(Error::Of(kErrRejected));
      if (it->second.during) it->second.during(ctx);
      if (it->second.err) return Fail(*it->second.err);
      return it->second.shown;
    };
    return in;
  }
};

}  // namespace lv::handshake::fake
