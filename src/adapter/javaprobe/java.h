// The Java installations of this machine, each proved by a trust store and a keytool beside it, and
// the store java reads - its own, or the one the environment's options name - read through that
// keytool.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/javaprobe/options.h"
#include "adapter/probe/files.h"
#include "adapter/probe/run.h"
#include "core/trust/trust.h"

namespace lv::javaprobe {

struct Ports {
  file::Source source;
  file::Resolve resolve;
  std::vector<std::string> candidates;  // installation roots to try, in order
  std::vector<std::string> path_dirs;
  probe::Runner run;
  std::string java_home;
  std::function<report::Instant()> clock;
};

// The roots under the usual parent directories, each also with Contents/Home.
std::vector<std::string> Candidates(
    const std::function<Result<std::vector<std::string>>(const std::string&)>& list,
    const std::function<bool(const std::string&)>& remote);

// A keystore as keytool is to open it.
struct Keystore {
  std::string path;
  std::string type;                     // empty: keytool's default
  std::string provider;                 // empty: whichever provider has the type
  std::optional<std::string> password;  // absent: none, as a JVM opens a store it has no password for
};

// keytool's arguments for listing a store as PEM in one call; quick adds settings for its JVM that
// cut the listing's processor time without changing what it prints.
std::vector<std::string> ListingArguments(const Keystore& store, bool quick);

trust::Probe Probe(Ports ports, Environment env);

}  // namespace lv::javaprobe
