// When a Linux distribution's own build of a runtime reads the platform's bundle: which bundles each
// distribution's packages are built to read, and how its package database tells whose a file is.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/run.h"
#include "base/context.h"
#include "core/report/bodies.h"

namespace lv::probe {

struct Ports {
  file::Source source;
  file::Resolve resolve;
  Runner run;
};

// A package database: its name and whether a package owns a file.
struct PackageDB {
  std::string name;
  std::function<Result<bool>(const Context& ctx, const Ports& ports, const std::string& package,
                             const std::string& path)>
      owns;
};

struct Build {
  std::vector<std::string> bundles;
  PackageDB packages;
};
using Builds = std::map<std::string, Build>;

const Builds& LibcurlBuilds();
const Builds& OpenSSLBuilds();

PackageDB Dpkg();
PackageDB Apk();
PackageDB Rpm();

// The row deferring to the platform's store when binary is the distribution's own build of package,
// or left without a verdict, saying why not, after compiledIn.
report::TrustStore DeferToThePlatform(const Context& ctx, report::TrustStore store, const Ports& ports,
                                      const Builds& builds, const std::string& binary,
                                      const std::string& package, const std::string& compiled_in);

}  // namespace lv::probe
