/*
 * Linux side of the platform hooks: variables come from getenv, PATH splits on ':', the home
 * folder comes from the password database, and the system store probe uses the given source and
 * lister.
 */
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "adapter/systemstore/linux.h"
#include "cmd/linkvetter/live_trust_platform.h"

namespace lv::cmd {

const char* const kProbePlatform = "linux";

std::optional<std::string> LookupVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

std::vector<std::string> PathDirectories() {
  return SplitList(LookupVariable("PATH").value_or(""), ':');
}

std::optional<std::string> AccountHome() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  // A failed lookup, no entry for the uid, or an empty home all yield nullopt rather than an empty
  // path.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr || !pw.pw_dir ||
      *pw.pw_dir == '\0') {
    return std::nullopt;
  }
  return pw.pw_dir;
}

trust::Probe SystemStoreProbe(file::Source source, probe::Lister lister) {
  return systemstore::LinuxProbe(
      {std::move(source), std::move(lister), [] { return std::chrono::system_clock::now(); }});
}

}  // namespace lv::cmd
