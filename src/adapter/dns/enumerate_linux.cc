#include "adapter/dns/enumerate.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "adapter/file/reader.h"
#include "core/netaddr/netaddr.h"

namespace lv::dns {
namespace {

// Local stubs whose own servers are published elsewhere.
constexpr std::array<std::string_view, 1> kStubs{"127.0.0.53"};

// The address of a nameserver value as glibc's resolver reads it: the whole value by inet_aton
// (short, octal and hexadecimal forms included), else by inet_pton as IPv6 up to a "%" and its zone.
// Written canonically, with the zone kept; nothing for a value glibc skips.
std::optional<std::string> ResolverAddress(std::string_view value) {
  if (auto v4 = netaddr::ParseInetAton(value)) return netaddr::String(*v4);
  const auto pct = value.find('%');
  auto v6 = netaddr::ParseIP(value.substr(0, pct));
  if (!v6 || v6->v4) return std::nullopt;
  std::string out = netaddr::String(*v6);
  if (pct != std::string_view::npos && pct + 1 < value.size()) out += value.substr(pct);
  return out;
}

// Two lines name one resolver when their addresses agree, zones aside.
std::optional<std::string> Canonical(std::string_view value) {
  auto address = ResolverAddress(value);
  if (address) address->erase(std::min(address->size(), address->find('%')));
  return address;
}

// The value of a nameserver line as glibc cuts it: after the keyword and its blanks, up to the next
// blank.
std::optional<std::string_view> NameserverValue(std::string_view line) {
  constexpr std::string_view kKeyword = "nameserver";
  if (!line.starts_with(kKeyword) || line.size() == kKeyword.size()) return std::nullopt;
  if (line[kKeyword.size()] != ' ' && line[kKeyword.size()] != '\t') return std::nullopt;
  std::string_view rest = line.substr(kKeyword.size());
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
  return rest.substr(0, rest.find_first_of(" \t"));
}

// Adds each address whose canonical form is not there yet.
void AddKnown(std::vector<std::string>& known, const std::vector<std::string>& from) {
  for (const auto& a : from) {
    if (std::none_of(known.begin(), known.end(),
                     [&](const auto& k) { return Canonical(k) == Canonical(a); })) {
      known.push_back(a);
    }
  }
}

Result<std::vector<std::string>> ReadNameservers(const file::Source& source, std::string_view path) {
  auto reader = source(std::string(path));
  if (!reader) return Fail(reader.error());
  auto text = file::ReadAll(*reader);
  if (!text) return Fail(text.error());
  return NameserverLines(*text);
}

// glibc asks the first kMaxAsked lines, repeats included; asking a repeat again adds nothing.
void Trim(const std::vector<std::string>& lines, resolve::Nameservers& ns) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto key = Canonical(lines[i]);
    if (std::any_of(ns.to_ask.begin(), ns.to_ask.end(), [&](const auto& a) { return Canonical(a) == key; })) {
      ++ns.repeated;
    } else if (i < kMaxAsked) {
      ns.to_ask.push_back(lines[i]);
    } else {
      ++ns.beyond_limit;
    }
  }
}

bool AsksStub(const resolve::Nameservers& ns) {
  return std::any_of(ns.to_ask.begin(), ns.to_ask.end(),
                     [](const auto& a) { return std::ranges::find(kStubs, a) != kStubs.end(); });
}

}  // namespace

std::vector<std::string> NameserverLines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    auto value = NameserverValue(line);
    if (!value) continue;
    if (auto address = ResolverAddress(*value)) out.push_back(std::move(*address));
  }
  return out;
}

Result<resolve::Nameservers> Enumerate(const file::Source& source) {
  if (!source) return Fail(fmt::format("this build has no way to read {}", kResolvConf));
  auto lines = ReadNameservers(source, kResolvConf);
  if (!lines)
    return Fail(
        Wrapf(fmt::format("reading the resolvers this machine uses from {}", kResolvConf), lines.error()));
  resolve::Nameservers ns{.from = std::string(kResolvConf)};
  Trim(*lines, ns);
  AddKnown(ns.known, *lines);
  if (!AsksStub(ns)) return ns;

  auto upstream = ReadNameservers(source, kStubUpstream);
  if (!upstream) {
    ns.from = fmt::format("{} only, because {}, the list behind its local stub, could not be read: {}",
                          kResolvConf, kStubUpstream, upstream.error().Text());
    return ns;
  }
  AddKnown(ns.known, *upstream);
  ns.from = fmt::format("{} and, behind its local stub, {}", kResolvConf, kStubUpstream);
  return ns;
}

}  // namespace lv::dns
