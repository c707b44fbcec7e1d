/*
 * Tests how resolv.conf is read on Linux: which nameserver lines glibc would accept and how they
 * are written out, and how the first three are kept while repeats and overflow are counted. It
 * also checks that a local stub's upstream list joins the known servers, and that an unreadable
 * resolv.conf is an error.
 */
#include "adapter/dns/enumerate.h"

#include <gtest/gtest.h>

#include "adapter/dns/fake_source_test.h"

namespace lv::dns {
namespace {

using L = std::vector<std::string>;

TEST(NameserverLines, ReadsWhatGlibcReads) {
  // Each rejected line shows one rule: comments, a leading blank, a keyword joined to more
  // letters, no value, a host name, and values ending in a carriage return, since only space and
  // tab end a value.
  const std::string conf =
      "# nameserver 192.0.2.99\n"
      "; nameserver 192.0.2.98\n"
      "search example.org\n"
      "nameserver\t192.0.2.1   # the office\n"
      " nameserver 192.0.2.97\n"
      "nameserverx 192.0.2.96\n"
      "nameserver\n"
      "nameserver dns.example\n"
      "nameserver fe80::1%eth0\n"
      "nameserver 2001:db8::53;x\r\n"  // glibc reads the value whole, so skips this
      "nameserver 192.0.2.3\r\n"       // and this
      "nameserver 127.54.1\n"          // short form: 127.54.0.1
      "nameserver 127.054.0.1\n"       // octal: 127.44.0.1
      "nameserver 0x7f.1\n"            // hexadecimal: 127.0.0.1
      "nameserver 2001:DB8:0::53\n"
      "nameserver 192.0.2.2";
  // The zone is kept as written while the IPv6 address is lowered and shortened, so 2001:DB8:0::53
  // becomes 2001:db8::53.
  EXPECT_EQ(NameserverLines(conf), (L{"192.0.2.1", "fe80::1%eth0", "127.54.0.1", "127.44.0.1", "127.0.0.1",
                                      "2001:db8::53", "192.0.2.2"}));
}

TEST(Enumerate, KeepsThreeAndCountsWhatItLeftOut) {
  struct Case {
    std::string name;
    std::string conf;
    L to_ask, known;
    int beyond, repeated;
  };
  // In the third case the fourth line equals the first once both are canonical. It therefore
  // counts as a repeat rather than beyond the limit, and known keeps only the first spelling.
  const std::vector<Case> cases{
      {"four",
       "nameserver 192.0.2.1\nnameserver 192.0.2.2\nnameserver 192.0.2.3\nnameserver 192.0.2.4\n",
       {"192.0.2.1", "192.0.2.2", "192.0.2.3"},
       {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"},
       1,
       0},
      // glibc asks the first three lines, so a repeat among them pushes the fourth out.
      {"repeat within three",
       "nameserver 192.0.2.1\nnameserver 192.0.2.1\nnameserver 2001:db8::1\n"
       "nameserver 192.0.2.4\n",
       {"192.0.2.1", "2001:db8::1"},
       {"192.0.2.1", "2001:db8::1", "192.0.2.4"},
       1,
       1},
      {"repeat after three, written differently",
       "nameserver 2001:db8::1\nnameserver 192.0.2.2\nnameserver 192.0.2.3\nnameserver 2001:db8:0::1\n",
       {"2001:db8::1", "192.0.2.2", "192.0.2.3"},
       {"2001:db8::1", "192.0.2.2", "192.0.2.3"},
       0,
       1},
      {"none", "search example.org\n", {}, {}, 0, 0},
  };
  for (const auto& c : cases) {
    // Only resolv.conf exists here and no case lists the stub, so from never mentions the upstream
    // file.
    auto ns = Enumerate(FakeFiles({{"/etc/resolv.conf", c.conf}}));
    ASSERT_TRUE(ns) << c.name;
    EXPECT_EQ(ns->to_ask, c.to_ask) << c.name;
    EXPECT_EQ(ns->known, c.known) << c.name;
    EXPECT_EQ(ns->beyond_limit, c.beyond) << c.name;
    EXPECT_EQ(ns->repeated, c.repeated) << c.name;
    EXPECT_EQ(ns->from, "/etc/resolv.conf") << c.name;
  }
}

TEST(Enumerate, NamesTheServersBehindALocalStub) {
  const std::string stub = "nameserver 127.0.0.53\noptions edns0 trust-ad\n";
  // The upstream list names the stub again; known holds it once because additions are compared in
  // canonical form.
  const std::string upstream = "nameserver 192.0.2.1\nnameserver 127.0.0.53\nnameserver 192.0.2.2\n";

  auto ns =
      Enumerate(FakeFiles({{"/etc/resolv.conf", stub}, {"/run/systemd/resolve/resolv.conf", upstream}}));
  ASSERT_TRUE(ns);
  EXPECT_EQ(ns->to_ask, L{"127.0.0.53"});
  EXPECT_EQ(ns->known, (L{"127.0.0.53", "192.0.2.1", "192.0.2.2"}));
  EXPECT_EQ(ns->from, "/etc/resolv.conf and, behind its local stub, /run/systemd/resolve/resolv.conf");

  // Without the upstream file the call still succeeds, keeping the stub as the only known server
  // and saying why in from.
  auto alone = Enumerate(FakeFiles({{"/etc/resolv.conf", stub}}));
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->known, L{"127.0.0.53"});
  EXPECT_TRUE(alone->from.starts_with(
      "/etc/resolv.conf only, because /run/systemd/resolve/resolv.conf, the list behind its local stub, could not be read: "))
      << alone->from;
}

TEST(Enumerate, UnreadableListIsAnError) {
  // An empty fake leaves resolv.conf missing, and the not-exist identity must survive the
  // wrapping.
  auto ns = Enumerate(FakeFiles({}));
  ASSERT_FALSE(ns);
  EXPECT_TRUE(ns.error().Is(file::kErrNotExist));
  EXPECT_TRUE(
      ns.error().Text().starts_with("reading the resolvers this machine uses from /etc/resolv.conf: "));
  // A null source fails before any file is read.
  EXPECT_FALSE(Enumerate(nullptr));
}

}  // namespace
}  // namespace lv::dns
