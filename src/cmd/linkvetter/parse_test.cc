/*
 * Tests Parse against the real switch table and this build's formats. A table of refused command
 * lines is checked for exact codes and messages, and accepted lines for the Options they produce.
 * Injected ParseDeps cover an unbuilt format and the PAC address rule. A seeded random run feeds
 * junk argument vectors to check that refusals stay well formed.
 */
#include "cmd/linkvetter/parse.h"

#include <gtest/gtest.h>

#include <random>

namespace lv::cmd {
namespace {

// One refused command line: its arguments, the expected code as an int (2 where parse.cc returns
// kUsage, 3 for kConfig), and the whole message.
struct FaultCase {
  std::vector<std::string> args;
  int code;
  std::string message;
};

TEST(Parse, Faults) {
  // Messages are compared whole, so any wording change in parse.cc needs the matching case changed
  // here. 86400 and 0.001 in the texts come from the table's kMaxSeconds and kMinSeconds. "--nope
  // --help" shows unknown switches are refused before meta switches. "---json" shows the syntax
  // error comes from FlagSet::Parse, after Split strips the dashes. "--pac-sandbox" beside a URL
  // is an ordinary unknown switch.
  const FaultCase cases[] = {
      {{"--timeout", "1,5", "https://x"},
       2,
       R"(--timeout was given "1,5". linkvetter reads a dot as the decimal point, so write --timeout 1.5)"},
      {{"--timeout=abc", "https://x"}, 2, R"(--timeout was given "abc", which is not a number of seconds)"},
      {{"--timeout", "NaN", "https://x"},
       3,
       "--timeout is not a number of seconds. Give a value between 0 and 86400, where 0 means no limit"},
      {{"--probe-timeout", "-1", "https://x"},
       3,
       "--probe-timeout is negative. Give a value between 0 and 86400, where 0 means no limit"},
      {{"--timeout", "0.0005", "https://x"},
       3,
       "--timeout is shorter than a millisecond, which is too short to be honoured - it would round down to no limit at all. Give 0 if that is what you want, or at least 0.001"},
      {{"--timeout", "86401", "https://x"},
       3,
       "--timeout is longer than a day. Give a value between 0 and 86400, where 0 means no limit"},
      {{"--json", "--format", "md", "https://x"},
       3,
       "--json and --format md ask for two different formats. Use one of them, or --format json"},
      {{"--format", "xml", "https://x"}, 2, R"(unknown format "xml". Accepted: terminal, json, md, html)"},
      {{"-h", "--version"},
       3,
       "--help and --version each print something different and only one of them can be answered. Use one"},
      {{"--help", "--version", "--license"},
       3,
       "--help and --version and --license each print something different and only one of them can be answered. Use one"},
      {{"--from", "r.json", "--timeout", "5"},
       3,
       "--timeout shapes a run, and --from runs nothing - it writes a report saved earlier. Leave --timeout out"},
      {{"--from="},
       3,
       "--from was given no file. Name a report saved with --json, or give a single dash to read one from standard input"},
      {{"--from", "r.json", "https://x"},
       3,
       R"(--from writes a report saved earlier, and "https://x" asks for a new run. Use one of them)"},
      {{"--from", "r.json", "--redact"},
       3,
       "--redact masks a report while a run makes it, and the one --from names was made already. For a masked copy, run linkvetter against the URL again with --redact"},
      {{"---json", "https://x"},
       2,
       R"(bad switch syntax in "---json": a switch is one or two dashes and a name. Run linkvetter --help to see )"
       "what is accepted"},
      {{"--nope", "--help"},
       2,
       R"("--nope" is not a switch linkvetter knows. Run linkvetter --help to see what is accepted)"},
      {{"--pac-sandbox", "https://x"},
       2,
       R"("--pac-sandbox" is not a switch linkvetter knows. Run linkvetter --help to see what is accepted)"},
      {{"https://x", "tool"},
       2,
       R"(unexpected extra argument "tool". linkvetter takes one URL and its options, for example: linkvetter )"
       "https://example.org --json"},
      {{},
       2,
       "no URL was given. linkvetter needs to know what to diagnose, for example: linkvetter https://example.org"},
      {{"--in", "c1", "https://x"},
       3,
       "--in cannot be satisfied: container diagnosis is not built yet. Run linkvetter against a URL from this machine instead"},
      {{"--in", "c1", "--image", "i", "https://x"},
       3,
       "--in and --image both name somewhere to run. Use one of them"},
      {{"--compare", "host,container", "https://x"},
       3,
       "--compare has nothing to compare the host against. Add --in or --image"},
      {{"--quiet", "--verbose", "https://x"},
       3,
       "--quiet and --verbose ask for opposite amounts of logging. Use one of them"},
      {{"--out=", "https://x"},
       3,
       "--out was given no path. Use a file name, or a single dash for standard output"},
      {{"--pac-url=", "https://x"},
       3,
       "--pac-url was given no address. Leave it out to read only what this machine names"},
      {{"--out"},
       2,
       "the switch --out needs a value after it. Run linkvetter --help to see what is accepted"},
      {{"--json=maybe", "https://x"},
       2,
       R"(invalid value "maybe" for the switch --json: it takes true or false. Run linkvetter --help to see what )"
       "is accepted"},
  };
  // Each case uses the default ParseDeps: this build's formats and no pac_target.
  for (const auto& c : cases) {
    auto got = Parse(c.args);
    // The cases have no names, so a failure is identified by argument count and first argument.
    ASSERT_FALSE(got) << c.args.size() << " " << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(got.error().code.Int(), c.code) << got.error().message;
    EXPECT_EQ(got.error().message, c.message);
  }
}

TEST(Parse, Accepted) {
  // probe_timeout is 10 here because that is the table's default when the switch is absent.
  auto o = Parse({"--json", "https://x", "--timeout", "0"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->format, "json");
  EXPECT_EQ(o->timeout, 0);  // zero is accepted: no limit
  EXPECT_EQ(o->probe_timeout, 10);
  EXPECT_EQ(o->target, "https://x");

  // An explicit --format json beside --json is no conflict, and format_set records the explicit
  // switch.
  o = Parse({"--timeout=86400", "--json", "--format", "json", "https://x"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->format, "json");
  EXPECT_TRUE(o->format_set);

  o = Parse({"--", "-weird"});  // after "--" a dash does not make a switch
  ASSERT_TRUE(o);
  EXPECT_EQ(o->target, "-weird");

  // --json and --no-color are both in the set allowed beside --from.
  o = Parse({"--from", "r.json", "--json", "--no-color"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->from, "r.json");
  EXPECT_EQ(o->format, "json");

  o = Parse({"-h"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->show_help);
  EXPECT_TRUE(o->given.contains("h"));

  o = Parse({"--help", "--in", "c1", "--quiet", "--verbose"});  // checks wait when a meta switch is asked
  ASSERT_TRUE(o);
}

// Replaces the formats so md is known but unbuilt, then checks that the refusal quotes its reason
// and joins only the built names with " and ".
TEST(Parse, FormatNotBuiltIsRefusedWithItsReason) {
  ParseDeps deps;
  deps.formats = {
      {"terminal", true, ""}, {"json", true, ""}, {"md", false, "no Markdown yet"}, {"html", false, "x"}};
  auto got = Parse({"--format", "md", "https://x"}, deps);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().code.Int(), 3);
  EXPECT_EQ(got.error().message,
            "--format md cannot be satisfied: no Markdown yet. Built today: terminal and json");
}

// The injected pac_target decides which addresses can be fetched, and its error text follows the
// colon in the fault.
TEST(Parse, PacAddressCheckedByTheFetcherRule) {
  ParseDeps deps;
  deps.pac_target = [](std::string_view a) -> Result<std::string> {
    if (a.starts_with("file:")) return Fail("not over http");
    return std::string("pac:80");
  };
  EXPECT_TRUE(Parse({"--pac-url", "http://pac/", "https://x"}, deps));
  auto got = Parse({"--pac-url", "file:///p", "https://x"}, deps);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message,
            "--pac-url was given an address linkvetter cannot fetch a script from: not over http");
}

// Random argument vectors never crash the parser, and every refusal carries a registered code.
TEST(Parse, RandomArgumentVectorsNeverCrash) {
  // Pieces chosen for edges: lone dashes, empty values, a comma decimal, NaN, an overflowing
  // exponent, invalid UTF-8 and an empty string.
  const std::vector<std::string> pieces{"--json",
                                        "--format",
                                        "md",
                                        "-h",
                                        "--help",
                                        "--from",
                                        "--from=",
                                        "--",
                                        "-",
                                        "--timeout",
                                        "1,5",
                                        "NaN",
                                        "--out=",
                                        "https://x",
                                        "tool",
                                        "---x",
                                        "--in",
                                        "=",
                                        "--probe-timeout=1e999",
                                        "\xff\xfe",
                                        ""};
  // The fixed seed makes the 3000 rounds the same on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> args;
    int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      // About one word in four is zero to seven random bytes, any byte value included.
      if (rng() % 4 == 0) {
        std::string junk;
        for (int k = static_cast<int>(rng() % 8); k > 0; --k) junk += static_cast<char>(rng() % 256);
        args.push_back(junk);
      } else {
        args.push_back(pieces[rng() % pieces.size()]);
      }
    }
    auto got = Parse(args);
    // Only refusals are inspected: each must carry a registered code and a non-empty message, and
    // an exception fails the test.
    if (!got) {
      EXPECT_TRUE(got.error().code.Valid());
      EXPECT_FALSE(got.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace lv::cmd
