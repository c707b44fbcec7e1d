// Test support: one git installation at /usr/bin/git on the probes' machine in memory, its
// environment, and the row the probe makes of it for the chain the server presents.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "adapter/gitprobe/git.h"
#include "adapter/probe/world_test.h"

namespace lv::gitprobe::fixture {

// The fixture writes its paths with '/'; on Windows the path library hands them on with '\'.
inline std::string Slashed(std::string path) {
  std::ranges::replace(path, '\\', '/');
  return path;
}

struct World : probe::fake::World {
  std::map<std::string, std::string> vars{{"HOME", "/home/u"}};
  std::string platform = "linux";  // whose git the configuration is read as

  report::TrustStore Row() {
    fs.content.try_emplace("/usr/bin/git", "ELF");
    Lookup lookup = [this](const std::string& name) -> std::optional<std::string> {
      auto it = vars.find(name);
      return it == vars.end() ? std::nullopt : std::optional(it->second);
    };
    file::Source source = [this](const std::string& p) { return fs.Source()(Slashed(p)); };
    probe::Lister list = [this](const std::string& dir, std::size_t max) {
      return fs.List()(Slashed(dir), max);
    };
    Ports ports{
        source,
        NoLinks(),
        {"/usr/bin"},
        [](const Context&, const std::string&, const std::vector<std::string>&) -> Result<probe::Output> {
          return Fail("git is never run");
        },
        list,
        Clock()};
    return probe::fake::World::Row(Probe(ports, EnvironmentFrom(lookup, platform)));
  }
};

}  // namespace lv::gitprobe::fixture
