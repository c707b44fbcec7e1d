/*
 * Tests ReadWith and Convert against fakes of the WinHTTP ports, which works on any platform. Heap
 * hands out unit buffers and records each release. Each test can therefore check that every string
 * given out was freed exactly once. Fake holds default port behaviours: no Internet-settings
 * strings, and access type 1. A test replaces these before calling Read.
 */
#include "adapter/proxyconf/winhttp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace lv::proxyconf {
namespace {

// Strings as the platform hands them out: each allocated, each to be released exactly once.
struct Heap {
  // A deque keeps earlier blocks in place as more are added, so pointers already given out stay
  // valid.
  std::deque<std::vector<std::uint16_t>> blocks;
  std::vector<Units> freed;

  Units Give(std::u16string_view s, bool terminated = true) {
    auto& b = blocks.emplace_back(s.begin(), s.end());
    // Passing false here builds a string with no NUL, to exercise the kMostUnits limit.
    if (terminated) b.push_back(0);
    return b.data();
  }
  bool AllFreedOnce() const {
    // Checking the count as well as each block's single release means one block freed twice and
    // another never freed still fails.
    if (freed.size() != blocks.size()) return false;
    return std::all_of(blocks.begin(), blocks.end(),
                       [&](const auto& b) { return std::count(freed.begin(), freed.end(), b.data()) == 1; });
  }
};

struct Fake {
  Heap heap;
  // The default Internet-settings port leaves every pointer null, so it reads as a success with no
  // strings.
  std::function<std::optional<CallFailed>(RawIEConfig&)> ie = [](RawIEConfig&) { return std::nullopt; };
  std::function<std::optional<CallFailed>(RawProxyInfo&)> def = [](RawProxyInfo& r) {
    r.access_type = 1;
    return std::nullopt;
  };

