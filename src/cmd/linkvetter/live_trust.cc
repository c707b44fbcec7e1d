/*
 * Builds the live trust-store probes, keyed by family name, by wiring each adapter's probe to the
 * platform hooks declared in live_trust_platform.h. All probes share one file source capped at
 * kProbeFileLimit, one folder lister, the same PATH folders and the system clock. Each family
 * except the system store also gets the environment reader its adapter builds from LookupVariable.
 * SplitList lives here because the platform files split PATH with it.
 */
#include "cmd/linkvetter/live_trust.h"

#include "adapter/curlprobe/curl.h"
#include "adapter/file/guard.h"
#include "adapter/file/live.h"
#include "adapter/gitprobe/git.h"
#include "adapter/javaprobe/java.h"
#include "adapter/nodeprobe/node.h"
#include "adapter/pythonprobe/python.h"
#include "cmd/linkvetter/live_trust_platform.h"

namespace lv::cmd {

// Walks the separators left to right and keeps only non-empty pieces, so leading, trailing and
// doubled separators vanish: "a::b:" with ':' gives {"a","b"}, and "" gives an empty vector. The
// loop runs while start <= size, so a last piece with no separator after it is still taken.
std::vector<std::string> SplitList(const std::string& list, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    auto end = list.find(sep, start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::map<std::string, trust::Probe> LiveTrustProbes(bool addressed) {
  std::map<std::string, trust::Probe> probes;
  auto source = file::Open(kProbeFileLimit);
  probe::Lister lister = [](const std::string& dir, std::size_t max_entries) {
    return file::ListEntries(dir, false, max_entries);
  };
  auto clock = [] { return std::chrono::system_clock::now(); };
  // PATH is read once here, and the same folder list goes to every probe that takes one.
  auto path_dirs = PathDirectories();
  const std::string platform = kProbePlatform;

  probes["system-store"] = SystemStoreProbe(source, lister);
  probes["curl"] = curlprobe::Probe(
      {source, file::ResolveLinks, path_dirs, probe::Without(curlprobe::kWithheld), lister, clock},
      curlprobe::EnvironmentFrom(LookupVariable, platform, AccountHome()));
  probes["git"] = gitprobe::Probe({source, file::ResolveLinks, path_dirs, probe::Run, lister, clock},
                                  gitprobe::EnvironmentFrom(LookupVariable, platform));
  probes["python"] =
      pythonprobe::Probe({source, file::ResolveLinks, pythonprobe::LiveAliases(), lister,
                          probe::Without(pythonprobe::kWithheld), platform, addressed, path_dirs, clock});
  auto java_candidates =
      javaprobe::Candidates(file::ListFolders, [](const std::string& p) { return file::IsRemote(p); });
  // JAVA_HOME is read while the probes are built, and an unset variable reaches the probe as an
  // empty string.
  probes["java"] = javaprobe::Probe({source, file::ResolveLinks, java_candidates, path_dirs, probe::Run,
                                     LookupVariable("JAVA_HOME").value_or(""), clock},
                                    javaprobe::EnvironmentFrom(LookupVariable, platform));
  probes["node"] =
      nodeprobe::Probe({source, file::ResolveLinks, path_dirs, probe::Without(nodeprobe::kWithheld), clock},
                       nodeprobe::EnvironmentFrom(LookupVariable, platform));
  return probes;
}

}  // namespace lv::cmd
