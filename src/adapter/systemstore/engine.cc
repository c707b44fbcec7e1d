// The Windows store's rows: one per chain engine, each judged from what the engine built.
#include <set>

#include <fmt/format.h>

#include "adapter/systemstore/windows.h"
#include "tool/certfacts/digest.h"

namespace lv::systemstore {
namespace {

// Builds one engine's row. Each early return fills not_assessed and leaves trusts_presented_chain
// empty, so the caller gets a row even when the engine could not be asked. Cancellation is checked
// first, so a cancelled context never reaches the root store or the chain engine.
report::TrustStore StoreFor(const Context& ctx, const WindowsPorts& ports, const Engine& engine,
                            const std::vector<trust::Bytes>& chain, const ProgramList& list,
                            report::Instant now) {
  report::TrustStore s;
  s.runtime = "system-store";
  s.instance = engine.instance;
  s.store_form = report::kFormSystem;
  s.selected_by = std::vector<std::string>{};
  if (auto done = ctx.Err()) {
    s.not_assessed = fmt::format("this store was not asked: {}", done->Text());
    return s;
  }
  if (chain.empty() || chain.front().empty()) {
    s.not_assessed = "no chain was presented, so this store had nothing to judge";
    return s;
  }
  auto anchors = ports.root_certificates(engine.location);
  if (!anchors) {
    s.not_assessed = fmt::format("the Root store could not be read: {}", anchors.error().Text());
    return s;
  }
  auto built = ports.build_chain(engine.engine, chain, now);
  if (!built) {
    s.not_assessed = fmt::format("Windows could not build a chain for it: {}", built.error().Text());
    return s;
  }
  Judge(s, *built, list, now);
  // The anchor count is filled only when Judge reached a verdict; an open row keeps its default,
  // which the tests read as zero.
  if (s.trusts_presented_chain.has_value()) s.trust_anchor_count = CountDistinct(*anchors);
  return s;
}

}  // namespace

// Duplicates are dropped by SHA-256 of the whole DER, so a root enumerated twice counts once; an
// empty input gives zero.
std::int64_t CountDistinct(const std::vector<Bytes>& certificates) {
  std::set<std::string> digests;
  for (const auto& der : certificates) digests.insert(certfacts::FingerprintSHA256(der));
  return static_cast<std::int64_t>(digests.size());
}

trust::Probe WindowsProbe(WindowsPorts ports) {
  return [ports](const Context& ctx,
                 const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    // The clock and the program list are read once per probe, outside the loop, so both engine
    // rows are judged at the same instant against the same list.
    auto now = ports.clock();
    auto list = ports.read_program_list();
    std::vector<report::TrustStore> rows;
    for (const auto& engine : kEngines) rows.push_back(StoreFor(ctx, ports, engine, chain, list, now));
    return rows;
  };
}

}  // namespace lv::systemstore
