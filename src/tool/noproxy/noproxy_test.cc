// The NO_PROXY tester: the strict reading of its inputs, the readings grouped by program, the check
// and the view.
#include <gtest/gtest.h>

#include <map>

#include "core/proxy/rule.h"
#include "tool/noproxy/noproxy.h"

namespace lv::noproxy {
namespace {

// Returns the value of the first member with the given name, searching in order. A missing member
// records a non-fatal test failure and yields one shared empty Value, so chained lookups go on
// without crashing and the later checks fail on their own.
const jsontext::Value& Member(const jsontext::Value& v, std::string_view name) {
  for (const auto& m : v.members) {
    if (m.name == name) return m.value;
  }
  static const jsontext::Value kNone;
  ADD_FAILURE() << "no member " << name;
  return kNone;
}

// Reduces an Ask result to one string that can be compared: "(accepted)" on success, the refusal
// reason when toolkit::RefusalOf finds one, and otherwise the error text after "(plain error) ". A
// plain error therefore never equals an expected refusal reason.
std::string Refusal(std::string_view list, std::string_view address) {
  auto r = Ask(list, address);
  if (r) return "(accepted)";
  auto* refused = toolkit::RefusalOf(r.error());
  return refused ? refused->reason : "(plain error) " + r.error().Text();
}

// program key -> "direct", "proxied" or "mixed"
std::map<std::string, std::string> Programs(const toolkit::Outcome& o) {
  // Several readings can share one program key (14 readings and 7 programs in the tests below), so
  // the map folds them into one word per program.
  std::map<std::string, std::string> out;
  for (const auto& r : Member(o.data, "readings").items) {
    auto& word = out[Member(r, "program").text];
    bool direct = Member(r, "direct").text == "true";
    std::string now = direct ? "direct" : "proxied";
    // The first reading sets the word. A later reading that agrees keeps it, and one that differs
    // makes it mixed, which then sticks because mixed never equals direct or proxied. Example:
    // direct, proxied, direct gives direct, then mixed, then mixed.
    word = word.empty() || word == now ? now : "mixed";
  }
  return out;
}

// Each case pairs a list and an address with the exact refusal reason. Positions are 1-based and
// counted after one trailing line end is stripped: "a,b\r\n\r\n" loses only its last "\r\n",
// leaving "a,b\r\n", whose "\r" is character 4. Cases about the address pass an empty list.
TEST(NoProxyTool, RefusesWhatItCannotRead) {
  // clang-format off
  const std::pair<std::pair<std::string_view, std::string_view>, std::string_view> cases[] = {
      {{"a\nb", "x"}, "the list breaks onto a new line at character 2 - NO_PROXY is one line, its entries separated by commas"},
      {{"a,b\r\n\r\n", "x"}, "the list breaks onto a new line at character 4 - NO_PROXY is one line, its entries separated by commas"},
      {{"ab\xc3\xa9", "x"}, "the list has a character outside ASCII at character 3. Each program turns an international name into ASCII its own way, so write the name as a program sends it, the xn-- form"},
      {{"a\x7f", "x"}, "the list has a control character at character 2"},
      {{"", " \t "}, "the address is empty - give a URL such as https://example.org, or a host name"},
      {{"", "h\xc3\xa9"}, "the address has a character outside ASCII at character 2. Each program turns an international name into ASCII its own way, so write the name as a program sends it, the xn-- form"},
      {{"", "a b"}, "the address has a space or a control character at character 2"},
      {{"", "ftp://h"}, "the address has a scheme other than http:// and https://, and NO_PROXY is read for those two"},
      {{"", "http://u:p@h/"}, "the address has a user name before @. NO_PROXY is decided by the host, so give the address without it"},
      {{"", "[::1"}, "the address opens an IPv6 address with [ and does not close it with ]"},
      {{"", "[::1]x"}, "the address has something other than a port after the ] of its IPv6 address"},
      {{"", "[::1]:"}, "the address has something other than a port after the ] of its IPv6 address"},
      {{"", "[::1]]:1"}, "the address has something other than a port after the ] of its IPv6 address"},
      {{"", "[::1]:8]"}, "the address has a port that is not a number"},
      {{"", "[10.0.0.1]"}, "the address has brackets around something that is not an IPv6 address"},
      {{"", "[fe80::1%eth0]"}, "the address names an IPv6 zone after %. The programs do not agree on keeping it, so give the address without it"},
      {{"", "[::ffff:10.0.0.1]"}, "the address is an IPv4 address written as IPv6, which the programs write back in different ways - give the IPv4 address itself, 10.0.0.1"},
      {{"", "[0:0:0:0:0:0:0:1]"}, "the address has its IPv6 address in a long form. The programs shorten it before comparing it, and not all of them - write it as [::1]"},
      {{"", "h:"}, "the address ends its host with a colon and no port after it"},
      {{"", "::1"}, "the address has more than one colon. An IPv6 address is written in brackets, with its port after them"},
      {{"", "http://:80"}, "the address names no host - give one such as https://example.org"},
      {{"", "a*b"}, "the address has a character no host name has in its host - a host name is letters, digits, dots, hyphens and underscores"},
      {{"", "10.1"}, "the address has a host that ends in a number but is not an IPv4 address written as four numbers from 0 to 255. Node.js reads 10.1 as 10.0.0.1 and Go and Python read it as a name, so write the address as four numbers, 10.0.0.1"},
      {{"", "host.0x1f"}, "the address has a host that ends in a number but is not an IPv4 address written as four numbers from 0 to 255. Node.js reads 10.1 as 10.0.0.1 and Go and Python read it as a name, so write the address as four numbers, 10.0.0.1"},
      {{"", "10.0.0.256"}, "the address has a host that ends in a number but is not an IPv4 address written as four numbers from 0 to 255. Node.js reads 10.1 as 10.0.0.1 and Go and Python read it as a name, so write the address as four numbers, 10.0.0.1"},
      {{"", "h:8x"}, "the address has a port that is not a number"},
      {{"", "h:080"}, "the address writes its port with a leading zero, which some programs drop and others keep - write it without"},
      {{"", "h:0"}, "the address asks for a port outside 1 to 65535"},
      {{"", "h:65536"}, "the address asks for a port outside 1 to 65535"},
      {{"", "[::1]:99999999999999999999"}, "the address asks for a port outside 1 to 65535"},
  };
  // clang-format on
  for (const auto& [in, want] : cases) EXPECT_EQ(Refusal(in.first, in.second), want) << in.second;
  // These forms must pass: a trailing-dot name, an upper-case scheme with an underscore in the
  // host, the highest port, a bracketed IPv6 address with port 1, and upper-case hex digits, which
  // pass because the canonical comparison ignores case.
  for (auto ok : {"10.0.0.1", "host1", "h.example.", "HTTPS://H_1.example:65535", "[::1]:1", "[FE80::1]"}) {
    EXPECT_EQ(Refusal("", ok), "(accepted)") << ok;
  }
}

TEST(NoProxyTool, EmptyListSendsAnOrdinaryHostThroughTheProxy) {
  // A list of only "\n" is read as empty, since one trailing line end is stripped. The address has
  // no scheme, so it is read as https and a note says so.
  auto o = Ask("\n", "example.org").value();
  EXPECT_EQ(o.notes,
            std::vector<std::string>{"The address names no scheme, so it is read as an https:// address."});
  ASSERT_EQ(o.checks.size(), 1u);
  EXPECT_EQ(o.checks[0].status, status::kPass);
  EXPECT_EQ(o.checks[0].summary, "Every program that reads NO_PROXY goes to example.org through the proxy.");
  const auto& readings = Member(o.data, "readings").items;
  // There is one reading per rule, and the count is also pinned to 14, so adding or removing a
  // rule fails here until this test changes.
  ASSERT_EQ(readings.size(), proxy::NoProxyRules().size());
  ASSERT_EQ(readings.size(), 14u);
  for (const auto& r : readings) EXPECT_EQ(Member(r, "basis").text, "no_entry");
  const auto& address = Member(o.data, "address");
  EXPECT_EQ(Member(address, "scheme").text, "https");
  EXPECT_EQ(Member(address, "port").kind, jsontext::Kind::kNull);
  ASSERT_EQ(o.view.size(), 4u);  // Address, Through the proxy, and the two texts
  // With no port written, the data's port is null, while the view's third address field shows the
  // scheme's default, 443.
  EXPECT_EQ(o.view[0].fields[2].value, "443");
  EXPECT_EQ(o.view[0].fields[2].note, "the https default - the address names none");
  EXPECT_EQ(o.view[1].title, "Through the proxy");
  EXPECT_EQ(o.view[1].fields[0].label, "curl and git");
  EXPECT_EQ(o.view[1].fields[0].value, "no entry applies");
  EXPECT_EQ(o.view[1].fields[0].note, "8.23.0");
  EXPECT_EQ(o.view[2].title, "When this applies");
  EXPECT_EQ(o.view[3].title, "Java");
}

TEST(NoProxyTool, EmptyListLeavesOnlyGoDirectForLocalHosts) {
  // Loopback names and addresses under an empty list: only the go reading is direct, with basis
  // local, so the programs disagree and the check warns. The wording of the view field depends on
  // whether the host is the name localhost or an address.
  for (auto host : {"localhost", "127.0.0.1", "[::1]"}) {
    auto o = Ask("", host).value();
    for (const auto& r : Member(o.data, "readings").items) {
      bool go = Member(r, "program").text == "go";
      EXPECT_EQ(Member(r, "basis").text, go ? "local" : "no_entry") << host;
      EXPECT_EQ(Member(r, "direct").text, go ? "true" : "false") << host;
    }
    EXPECT_EQ(o.checks[0].status, status::kWarn) << host;
    const auto& direct = o.view[1];
    EXPECT_EQ(direct.title, "Directly, without the proxy");
    EXPECT_EQ(direct.fields[0].value, std::string_view(host) == "localhost"
                                          ? "localhost is never proxied"
                                          : "a loopback address is never proxied");
  }
}

TEST(NoProxyTool, ReadsTheListAndAddressForms) {
  // The "NO_PROXY=" prefix is taken off with a note, the tab inside the list is accepted, and the
  // path and query are set aside with a note. No scheme note appears because the address names
  // http.
  auto o = Ask("NO_PROXY=.example.org,\t10.0.0.0/8", "http://[::1]:8080/p?q=1").value();
  EXPECT_EQ(
      o.notes,
      (std::vector<std::string>{
          "Took off \"NO_PROXY=\" in front of the list.",
          "Only the scheme, host and port of the address are read - NO_PROXY is decided by them alone - so what came after them was set aside."}));
  const auto& address = Member(o.data, "address");
  EXPECT_EQ(Member(address, "scheme").text, "http");
  // The data keeps the host without its brackets, while the summary writes it back as [::1].
  EXPECT_EQ(Member(address, "host").text, "::1");
  EXPECT_EQ(Member(address, "port").text, "8080");
  EXPECT_NE(o.checks[0].summary.find("[::1]"), std::string::npos) << o.checks[0].summary;

  // A single "/" after the host is no path worth a note; a URL with a scheme needs no scheme note.
  EXPECT_TRUE(Ask("", "https://h/").value().notes.empty());
  // The scheme is matched without regard to case, and the written port, 81, is shown instead of a
  // default.
  EXPECT_EQ(Ask("", "HtTp://h:81").value().view[0].fields[2].value, "81");
  // With no port written, http falls back to 80.
  EXPECT_EQ(Ask("", "http://h").value().view[0].fields[2].value, "80");

  // Every program takes a suffix entry and a CIDR entry the same way.
  const std::pair<std::pair<std::string_view, std::string_view>, std::string_view> agreed[] = {
      {{"example.org, .example.net", "https://a.example.net"},
       "Every program that reads NO_PROXY goes to a.example.net directly, without the proxy."},
      {{"example.org", "h:443"}, "Every program that reads NO_PROXY goes to h through the proxy."},
  };
  // Every reading agrees on these cases, so the check passes.
  for (const auto& [in, want] : agreed) {
    auto got = Ask(in.first, in.second).value();
    EXPECT_EQ(got.checks[0].status, status::kPass) << in.first;
    EXPECT_EQ(got.checks[0].summary, want) << in.first;
  }
  // .NET gives "*" no meaning; a "*." entry reaches the apex only in later Node.js fetch releases.
  const std::pair<std::pair<std::string_view, std::string_view>, std::string_view> disputed[] = {
      {{"*", "h"}, "The programs disagree about h: 6 of the 7 go to it directly and 1 through the proxy."},
      {{"*.example.org", "example.org"},
       "The programs disagree about example.org: 6 of the 7 go to it through the proxy and for 1 it depends on the release."},
      {{".example.org", "example.org"},
       "The programs disagree about example.org: 5 of the 7 go to it directly, 1 through the proxy and for 1 it depends on the release."},
      {{"", "127.0.0.1"},
       "The programs disagree about 127.0.0.1: 1 of the 7 goes to it directly and 6 through the proxy."},
  };
  // The counts in these summaries are of the 7 programs, not of the readings. A program whose
  // readings differ counts as depending on the release, and the check warns.
  for (const auto& [in, want] : disputed) {
    auto got = Ask(in.first, in.second).value();
    EXPECT_EQ(got.checks[0].status, status::kWarn) << in.first;
    EXPECT_EQ(got.checks[0].summary, want) << in.first;
  }
  // Under "*.example.org" the node_fetch readings disagree about the apex, so Programs folds them
  // to mixed.
  EXPECT_EQ(Programs(Ask("*.example.org", "example.org").value())["node_fetch"], "mixed");
  // A list that is only "*" matches as a whole value, not as an entry, and the view says so in
  // words.
  auto whole = Ask("*", "h").value();
  EXPECT_EQ(Member(Member(whole.data, "readings").items[0], "basis").text, "whole_value");
  EXPECT_EQ(whole.view[1].fields[0].value, "the whole list is *");
  // The matching entry is reported trimmed, ".example.org" without the space after the comma, in
  // both the view and the data.
  auto entry = Ask("a, .example.org", "x.example.org").value();
  EXPECT_EQ(entry.view[1].fields[0].value, "entry \".example.org\"");
  EXPECT_EQ(Member(Member(entry.data, "readings").items[0], "entry").text, ".example.org");
}

TEST(NoProxyTool, ReadingsKeepTheirOrderAndTexts) {
  // Readings follow the order of NoProxyRules, each with the same seven members in a fixed order.
  // Entry is null when no entry matched, and condition is null exactly when the rule has none.
  auto o = Ask("", "h").value();
  const auto& readings = Member(o.data, "readings").items;
  const auto& rules = proxy::NoProxyRules();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const auto& r = readings[i];
    std::vector<std::string> names;
    for (const auto& m : r.members) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"program", "name", "versions", "condition", "direct", "entry",
                                               "basis"}));
    EXPECT_EQ(Member(r, "program").text, rules[i].ProgramKey());
    EXPECT_EQ(Member(r, "name").text, rules[i].Program());
    EXPECT_EQ(Member(r, "entry").kind, jsontext::Kind::kNull);
    EXPECT_EQ(Member(r, "condition").kind,
              rules[i].Condition().empty() ? jsontext::Kind::kNull : jsontext::Kind::kString);
  }
  // The fourteen readings fold into seven distinct program keys.
  EXPECT_EQ(Programs(o).size(), 7u);
}

}  // namespace
}  // namespace lv::noproxy
