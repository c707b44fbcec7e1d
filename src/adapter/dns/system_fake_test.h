// Helpers of the system lookup's tests: a permission over a list, a fixed resolver list, and a lookup
// under a budget.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "adapter/dns/system.h"

namespace lv::dns {

inline dial::Permission Allowing(std::vector<std::string> addresses) {
  auto targets = std::make_shared<allowed::Targets>();
  for (const auto& a : addresses) EXPECT_TRUE(targets->Allow(a, allowed::kResolver)) << a;
  return dial::MakePermission(std::make_shared<const allowed::Targets>(targets->Frozen()));
}

inline PlatformResolvers Listing(std::vector<std::string> resolvers) {
  return [resolvers]() -> Result<std::vector<std::string>> { return resolvers; };
}

// The default budget only bounds a lookup that never ends: on a loaded machine under Wine, starting the
// lookup's thread alone has taken longer than two seconds.
inline resolve::SystemAnswer LookUp(const resolve::SystemLookup& system,
                                    std::chrono::milliseconds budget = std::chrono::seconds(30)) {
  ScopedContext ctx{Context(), budget};
  auto got = system(ctx, "www.example.org");
  ctx.Cancel();
  return got;
}

// The system view of a platform lookup that answers code (with an address, which only a success
// may keep).
inline resolve::SystemAnswer LookUpAnswering(int code) {
  return LookUp(System(Allowing({"192.0.2.53:53"}), Listing({"192.0.2.53"}), [code](const std::string&) {
    return PlatformAnswer{{"192.0.2.9"}, code};
  }));
}

}  // namespace lv::dns
