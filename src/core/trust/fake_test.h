// Rows and probes for the layer's tests.
#pragma once

#include <string>
#include <vector>

#include "core/trust/internal.h"

namespace lv::trust::fake {

// Defaults to builtin form, an engaged but empty selected_by, and 140 anchors. A false verdict
// with no failure becomes unknown authority. !trusts tests whether the optional is engaged, so
// only an undecided verdict gets the not_assessed text.
inline report::TrustStore Store(std::string runtime, std::string instance, std::optional<bool> trusts,
                                report::TrustFailure failure = {}) {
  report::TrustStore s;
  s.runtime = std::move(runtime);
  s.instance = std::move(instance);
  s.store_form = report::kFormBuiltin;
  s.selected_by = std::vector<std::string>{};
  s.trust_anchor_count = 140;
  s.trusts_presented_chain = trusts;
  if (trusts == false && failure.String().empty()) failure = report::kFailureUnknownAuthority;
  s.trust_failure = failure;
  if (!trusts) s.not_assessed = "it could not be told";
  return s;
}

// Marks the file as ending in a line feed, so append commands built on it are offered.
inline report::TrustStore InFile(report::TrustStore s, std::string path) {
  s.store_form = report::kFormFile;
  s.store_path = std::move(path);
  s.file_end = report::FileEnd::kLineFeed;
  return s;
}

// A probe that ignores its context and chain and returns the same stores on every call.
inline Probe Returning(std::vector<report::TrustStore> stores) {
  return [stores](const Context&, const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    return stores;
  };
}

inline report::Certificate Leaf(std::string issuer) {
  report::Certificate c;
  c.subject = "CN=example.test";
  c.issuer = std::move(issuer);
  c.fingerprint_sh_a256 = std::string(64, 'a');
  return c;
}

// An Input reporting a complete three-byte chain, a leaf with the given issuer and no other
// chains, on a Linux machine whose home is known.
inline Input InputWith(std::map<std::string, Probe> probes, std::string issuer = "CN=Example Root") {
  Input in;
  in.presented_chain = [] { return std::vector<Bytes>{{1, 2, 3}}; };
  in.chain_complete = [] { return true; };
  in.presented_leaf = [issuer] { return std::optional(Leaf(issuer)); };
  in.other_chains = [] { return 0; };
  in.probes = std::move(probes);
  in.machine = Machine{"linux", "/home/ada", std::nullopt};
  return in;
}

}  // namespace lv::trust::fake
