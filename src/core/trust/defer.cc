#include <fmt/format.h>

#include "core/trust/internal.h"

namespace lv::trust {
namespace {

// clang-format off
const char* kSchannelRevocation = "Schannel also checks revocation at the addresses the server's certificate names, which this run does not contact";
const char* kBestEffort = "curl connects with --ssl-revoke-best-effort, which tolerates a certificate that names nowhere to check";
// clang-format on

bool onSchannel(const report::TrustStore& s) {
  return s.Runtime == "curl" && s.Backend == "schannel";
}

Row settle(Row row, const Row* target, bool leafSignedItself) {
  auto& s = row.store;
  std::string name = s.DefersTo->Runtime + " " + s.DefersTo->Instance;
  if (leafSignedItself && s.TrustsPresentedChain == false &&
      s.TrustFailure == report::FailureNoRevocationInfo) {
    s.TrustsPresentedChain.reset();
    s.TrustFailure = {};
  }
  if (target && target->store.TrustsPresentedChain == false) {
    s.TrustsPresentedChain = false;
    s.TrustFailure = target->store.TrustFailure;
    s.TrustAnchorCount = target->store.TrustAnchorCount;
    s.NotAssessed.clear();
    row.summary = fmt::format(
        "{} {} does NOT trust the presented chain ({} anchors) - it judges by {}, which refuses it",
        s.Runtime, s.Instance, s.TrustAnchorCount, name);
    return row;
  }
  if (s.TrustsPresentedChain != false) {
    if (target && target->store.TrustsPresentedChain) {
      s.TrustsPresentedChain = true;
      s.TrustAnchorCount = target->store.TrustAnchorCount;
      s.UnreadableCount = target->store.UnreadableCount;
      s.NotAssessed.clear();
      row.summary = fmt::format("{} {} trusts the presented chain ({}) - it judges by {}", s.Runtime,
                                s.Instance, anchorsText(s), name);
      if (onSchannel(s)) row.summary += std::string(", and ") + kSchannelRevocation;
    } else {
      s.TrustsPresentedChain.reset();
      s.TrustFailure = {};
      s.TrustAnchorCount = 0;
      s.NotAssessed = target
                          ? fmt::format("it judges by {}, which could not be assessed", name)
                          : fmt::format("it judges by {}, and this run has no answer from that store", name);
      row.summary.clear();
    }
    return row;
  }
  s.TrustAnchorCount = target && target->store.TrustsPresentedChain ? target->store.TrustAnchorCount : 0;
  row.summary = fmt::format("{} {} does NOT accept the presented chain - {}", s.Runtime, s.Instance,
                            std::string(s.TrustFailure.Meaning()));
  if (onSchannel(s) && s.TrustFailure == report::FailureNoRevocationInfo)
    row.summary += std::string(" - ") + kBestEffort;
  return row;
}

}  // namespace

std::vector<Row> settleDeferred(const std::vector<Row>& rows, bool leafSignedItself) {
  std::vector<Row> out = rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& ref = rows[i].store.DefersTo;
    if (!ref) continue;
    const Row* target = nullptr;
    for (const auto& r : rows) {
      if (!r.store.DefersTo && r.store.Runtime == ref->Runtime && r.store.Instance == ref->Instance) {
        target = &r;
        break;
      }
    }
    out[i] = settle(rows[i], target, leafSignedItself);
  }
  return out;
}

}  // namespace lv::trust
