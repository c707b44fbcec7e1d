// Rows and probes for the layer's tests.
#pragma once

#include <string>
#include <vector>

#include "core/trust/internal.h"

namespace lv::trust::fake {

inline report::TrustStore Store(std::string runtime, std::string instance, std::optional<bool> trusts,
                                report::TrustFailure failure = {}) {
  report::TrustStore s;
  s.Runtime = std::move(runtime);
  s.Instance = std::move(instance);
  s.StoreForm = report::FormBuiltin;
  s.SelectedBy = std::vector<std::string>{};
  s.TrustAnchorCount = 140;
  s.TrustsPresentedChain = trusts;
  if (trusts == false && failure.String().empty()) failure = report::FailureUnknownAuthority;
  s.TrustFailure = failure;
  if (!trusts) s.NotAssessed = "it could not be told";
  return s;
}

inline report::TrustStore InFile(report::TrustStore s, std::string path) {
  s.StoreForm = report::FormFile;
  s.StorePath = std::move(path);
  s.FileEnd = report::FileEnd::kLineFeed;
  return s;
}

inline Probe Returning(std::vector<report::TrustStore> stores) {
  return [stores](const Context&, const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    return stores;
  };
}

inline report::Certificate Leaf(std::string issuer) {
  report::Certificate c;
  c.Subject = "CN=example.test";
  c.Issuer = std::move(issuer);
  c.FingerprintSHA256 = std::string(64, 'a');
  return c;
}

inline Input InputWith(std::map<std::string, Probe> probes, std::string issuer = "CN=Example Root") {
  Input in;
  in.PresentedChain = [] { return std::vector<Bytes>{{1, 2, 3}}; };
  in.ChainComplete = [] { return true; };
  in.PresentedLeaf = [issuer] { return std::optional(Leaf(issuer)); };
  in.OtherChains = [] { return 0; };
  in.Probes = std::move(probes);
  in.Machine = Machine{"linux", "/home/ada", ""};
  return in;
}

}  // namespace lv::trust::fake
