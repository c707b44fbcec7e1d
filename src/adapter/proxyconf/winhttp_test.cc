#include "adapter/proxyconf/winhttp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace lv::proxyconf {
namespace {

// Strings as the platform hands them out: each allocated, each to be released exactly once.
struct Heap {
  std::deque<std::vector<std::uint16_t>> blocks;
  std::vector<Units> freed;

  Units Give(std::u16string_view s, bool terminated = true) {
    auto& b = blocks.emplace_back(s.begin(), s.end());
    if (terminated) b.push_back(0);
    return b.data();
  }
  bool AllFreedOnce() const {
    if (freed.size() != blocks.size()) return false;
    return std::all_of(blocks.begin(), blocks.end(), [&](const auto& b) {
      return std::count(freed.begin(), freed.end(), b.data()) == 1;
    });
  }
};

struct Fake {
  Heap heap;
  std::function<std::optional<CallFailed>(RawIEConfig&)> ie = [](RawIEConfig&) { return std::nullopt; };
  std::function<std::optional<CallFailed>(RawProxyInfo&)> def = [](RawProxyInfo& r) {
    r.accessType = 1;
    return std::nullopt;
  };

  std::vector<proxy::Lens> Read() {
    WinHTTP lib{ie, def, [this](Units u) { heap.freed.push_back(u); }};
    return ReadWith(lib);
  }
};

CallFailed failure(std::uint32_t code) { return {code, Error("the words for " + std::to_string(code))}; }

TEST(ReadWith, InternetSettingsAsTheUserKeepsThem) {
  Fake f;
  f.ie = [&](RawIEConfig& r) {
    r.autoDetect = 0;
    r.autoConfigURL = f.heap.Give(u"http://wpad.corp/proxy.pac");
    r.proxy = f.heap.Give(u"http=web:3128;https=secure:3129");
    r.proxyBypass = f.heap.Give(u"");  // present but empty
    return std::nullopt;
  };
  auto lenses = f.Read();
  ASSERT_EQ(lenses.size(), 2u);
  const auto& ie = lenses[0];
  EXPECT_EQ(ie.Stack, "wininet");
  EXPECT_TRUE(ie.Read);
  EXPECT_EQ(ie.PACURL, "http://wpad.corp/proxy.pac");
  EXPECT_EQ(ie.AutoDetect, proxy::Tristate::kOff);
  EXPECT_TRUE(ie.Detail.starts_with("an automatic configuration script is configured here"));
  EXPECT_TRUE(ie.BypassSet);
  EXPECT_EQ(ie.Bypass, "");
  ASSERT_EQ(ie.Servers.size(), 2u);
  EXPECT_EQ(ie.Servers[1].Protocol, "https");
  EXPECT_EQ(ie.Servers[1].Address, "secure:3129");
  EXPECT_TRUE(f.heap.AllFreedOnce());
}

TEST(ReadWith, DefaultConfigurationByAccessType) {
  struct Case {
    std::uint32_t access;
    bool read;
    std::size_t servers;
    std::string detailStart;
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
    Fake f;
    f.def = [&](RawProxyInfo& r) {
      r.accessType = c.access;
      r.proxy = f.heap.Give(u"http=one:80;https=two:443");
      r.proxyBypass = f.heap.Give(u"<local>");
      return std::nullopt;
    };
    auto lens = f.Read()[1];
    EXPECT_EQ(lens.Stack, "winhttp") << c.access;
    EXPECT_EQ(lens.Read, c.read) << c.access;
    EXPECT_EQ(lens.Servers.size(), c.servers) << c.access;
    EXPECT_TRUE(lens.Detail.starts_with(c.detailStart)) << c.access << ": " << lens.Detail;
    if (c.access == 3) {
      EXPECT_EQ(lens.Servers[0].Protocol, "http");
      EXPECT_EQ(lens.Servers[1].Protocol, "https");
      EXPECT_EQ(lens.Bypass, "<local>");
    }
    EXPECT_TRUE(f.heap.AllFreedOnce()) << c.access;
  }
}

TEST(ReadWith, FailedCallsAndAMissingLibrary) {
  Fake f;
  f.ie = [](RawIEConfig&) { return std::optional(failure(kFileNotFound)); };
  f.def = [](RawProxyInfo&) { return std::optional(failure(12345)); };
  auto lenses = f.Read();
  EXPECT_TRUE(lenses[0].Read);
  EXPECT_TRUE(lenses[0].Servers.empty());
  EXPECT_EQ(lenses[0].Detail,
            "this user has no Internet Explorer proxy settings, which is what this call reports rather than a "
            "reading that failed");
  EXPECT_FALSE(lenses[1].Read);
  EXPECT_EQ(lenses[1].Detail,
            "the call returned FALSE with the words for 12345, so what a service on WinHTTP would do here is "
            "unknown");

  f.ie = [](RawIEConfig&) { return std::optional(failure(5)); };
  EXPECT_EQ(f.Read()[0].Detail,
            "the call returned FALSE with the words for 5, so what Edge and .NET would do here is unknown");

  auto none = ReadWith(Fail("no such module"));
  ASSERT_EQ(none.size(), 2u);
  for (const auto& [lens, stack, source] :
       {std::tuple{none[0], "wininet", "winhttp.dll!WinHttpGetIEProxyConfigForCurrentUser"},
        std::tuple{none[1], "winhttp", "winhttp.dll!WinHttpGetDefaultProxyConfiguration"}}) {
    EXPECT_EQ(lens.Stack, stack);
    EXPECT_EQ(lens.Source, source);
    EXPECT_FALSE(lens.Read);
    EXPECT_EQ(lens.Detail,
              "winhttp.dll could not be loaded from the system directory, so neither of this machine's proxy "
              "stacks could be asked: no such module");
  }
}

TEST(ReadWith, AStringWithNoTerminatorIsNotReadAndStillReleased) {
  Fake f;
  f.ie = [&](RawIEConfig& r) {
    r.proxy = f.heap.Give(u"ok:80");
    r.proxyBypass = f.heap.Give(std::u16string(kMostUnits, u'a'), false);
    return std::nullopt;
  };
  auto ie = f.Read()[0];
  EXPECT_FALSE(ie.Read);
  EXPECT_EQ(ie.Detail,
            "a string this call returned had no terminator within the length this program will read, so what it "
            "held was not established");
  EXPECT_TRUE(f.heap.AllFreedOnce());
}

TEST(Convert, UTF16UnitsUpToTheTerminator) {
  auto of = [](std::u16string s) {
    std::vector<std::uint16_t> units(s.begin(), s.end());
    units.push_back(0);
    return Convert(units.data());
  };
  EXPECT_EQ(Convert(nullptr), "");
  EXPECT_EQ(of(u"proxy.example:8080"), "proxy.example:8080");
  EXPECT_EQ(of(u"b\u00fccher\u20ac"), "b\xc3\xbc" "cher\xe2\x82\xac");
  EXPECT_EQ(of(u"\U0001F600"), "\xf0\x9f\x98\x80");
  // Unpaired surrogates, high then low and each alone at the end.
  EXPECT_EQ(of(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  EXPECT_EQ(of(std::u16string{char16_t(0xD83D)}), "\xef\xbf\xbd");
  std::vector<std::uint16_t> longest(kMostUnits - 1, u'x');
  longest.push_back(0);
  EXPECT_EQ(Convert(longest.data())->size(), kMostUnits - 1);
}

}  // namespace
}  // namespace lv::proxyconf
