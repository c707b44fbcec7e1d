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
inline Certificate Cert(const std::string& fp, std::vector<std::string> dns = {}, bool issuerSent = true) {
  Certificate c;
  c.Subject = "CN=" + fp;
  c.Issuer = "CN=issuer of " + fp;
  c.FingerprintSHA256 = std::string(64 - fp.size(), '0') + fp;
  c.DNSNames = std::move(dns);
  c.Raw = Bytes(fp.begin(), fp.end());
  c.IssuerSent = issuerSent;
  return c;
}

inline Presented Shown(std::vector<Certificate> chain, NameMatch name = NameCovered) {
  Presented p;
  p.Completed = true;
  p.Version = "TLS 1.3";
  p.CipherSuite = 0x1301;
  p.CipherSuiteName = "TLS_AES_128_GCM_SHA256";
  p.Protocol = "h2";
  p.ServerName = "example.test";
  p.Chain = std::move(chain);
  p.Name = name;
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
    in.Addresses = [addresses] { return std::optional(addresses); };
    in.Port = 443;
    in.ServerName = "example.test";
    in.Shake = [this](const Context& ctx, const std::string& address, int,
                      const std::string&) -> lv::Result<Presented> {
      ++calls;
      auto it = replies.find(address);
      if (it == replies.end()) return Fail(Error::Of(ErrRejected));
      if (it->second.during) it->second.during(ctx);
      if (it->second.err) return Fail(*it->second.err);
      return it->second.shown;
    };
    return in;
  }
};

}  // namespace lv::handshake::fake
