#include "cmd/linkvetter/proxy_input.h"

#include <gtest/gtest.h>

namespace lv::cmd {
namespace {

TEST(ProxyInput, EnvironmentLensAloneAndTheWireTarget) {
  Options o;
  o.pacURL = "http://wpad.example/p.pac";
  Environment env;
  env.lookupEnv = [](std::string_view name) -> std::optional<std::string> {
    if (name == "https_proxy") return "http://user:pw@gw.example:3128";
    if (name == "NO_PROXY") return ".internal";
    return std::nullopt;
  };
  auto in = ProxyInput(o, url::Parse("https://[::1]:8443/x").value(), env);
  EXPECT_EQ(in.Target.Scheme, "https");
  EXPECT_EQ(in.Target.Host, "::1");
  EXPECT_EQ(in.Target.Port, "8443");
  EXPECT_EQ(in.ScriptURL, "http://wpad.example/p.pac");
  EXPECT_FALSE(in.Evaluate);
  EXPECT_FALSE(in.Challenge);
  auto lenses = in.Lenses(Context::Background());
  ASSERT_EQ(lenses.size(), 1u);
  EXPECT_EQ(lenses[0].Stack, "environment");
  ASSERT_EQ(lenses[0].Servers.size(), 1u);
  EXPECT_EQ(lenses[0].Servers[0].Address, "gw.example:3128");
  EXPECT_TRUE(lenses[0].Servers[0].CarriedCredentials);
  EXPECT_EQ(lenses[0].Bypass, ".internal");

  // Without a way to read the environment the lens says so instead of guessing.
  auto unread = ProxyInput(o, url::Parse("http://a.example/").value(), Environment{}).Lenses(Context::Background());
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_FALSE(unread[0].Read);
}

TEST(ProxyInput, ThePlatformPlacesFollowTheEnvironment) {
  Environment env;
  env.platformLenses = [](const Context&) {
    return std::vector<proxy::Lens>{proxy::UnreadableLens("wininet", "a", "why"),
                                    proxy::UnreadableLens("winhttp", "b", "why")};
  };
  auto lenses = ProxyInput(Options{}, url::Parse("http://a.example/").value(), env).Lenses(Context::Background());
  ASSERT_EQ(lenses.size(), 3u);
  EXPECT_EQ(lenses[0].Stack, "environment");
  EXPECT_EQ(lenses[1].Stack, "wininet");
  EXPECT_EQ(lenses[2].Stack, "winhttp");
}

}  // namespace
}  // namespace lv::cmd
