/*
 * Checks ProxyInput. The wire URL's scheme, host and port become the target, and the PAC URL
 * passes through unchanged. The evaluator and challenger stay unset. The environment lens comes
 * first, followed by each platform lens in the order the platform gives.
 */
#include "cmd/linkvetter/proxy_input.h"

#include <gtest/gtest.h>

namespace lv::cmd {
namespace {

TEST(ProxyInput, EnvironmentLensAloneAndTheWireTarget) {
  Options o;
  o.pac_url = "http://wpad.example/p.pac";
  Environment env;
  env.lookup_env = [](std::string_view name) -> std::optional<std::string> {
    // The credentials in this proxy URL must not appear in the server address; only the
    // carried_credentials flag records them.
    if (name == "https_proxy") return "http://user:pw@gw.example:3128";
    if (name == "NO_PROXY") return ".internal";
    return std::nullopt;
  };
  auto in = ProxyInput(o, url::Parse("https://[::1]:8443/x").value(), env);
  EXPECT_EQ(in.target.scheme, "https");
  // Hostname() drops the brackets, so the target host is the bare IPv6 literal.
  EXPECT_EQ(in.target.host, "::1");
  EXPECT_EQ(in.target.port, "8443");
  EXPECT_EQ(in.script_url, "http://wpad.example/p.pac");
  EXPECT_FALSE(in.evaluate);
  EXPECT_FALSE(in.challenge);
  auto lenses = in.lenses(Context());
  ASSERT_EQ(lenses.size(), 1u);
  EXPECT_EQ(lenses[0].stack, "environment");
  ASSERT_EQ(lenses[0].servers.size(), 1u);
  EXPECT_EQ(lenses[0].servers[0].address, "gw.example:3128");
  EXPECT_TRUE(lenses[0].servers[0].carried_credentials);
  EXPECT_EQ(lenses[0].bypass, ".internal");

  // Without a way to read the environment the lens says so instead of guessing.
  auto unread = ProxyInput(o, url::Parse("http://a.example/").value(), Environment{}).lenses(Context());
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_FALSE(unread[0].read);
}

TEST(ProxyInput, ThePlatformPlacesFollowTheEnvironment) {
  Environment env;
  env.platform_lenses = [](const Context&) {
    // Only the stack names of these lenses are checked, which proves their order is kept.
    return std::vector<proxy::Lens>{proxy::UnreadableLens("wininet", "a", "why"),
                                    proxy::UnreadableLens("winhttp", "b", "why")};
  };
  auto lenses = ProxyInput(Options{}, url::Parse("http://a.example/").value(), env).lenses(Context());
  ASSERT_EQ(lenses.size(), 3u);
  EXPECT_EQ(lenses[0].stack, "environment");
  EXPECT_EQ(lenses[1].stack, "wininet");
  EXPECT_EQ(lenses[2].stack, "winhttp");
}

}  // namespace
}  // namespace lv::cmd
