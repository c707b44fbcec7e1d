// Reading the places and collecting the scripts they name; comparing what the places say.
#include <algorithm>
#include <array>

#include "core/proxy/internal.h"
#include "core/proxy/layer.h"
#include "core/url/authority.h"

namespace lv::proxy {
namespace {

// clang-format off
constexpr std::string_view kNoLensesPort = "no way to read this machine's proxy configuration was supplied, so no place was asked";
constexpr std::string_view kNoPlace = "the reading of this machine's proxy configuration came back naming no place at all, and this program always asks at least about its own environment";

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDivergences{{
    {kAgree, "every stack that could be read names the same proxies"},
    {kAgreeDirect, "every stack that could be read names no proxy at all"},
    {kOneSided, "one stack names a proxy and another names none, so two programs on this machine will do different things"},
    {kConflicting, "two stacks name proxies and they are not the same"},
    {kUnreadable, "fewer than two stacks could be read, so nothing was compared"},
}};
// clang-format on

void AddScript(std::vector<Script>& scripts, std::string_view address, std::string_view source) {
  auto [url, carried] = WithoutCredentials(address);
  auto it = std::find_if(scripts.begin(), scripts.end(), [&](const Script& s) { return s.url == url; });
  if (it == scripts.end()) it = scripts.insert(scripts.end(), Script{url, {}, false, {}});
  it->named_by.emplace_back(source);
  it->carried = it->carried || carried;
}

std::string Fingerprint(const Lens& lens) {
  std::vector<std::string> parts;
  for (const auto& s : lens.servers)
    parts.push_back(s.protocol + "=" + s.scheme + "://" + internal::Lower(s.address));
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const auto& p : parts) out += p + ";";
  return out;
}

}  // namespace

std::string_view DivergenceMeaning(std::string_view divergence) {
  for (const auto& [name, meaning] : kDivergences) {
    if (name == divergence) return meaning;
  }
  return {};
}

std::pair<std::string, bool> WithoutCredentials(std::string_view address) {
  auto sep = address.find("://");
  if (sep == std::string_view::npos) return {std::string(address), false};
  auto start = sep + 3;
  auto end = address.find_first_of("/?#", start);
  auto authority = address.substr(start, end == std::string_view::npos ? end : end - start);
  const auto userinfo = url::SplitAuthority(authority).userinfo;
  if (!userinfo) return {std::string(address), false};
  std::string out(address.substr(0, start));
  out += address.substr(start + userinfo->size() + 1);
  return {out, !userinfo->empty()};
}

Reading Read(const Context& ctx, const Input& in) {
  Reading r;
  if (!in.lenses) {
    r.failure = std::string(kNoLensesPort);
    return r;
  }
  r.lenses = in.lenses(ctx);
  if (r.lenses.empty()) {
    r.failure = std::string(kNoPlace);
    return r;
  }
  r.read = true;
  if (!in.script_url.empty()) AddScript(r.scripts, in.script_url, "command_line");
  for (const auto& lens : r.lenses) {
    if (lens.read && !lens.pacurl.empty()) AddScript(r.scripts, lens.pacurl, lens.stack);
  }
  for (const auto& s : r.scripts) r.script_urls.push_back(s.url);
  return r;
}

Comparison Compare(const std::vector<Lens>& lenses) {
  std::vector<const Lens*> read;
  for (const auto& l : lenses) {
    if (l.read) read.push_back(&l);
  }
  if (read.size() < 2) return {std::string(kUnreadable), false};
  std::vector<std::string> prints;
  std::size_t naming = 0;
  for (const auto* l : read) {
    if (!l->NamesAProxy()) continue;
    ++naming;
    prints.push_back(Fingerprint(*l));
  }
  if (naming == 0) return {std::string(kAgreeDirect), true};
  if (naming < read.size()) return {std::string(kOneSided), true};
  bool same =
      std::all_of(prints.begin(), prints.end(), [&](const std::string& p) { return p == prints.front(); });
  return {std::string(same ? kAgree : kConflicting), true};
}

}  // namespace lv::proxy
