/*
 * Table test for NameProblem, with one case per rule listed in the order NameProblem tries them.
 * The well-spelled names, which include wildcard, xn-- and upper-case XN-- labels, must yield
 * nothing.
 */
#include "tool/csr/csr.h"

#include <gtest/gtest.h>

#include "tool/csr/checks.h"

namespace lv::csr {
namespace {

TEST(NameProblem, EachRuleInItsOrder) {
  const std::pair<std::string, std::optional<std::string_view>> cases[] = {
      {"www.example.com", std::nullopt},
      {"*.example.com", std::nullopt},
      {"xn--bcher-kva.example", std::nullopt},
      {"XN--bcher-kva.example", std::nullopt},
      {"192.0.2.1",
       "an address written as a host name - a client matches an address only against an address entry"},
      {"example.com.", "a dot at the end"},
      {"*.*.example.com", "a wildcard that is not the whole first label"},
      {"a*.example.com", "a wildcard that is not the whole first label"},
      {"intranet", "a single label, a name inside a network that a public authority cannot check"},
      {"a..b", "an empty label"},
      {std::string(64, 'a') + ".com", "a label longer than 63 characters"},
      {"foo_bar.example", "an underscore"},
      {"caf\xc3\xa9.example", "a character other than a letter, a digit or a hyphen"},
      {"-a.example", "a hyphen at the start or the end of a label"},
      {"ab--cd.example", "two hyphens in the third and fourth places, which only an xn-- label may have"},
  };
  for (const auto& [name, want] : cases) {
    auto got = NameProblem(name);
    // The result is turned into an optional string_view so it can be compared with the table's
    // expected value.
    EXPECT_EQ(got ? std::optional<std::string_view>(*got) : std::nullopt, want) << name;
  }
  // 254 letters with no dot hit the length rule before the single-label rule.
  EXPECT_EQ(NameProblem(std::string(254, 'a')), "longer than 253 characters");
}

}  // namespace
}  // namespace lv::csr
