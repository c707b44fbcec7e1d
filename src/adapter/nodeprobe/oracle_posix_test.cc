// The probe against node itself: every line the bootstrap caches (scripts/oracle-node.sh), those that
// report only their bundled list and those with tls.getCACertificates, each asked under exactly the
// environment of the case, must reach the verdict its own lists give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "adapter/file/live.h"
#include "adapter/file/tempdir_test.h"
#include "adapter/nodeprobe/node.h"
#include "adapter/probe/world_test.h"

namespace lv::nodeprobe {
namespace {

// Where scripts/oracle-node.sh keeps the binaries.
std::filesystem::path OracleCache() {
  if (const char* set = std::getenv("LV_ORACLE_CACHE"); set && *set) return set;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "linkvetter-oracle";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/") / ".cache" / "linkvetter-oracle";
}

// node sees only the variables of the case, whatever the test runs under.
probe::Runner Under(std::vector<std::string> variables) {
  return [variables = std::move(variables)](const Context& ctx, const std::string& binary,
                                            const std::vector<std::string>& args) {
    std::vector<std::string> argv{"-i"};
    argv.insert(argv.end(), variables.begin(), variables.end());
    argv.push_back(binary);
    argv.insert(argv.end(), args.begin(), args.end());
    ScopedContext bounded{ctx, std::chrono::seconds(60)};
    return probe::Run(bounded, "/usr/bin/env", argv);
  };
}

class CachedNodes : public file::TempDirTest {
 protected:
  report::TrustStore RowOf(const std::filesystem::path& bin, Environment env,
                           std::vector<std::string> variables) {
    env.platform = "linux";
    Ports ports{file::Open(8388608),
                file::ResolveLinks,
                {bin.string()},
                Under(std::move(variables)),
                probe::fake::World::Clock()};
    return world_.Row(Probe(ports, env));
  }

  probe::fake::World world_;
};

TEST_F(CachedNodes, EachLineJudgesTheListsItTrusts) {
  const std::vector<std::string> lines{"18.20.8", "20.20.2", "22.14.0", "24.24.0"};
  std::vector<std::string> missing;
  for (const auto& line : lines)
    if (!std::filesystem::exists(OracleCache() / ("node-" + line) / "bin" / "node")) missing.push_back(line);
  if (!missing.empty()) {
    const auto why = "node " + missing.front() + " is not in " + OracleCache().string() +
                     " (scripts/oracle-node.sh brings it)";
    // CI runs the bootstrap, so there a missing binary is a fault.
    if (std::getenv("LV_LAB_REQUIRED")) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const auto extra = Put("extra.pem", probe::mint::Pem(world_.root));
  struct Case {
    std::string name;
    Environment env;
    bool trusts;
    std::vector<std::string> selected_by;
  };
  const std::vector<Case> cases{
      {"nothing set", {}, false, {"PATH"}},
      {"the root in the extra file", {.extra_ca_certs = extra}, true, {"PATH", "NODE_EXTRA_CA_CERTS"}},
      // node warns about a file it cannot open and goes on without it.
      {"no extra file", {.extra_ca_certs = dir_ + "/none.pem"}, false, {"PATH"}},
  };
  for (const auto& line : lines) {
    const auto bin = OracleCache() / ("node-" + line) / "bin";
    for (const auto& c : cases) {
      std::vector<std::string> variables;
      if (!c.env.extra_ca_certs.empty()) variables.push_back("NODE_EXTRA_CA_CERTS=" + c.env.extra_ca_certs);
      auto row = RowOf(bin, c.env, variables);
      const auto label = line + ", " + c.name;
      ASSERT_EQ(row.not_assessed, "") << label;
      EXPECT_EQ(row.trusts_presented_chain, c.trusts) << label;
      EXPECT_EQ(*row.selected_by, c.selected_by) << label;
      EXPECT_GT(row.trust_anchor_count, 100) << label;  // the bundled list, read whole
    }
    // Before 22.19 the variable is ignored, and a refusal says so.
    auto row = RowOf(bin, {.use_system_ca = "1"}, {"NODE_USE_SYSTEM_CA=1"});
    EXPECT_EQ(row.trusts_presented_chain, false) << line;
    EXPECT_EQ(row.refusal_detail.find("NODE_USE_SYSTEM_CA=1 is set, but node v" + line + " ignores it") == 0,
              line != "24.24.0")
        << line << ": " << row.refusal_detail;
  }
}

}  // namespace
}  // namespace lv::nodeprobe