  std::vector<proxy::Lens> Read() {
    // The free port only records the pointer; nothing is released.
    WinHTTP lib{ie, def, [this](Units u) { heap.freed.push_back(u); }};
    return ReadWith(lib);
  }
};

CallFailed Failure(std::uint32_t code) {
  return {code, Error("the words for " + std::to_string(code))};
}

TEST(ReadWith, InternetSettingsAsTheUserKeepsThem) {
  Fake f;
  f.ie = [&](RawIEConfig& r) {
    r.auto_detect = 0;
    r.auto_config_url = f.heap.Give(u"http://wpad.corp/proxy.pac");
    r.proxy = f.heap.Give(u"http=web:3128;https=secure:3129");
    // This bypass is empty but non-null, to show that bypass_set tells an empty list from an
    // absent one.
    r.proxy_bypass = f.heap.Give(u"");  // present but empty
    return std::nullopt;
  };
  auto lenses = f.Read();
  ASSERT_EQ(lenses.size(), 2u);
  const auto& ie = lenses[0];
  EXPECT_EQ(ie.stack, "wininet");
  EXPECT_TRUE(ie.read);
  EXPECT_EQ(ie.pacurl, "http://wpad.corp/proxy.pac");
  // An auto_detect value of 0 reads as kOff.
  EXPECT_EQ(ie.auto_detect, proxy::Tristate::kOff);
  EXPECT_TRUE(ie.detail.starts_with("an automatic configuration script is configured here"));
  EXPECT_TRUE(ie.bypass_set);
  EXPECT_EQ(ie.bypass, "");
  // The two "protocol=address" entries of the proxy string become two servers.
  ASSERT_EQ(ie.servers.size(), 2u);
  EXPECT_EQ(ie.servers[1].protocol, "https");
  EXPECT_EQ(ie.servers[1].address, "secure:3129");
  EXPECT_TRUE(f.heap.AllFreedOnce());
}

TEST(ReadWith, DefaultConfigurationByAccessType) {
  struct Case {
    std::uint32_t access;
    bool read;
    std::size_t servers;
    std::string detail_start;
  };
  // clang-format off
  std::vector<Case> cases{
      {1, true, 0, "this machine's default WinHTTP configuration names no proxy"},
      {3, true, 2, ""},
      {4, false, 0, "this call reported an access type this program does not know how to read"},
      {0, false, 0, "this call reported an access type this program does not know how to read"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Each case gets a fresh Fake, so every case's release check counts only its own strings.
    Fake f;
    f.def = [&](RawProxyInfo& r) {
      r.access_type = c.access;
      r.proxy = f.heap.Give(u"http=one:80;https=two:443");
      r.proxy_bypass = f.heap.Give(u"<local>");
      return std::nullopt;
    };
    // Only the default-configuration lens is examined; the first lens comes from the default
    // Internet-settings port.
    auto lens = f.Read()[1];
    EXPECT_EQ(lens.stack, "winhttp") << c.access;
    EXPECT_EQ(lens.read, c.read) << c.access;
    EXPECT_EQ(lens.servers.size(), c.servers) << c.access;
    // An empty detail_start matches any detail.
    EXPECT_TRUE(lens.detail.starts_with(c.detail_start)) << c.access << ": " << lens.detail;
    if (c.access == 3) {
      EXPECT_EQ(lens.servers[0].protocol, "http");
      EXPECT_EQ(lens.servers[1].protocol, "https");
      EXPECT_EQ(lens.bypass, "<local>");
    }
    EXPECT_TRUE(f.heap.AllFreedOnce()) << c.access;
  }
}

TEST(ReadWith, FailedCallsAndAMissingLibrary) {
  Fake f;
  // kFileNotFound on the Internet-settings call reads as "no settings", while any other code, such
  // as 12345, makes the lens unreadable.
  f.ie = [](RawIEConfig&) { return std::optional(Failure(kFileNotFound)); };
  f.def = [](RawProxyInfo&) { return std::optional(Failure(12345)); };
  auto lenses = f.Read();
  EXPECT_TRUE(lenses[0].read);
  EXPECT_TRUE(lenses[0].servers.empty());
  EXPECT_EQ(
      lenses[0].detail,
      "this user has no Internet Explorer proxy settings, which is what this call reports rather than a reading that failed");
  EXPECT_FALSE(lenses[1].read);
  EXPECT_EQ(
      lenses[1].detail,
      "the call returned FALSE with the words for 12345, so what a service on WinHTTP would do here is unknown");

  // The same failure with a code other than kFileNotFound makes the Internet-settings lens
  // unreadable.
  f.ie = [](RawIEConfig&) { return std::optional(Failure(5)); };
  EXPECT_EQ(f.Read()[0].detail,
            "the call returned FALSE with the words for 5, so what Edge and .NET would do here is unknown");

  // A failed Result models a library that could not be loaded; both lenses then carry the same
  // detail.
  auto none = ReadWith(Fail("no such module"));
  ASSERT_EQ(none.size(), 2u);
  for (const auto& [lens, stack, source] :
       {std::tuple{none[0], "wininet", "winhttp.dll!WinHttpGetIEProxyConfigForCurrentUser"},
        std::tuple{none[1], "winhttp", "winhttp.dll!WinHttpGetDefaultProxyConfiguration"}}) {
    EXPECT_EQ(lens.stack, stack);
    EXPECT_EQ(lens.source, source);
    EXPECT_FALSE(lens.read);
    EXPECT_EQ(
        lens.detail,
        "winhttp.dll could not be loaded from the system directory, so neither of this machine's proxy stacks could be asked: no such module");
  }
}

TEST(ReadWith, AStringWithNoTerminatorIsNotReadAndStillReleased) {
  Fake f;
  f.ie = [&](RawIEConfig& r) {
    r.proxy = f.heap.Give(u"ok:80");
    // Exactly kMostUnits units with no NUL reach the limit. The earlier, good proxy string must
    // still be released.
    r.proxy_bypass = f.heap.Give(std::u16string(kMostUnits, u'a'), false);
    return std::nullopt;
  };
  auto ie = f.Read()[0];
  EXPECT_FALSE(ie.read);
  EXPECT_EQ(
      ie.detail,
      "a string this call returned had no terminator within the length this program will read, so what it held was not established");
  EXPECT_TRUE(f.heap.AllFreedOnce());
}

TEST(Convert, UTF16UnitsUpToTheTerminator) {
  auto of = [](std::u16string s) {
    std::vector<std::uint16_t> units(s.begin(), s.end());
    units.push_back(0);
    return Convert(units.data());
  };
  // A null pointer is an absent string and converts to "".
  EXPECT_EQ(Convert(nullptr), "");
  EXPECT_EQ(of(u"proxy.example:8080"), "proxy.example:8080");
  // These cover the two-byte and three-byte UTF-8 forms.
  EXPECT_EQ(of(u"b\u00fccher\u20ac"),
            "b\xc3\xbc"
            "cher\xe2\x82\xac");
  EXPECT_EQ(of(u"\U0001F600"), "\xf0\x9f\x98\x80");
  // Unpaired surrogates, high then low and each alone at the end.
  EXPECT_EQ(of(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  // A high surrogate alone at the end has no partner to pair with.
  EXPECT_EQ(of(std::u16string{char16_t(0xD83D)}), "\xef\xbf\xbd");
  // This is the longest string accepted: one unit under the limit, then the NUL.
  std::vector<std::uint16_t> longest(kMostUnits - 1, u'x');
  longest.push_back(0);
  EXPECT_EQ(Convert(longest.data())->size(), kMostUnits - 1);
}

}  // namespace
}  // namespace lv::proxyconf
