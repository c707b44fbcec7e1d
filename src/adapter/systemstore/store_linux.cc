/*
 * Builds the one "system-store" row for Linux from the files a port exposes. The row names the
 * distribution and the first CA bundle found. It then verifies the presented chain against that
 * bundle at a single clock reading. After that it weighs the CA directories, which may hold a
 * certificate that closes a chain the bundle leaves open. Each early exit fills not_assessed
 * instead of a verdict. LinuxProbe wraps Row in a probe that always returns exactly that one row
 * and never an error.
 */
#include "adapter/systemstore/linux.h"

#include <fmt/format.h>

namespace lv::systemstore {
namespace {

// clang-format off
const probe::DirectorySentences kSay{
    "the bundle does not close this chain and a certificate in {} does - a program that reads that directory as well trusts it, so what this store makes of the chain is undetermined",
    "the bundle does not close this chain and {} could not be read in full ({}), so whether a certificate there closes it is undetermined",
    "the bundle does not close this chain and {} holds more than this program reads, so whether a certificate there closes it is undetermined",
};
// clang-format on

report::TrustStore Row(const LinuxPorts& ports, const Context& ctx, const std::vector<trust::Bytes>& chain) {
  report::TrustStore s;
  s.runtime = "system-store";
  s.instance = probe::Distribution(ports.source, probe::kLinuxReleases);
  s.store_form = report::kFormFile;
  s.selected_by = std::vector<std::string>{};
  auto bundle = probe::FirstBundle(ports.source, probe::kLinuxBundles);
  if (!bundle) {
    // No bundle file means there is no file path to report, so the form switches from file to
    // system.
    s.store_form = report::kFormSystem;
    s.not_assessed = "no CA bundle is at any of the places the platform's own store is looked for";
    return s;
  }
  s.store_path = bundle->path;
  // The context is checked after store_path is set, so an interrupted run still shows which bundle
  // would have been read.
  if (auto done = ctx.Err()) {
    s.not_assessed = fmt::format("this store was not asked: {}", done->Text());
    return s;
  }
  if (!bundle->content) {
    s.not_assessed = fmt::format("the bundle could not be read: {}", bundle->content.error().Text());
    return s;
  }
  // Reads how the bundle's text ends; this is reported on its own and does not depend on the
  // verdict.
  s.file_end = probe::ReadEndOf(ports.source, s.store_path);
  // The clock is read once, so Verify and WeighDirectories judge the chain at the same instant.
  auto at = ports.clock();
  probe::Verify(s, *bundle->content, chain, at);
  // When a directory leaves the verdict open, the kSay sentences are filled with that directory
  // and, where one applies, the reason.
  probe::WeighDirectories(s, ports.source, ports.files, probe::LinuxCADirectories(), *bundle->content, chain,
                          at, kSay);
  return s;
}

}  // namespace

trust::Probe LinuxProbe(LinuxPorts ports) {
  return [ports](const Context& ctx,
                 const std::vector<trust::Bytes>& chain) -> lv::Result<std::vector<report::TrustStore>> {
    // The ports are captured by value, so the probe stays usable after the caller's copy is gone.
    return std::vector{Row(ports, ctx, chain)};
  };
}

}  // namespace lv::systemstore
