// Test support: one git installation at /usr/bin/git in a file system in memory, its environment,
// and the row the probe makes of it for a chain from a root minted here.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "adapter/gitprobe/git.h"
#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::gitprobe::fixture {

// The fixture writes its paths with '/'; on Windows the path library hands them on with '\'.
inline std::string Slashed(std::string path) {
  std::ranges::replace(path, '\\', '/');
  return path;
}

struct World {
  probe::mint::Minted root = probe::mint::Make({"/CN=Git Root", {}, 2, 1, probe::mint::CAExtensions()});
  probe::mint::Minted leaf =
      probe::mint::Make({"/CN=leaf.test", {}, 2, 3, probe::mint::LeafExtensions()}, &root);
  probe::fake::Files fs;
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
        [](const std::string& p) -> Result<std::string> { return p; },
        {"/usr/bin"},
        [](const Context&, const std::string&, const std::vector<std::string>&) -> Result<probe::Output> {
          return Fail("git is never run");
        },
        list,
        [] { return std::chrono::system_clock::now(); }};
    auto rows = Probe(ports, EnvironmentFrom(lookup, platform))(Context(), {probe::mint::Der(leaf)});
    EXPECT_TRUE(rows && rows->size() == 1);
    return rows && !rows->empty() ? rows->front() : report::TrustStore{};
  }
};

}  // namespace lv::gitprobe::fixture
