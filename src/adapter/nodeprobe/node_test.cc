/*
 * Checks how NODE_OPTIONS is split, including quoted words with escaped quotes, which of the split
 * words count as certificate options, and which version strings KnowsUseSystemCA accepts.
 */
#include "adapter/nodeprobe/node.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::nodeprobe {
namespace {

using namespace probe::mint;

TEST(NodeOptions, SplitAndCertificateOptions) {
  auto split = SplitOptions(
      "--max-old-space-size=4096 \"--use_system_ca\" --no-use-bundled-ca=x --require \"a \\\" b\"");
  ASSERT_TRUE(split);
  EXPECT_EQ(*split, (std::vector<std::string>{"--max-old-space-size=4096", "--use_system_ca",
                                              "--no-use-bundled-ca=x", "--require", "a \" b"}));
  // Underscores become dashes, "=x" is dropped, "--no-" is kept, and non-certificate options are
  // left out.
  EXPECT_EQ(Mentions(*split), (std::vector<std::string>{"--use-system-ca", "--no-use-bundled-ca"}));
  EXPECT_EQ(SplitOptions("--a \"b").error().Text(), "NODE_OPTIONS ends inside a quoted string");
  EXPECT_EQ(SplitOptions("\"b\\").error().Text(),
            "NODE_OPTIONS ends with a backslash inside a quoted string");
  for (auto v : {"v22.19.0", "v24.6.0", "v25.0.1"}) EXPECT_TRUE(KnowsUseSystemCA(v)) << v;
  // "24.6.0" fails for lacking its "v", and v23.11.0 fails although it is above v22.19.0.
  for (auto v : {"v22.18.3", "v23.11.0", "v24.5.0", "v20.20.2", "24.6.0", "vx"})
    EXPECT_FALSE(KnowsUseSystemCA(v)) << v;
}

}  // namespace
}  // namespace lv::nodeprobe
