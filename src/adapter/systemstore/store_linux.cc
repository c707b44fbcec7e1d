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

report::TrustStore row(const LinuxPorts& ports, const Context& ctx, const std::vector<trust::Bytes>& chain) {
  report::TrustStore s;
  s.Runtime = "system-store";
  s.Instance = probe::Distribution(ports.Source, probe::LinuxReleases);
  s.StoreForm = report::FormFile;
  s.SelectedBy = std::vector<std::string>{};
  auto bundle = probe::FirstBundle(ports.Source, probe::LinuxBundles);
  if (!bundle) {
    s.StoreForm = report::FormSystem;
    s.NotAssessed = "no CA bundle is at any of the places the platform's own store is looked for";
    return s;
  }
  s.StorePath = bundle->Path;
  if (auto done = ctx.Err()) {
    s.NotAssessed = fmt::format("this store was not asked: {}", done->Text());
    return s;
  }
  if (!bundle->Content) {
    s.NotAssessed = fmt::format("the bundle could not be read: {}", bundle->Content.error().Text());
    return s;
  }
  s.FileEnd = probe::ReadEndOf(ports.Source, s.StorePath);
  auto at = ports.Clock();
  probe::Verify(s, *bundle->Content, chain, at);
  probe::WeighDirectories(s, ports.Source, ports.Files, probe::LinuxCADirectories(), *bundle->Content, chain,
                          at, kSay);
  return s;
}

}  // namespace

trust::Probe LinuxProbe(LinuxPorts ports) {
  return [ports](const Context& ctx,
                 const std::vector<trust::Bytes>& chain) -> lv::Result<std::vector<report::TrustStore>> {
    return std::vector{row(ports, ctx, chain)};
  };
}

}  // namespace lv::systemstore
