/*
 * Checks FlagSet against three registered switches: the forms it accepts and what they leave in
 * the targets and the unread rest, the exact text of each refusal, the order Seen reports, and
 * ParseFloat's strict reading.
 */
#include "base/flags.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lv {
namespace {

struct Opts {
  bool json = false;
  std::string out;
  double timeout = 0;
};

// The returned FlagSet holds pointers into o, so o must outlive it; each test declares o before
// the set in the same scope.
FlagSet Make(Opts& o) {
  FlagSet fs;
  fs.Bool("json", &o.json, false);
  fs.String("out", &o.out, "-");
  fs.Double("timeout", &o.timeout, 60);
  return fs;
}

TEST(FlagSet, AcceptedForms) {
  struct Case {
    std::vector<std::string> args;
    bool json;
    std::string out;
    double timeout;
    // rest is what Parse returns unread: everything from the first positional argument, or
    // everything after "--".
    std::vector<std::string> rest;
  } cases[] = {
      {{}, false, "-", 60, {}},
      {{"-json", "--out", "r.json"}, true, "r.json", 60, {}},
      {{"--json=false", "-timeout=2.5"}, false, "-", 2.5, {}},
      {{"--out=", "--timeout", "0x10"}, false, "", 16, {}},
      {{"--json", "--", "-x"}, true, "-", 60, {"-x"}},
      {{"--json", "url", "--out", "x"}, true, "-", 60, {"url", "--out", "x"}},
      {{"--json", "true"}, true, "-", 60, {"true"}},  // a bool never takes the next argument
  };
  for (const auto& c : cases) {
    Opts o;
    auto fs = Make(o);
    auto rest = fs.Parse(c.args);
    ASSERT_TRUE(rest) << rest.error().Text();
    EXPECT_EQ(o.json, c.json);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.timeout, c.timeout);
    EXPECT_EQ(*rest, c.rest);
  }
}

TEST(FlagSet, ProblemsNameTheSwitch) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"---json"}, R"(bad switch syntax in "---json": a switch is one or two dashes and a name)"},
      {{"--nope"}, "the switch --nope is not one this program knows"},
      {{"--out"}, "the switch --out needs a value after it"},
      {{"--timeout", "soon"}, R"(invalid value "soon" for the switch --timeout: it takes a number)"},
      {{"-json=maybe"}, R"(invalid value "maybe" for the switch -json: it takes true or false)"},
  };
  for (const auto& c : cases) {
    Opts o;
    auto fs = Make(o);
    auto rest = fs.Parse(c.args);
    ASSERT_FALSE(rest);
    EXPECT_EQ(rest.error().Text(), c.want);
  }
}

TEST(FlagSet, SeenKeepsOrderOnce) {
  Opts o;
  auto fs = Make(o);
  // out is set twice with json in between, so Seen ends json, out, while out keeps the later
  // value.
  ASSERT_TRUE(fs.Parse({"--out", "a", "--json", "--out", "b"}));
  EXPECT_EQ(fs.Seen(), (std::vector<std::string>{"json", "out"}));
  EXPECT_EQ(o.out, "b");
}

TEST(ParseFloat, StrictReader) {
  EXPECT_EQ(ParseFloat("1.5"), 1.5);
  EXPECT_EQ(ParseFloat("-2"), -2);
  EXPECT_EQ(ParseFloat(".5"), 0.5);
  EXPECT_EQ(ParseFloat("1e3"), 1000);
  EXPECT_TRUE(std::isnan(*ParseFloat("NaN")));
  EXPECT_TRUE(std::isinf(*ParseFloat("Inf")));
  EXPECT_EQ(ParseFloat("1e-400"), 0.0);  // underflow reads as zero
  // Each bad text fails a different check: empty, whitespace at either end, trailing text, the "("
  // of nan(1), overflow, and a doubled sign that strtod cannot read.
  for (const char* bad : {"", " 1", "1 ", "1,5", "abc", "nan(1)", "1e400", "--1"}) {
    EXPECT_FALSE(ParseFloat(bad)) << bad;
  }
}

}  // namespace
}  // namespace lv
