#include "cmd/linkvetter/live_trust.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "adapter/curlprobe/curl.h"
#include "adapter/file/live.h"
#include "adapter/file/guard.h"
#include "adapter/gitprobe/git.h"
#include "adapter/javaprobe/java.h"
#include "adapter/nodeprobe/node.h"
#include "adapter/pythonprobe/python.h"
#include "adapter/systemstore/linux.h"
#include "adapter/systemstore/windows.h"

namespace lv::cmd {
namespace {

std::string Getenv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

std::vector<std::string> PathDirectories() {
  std::vector<std::string> dirs;
  std::string path = Getenv("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) dirs.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

std::optional<std::string> Lookup(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string AccountHome() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr || !pw.pw_dir) return {};
  return pw.pw_dir;
}

}  // namespace

std::map<std::string, trust::Probe> LiveTrustProbes(bool addressed) {
  std::map<std::string, trust::Probe> probes;
  auto source = file::Open(kProbeFileLimit);
  probe::Lister lister = [](const std::string& dir, std::size_t maxEntries) {
    return file::ListEntries(dir, false, maxEntries);
  };
  auto clock = [] { return std::chrono::system_clock::now(); };
  auto path_dirs = PathDirectories();

#ifdef _WIN32
  probes["system-store"] = systemstore::WindowsProbe(systemstore::LiveWindowsPorts(clock));
#else
  probes["system-store"] = systemstore::LinuxProbe({source, lister, clock});
#endif
  probes["curl"] = curlprobe::Probe({source, file::ResolveLinks, path_dirs, probe::Without(curlprobe::kWithheld), lister, clock},
                                    curlprobe::EnvironmentFrom(Getenv, "linux", AccountHome()));
  probes["git"] = gitprobe::Probe({source, file::ResolveLinks, path_dirs, probe::Run, lister, clock},
                                  gitprobe::EnvironmentFrom(Lookup, "linux"));
  probes["python"] = pythonprobe::Probe({source, file::ResolveLinks, lister, probe::Without(pythonprobe::kWithheld),
                                         "linux", addressed, path_dirs, clock});
  auto java_candidates = javaprobe::Candidates(file::ListFolders, [](const std::string& p) { return file::IsRemote(p); });
  probes["java"] = javaprobe::Probe({source, file::ResolveLinks, java_candidates, path_dirs, probe::Run, Getenv("JAVA_HOME"), clock});
  probes["node"] = nodeprobe::Probe({source, file::ResolveLinks, path_dirs, probe::Without(nodeprobe::kWithheld), clock},
                                    nodeprobe::EnvironmentFrom(Lookup, "linux"));
  return probes;
}

}  // namespace lv::cmd
