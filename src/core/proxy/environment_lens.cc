// The proxy environment variables as a lens: each lower/upper pair read the way most programs
// read it (the lower-case value wins when it is not empty), with remarks where programs part ways.
#include <algorithm>

#include <fmt/format.h>

#include "core/proxy/internal.h"
#include "core/proxy/lens.h"

namespace lv::proxy {
namespace {

// clang-format off
constexpr std::string_view kNoLookup = "no way to read the environment was supplied, so nothing this process was started with could be established";
constexpr std::string_view kBothSet = "{} and {} are both set and name different proxies, and the lower case one is the one Go and .NET use";
constexpr std::string_view kCurlLowerOnly = "{} is the spelling in use and curl honours this one in lower case only, so curl sends http requests direct where Go and .NET go through the proxy";
// clang-format on

struct Pair {
  // token is the name lower-cased without "_proxy", such as "http" for HTTP_PROXY. lower and upper
  // hold the names given in each spelling and stay empty when that spelling was not given.
  std::string token;
  std::string lower, upper;
};

struct Reading {
  std::optional<std::string> lower, upper;
  std::string value;
  // True only when lower was unset or empty and upper supplied the value.
  bool won_by_upper = false;
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Groups names by token in first-seen order. A name that does not end in _proxy in any case, or is
// only that ending, is dropped. A mixed-case name like "Http_Proxy" creates its pair but is stored
// as neither spelling, so it is never looked up.
std::vector<Pair> Pairs(const std::vector<std::string_view>& names) {
  constexpr std::string_view kEnding = "_proxy";
  std::vector<Pair> pairs;
  for (auto name : names) {
    auto lower = internal::Lower(name);
    if (lower.size() <= kEnding.size() || !lower.ends_with(kEnding)) continue;
    auto token = lower.substr(0, lower.size() - kEnding.size());
    auto it = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.token == token; });
    if (it == pairs.end()) it = pairs.insert(pairs.end(), Pair{token, "", ""});
    if (name == lower) it->lower = std::string(name);
    if (name == Upper(name)) it->upper = std::string(name);
  }
  return pairs;
}

Reading ReadPair(const Pair& pair, const EnvironmentLookup& lookup) {
  Reading r;
  // Only spellings that were named are looked up; an unset variable stays nullopt, unlike one set
  // to empty.
  if (!pair.lower.empty()) r.lower = lookup(pair.lower);
  if (!pair.upper.empty()) r.upper = lookup(pair.upper);
  if (r.lower && !r.lower->empty()) {
    r.value = *r.lower;
  } else if (r.upper && !r.upper->empty()) {
    r.value = *r.upper;
    r.won_by_upper = true;
  }
  return r;
}

void Remark(const Pair& pair, const Reading& r, std::vector<std::string>& remarks) {
  // Remarks only when both spellings are non-empty and differ.
  if (r.lower && r.upper && !r.lower->empty() && !r.upper->empty() && *r.lower != *r.upper) {
    remarks.push_back(fmt::format(fmt::runtime(kBothSet), pair.lower, pair.upper));
  }
  // Added when HTTP_PROXY supplied the value because http_proxy was unset or empty.
  if (r.won_by_upper && pair.token == "http")
    remarks.push_back(fmt::format(fmt::runtime(kCurlLowerOnly), pair.upper));
}

}  // namespace

Lens EnvironmentLens(const EnvironmentLookup& lookup, const std::vector<std::string_view>& names) {
  Lens lens;
  lens.stack = std::string(kStackEnvironment);
  lens.source = std::string(StackMeaning(kStackEnvironment));
  // Without a lookup the lens stays unread and carries only the reason.
  if (!lookup) {
    lens.detail = std::string(kNoLookup);
    return lens;
  }
  lens.read = true;
  std::vector<std::string> remarks;
  for (const auto& pair : Pairs(names)) {
    auto r = ReadPair(pair, lookup);
    Remark(pair, r, remarks);
    if (pair.token == "no") {
      // bypass holds the winning value, and bypass_set records that either spelling was set at
      // all, even to empty.
      lens.bypass = r.value;
      lens.bypass_set = r.lower.has_value() || r.upper.has_value();
    } else if (auto server = ParseServer(r.value)) {
      server->protocol = pair.token == "all" ? "" : pair.token;
      lens.servers.push_back(*server);
    }
  }
  // Joins all remarks into detail, separated by "; ".
  for (std::size_t i = 0; i < remarks.size(); ++i) lens.detail += (i ? "; " : "") + remarks[i];
  return lens;
}

}  // namespace lv::proxy
