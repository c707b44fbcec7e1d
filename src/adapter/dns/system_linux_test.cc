/*
 * Checks the Linux side of the system lookup: how getaddrinfo result codes become a no-answer
 * reason and a retry flag, and which resolvers SystemResolvers reads from resolv.conf, including
 * the loopback fallback.
 */
#include <netdb.h>

#include <gtest/gtest.h>

#include "adapter/dns/fake_source_test.h"
#include "adapter/dns/system.h"
#include "adapter/dns/system_fake_test.h"

namespace lv::dns {
namespace {

using L = std::vector<std::string>;

TEST(System, AnswerCodes) {
  // A code saying the name or its data does not exist leaves no_answer empty, because the platform
  // did answer; only EAI_AGAIN is a retryable timeout, and other codes are transport errors.
  const std::vector<std::pair<int, report::NoAnswer>> cases{
      {EAI_NONAME, {}},  // the name does not exist: an answer
      {EAI_NODATA, {}},
      {EAI_AGAIN, report::kNoAnswerTimeout},
      {EAI_FAIL, report::kNoAnswerTransportError},
      {EAI_SYSTEM, report::kNoAnswerTransportError},
  };
  for (const auto& [code, want] : cases) {
    auto got = LookUpAnswering(code);
    EXPECT_EQ(got.no_answer, want) << gai_strerror(code);
    EXPECT_EQ(got.try_again, code == EAI_AGAIN) << gai_strerror(code);
    // The fake answer carries an address with every code, and no nonzero code may keep it.
    EXPECT_TRUE(got.addresses.empty()) << gai_strerror(code);
  }
}

TEST(SystemResolvers, WhatGlibcWillAskFromResolvConf) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> files;
    L want;
  };
  // Four nameservers are listed but only the first three are wanted, as to_ask keeps them; no
  // nameserver line and no file both fall back to 127.0.0.1.
  const std::vector<Case> cases{
      {"first three",
       {{"/etc/resolv.conf",
         "nameserver 192.0.2.1\nnameserver 192.0.2.2\nnameserver 192.0.2.3\n"
         "nameserver 192.0.2.4\n"}},
       {"192.0.2.1", "192.0.2.2", "192.0.2.3"}},
      {"none listed", {{"/etc/resolv.conf", "options ndots:2\n"}}, {"127.0.0.1"}},
      {"no file", {}, {"127.0.0.1"}},
  };
  for (const auto& c : cases) {
    auto got = SystemResolvers(FakeFiles(c.files))();
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
  // A source failing with anything but kErrNotExist fails the whole list instead of falling back.
  auto broken = SystemResolvers([](const std::string&) -> Result<file::Reader> { return Fail("denied"); })();
  EXPECT_FALSE(broken);
}

}  // namespace
}  // namespace lv::dns
