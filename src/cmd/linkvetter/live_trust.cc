#include "cmd/linkvetter/live_trust.h"

#include "adapter/file/live.h"
#include "adapter/systemstore/linux.h"

namespace lv::cmd {

std::map<std::string, trust::Probe> LiveTrustProbes(bool /*addressed: for the runtime probes to come*/) {
  std::map<std::string, trust::Probe> probes;
  systemstore::LinuxPorts ports;
  ports.Source = file::Open(kProbeFileLimit);
  ports.Files = [](const std::string& dir, std::size_t maxEntries) {
    return file::ListEntries(dir, false, maxEntries);
  };
  ports.Clock = [] { return std::chrono::system_clock::now(); };
  probes["system-store"] = systemstore::LinuxProbe(std::move(ports));
  return probes;
}

}  // namespace lv::cmd
