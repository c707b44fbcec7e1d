// curl and git: blank- or comma-separated names matched on label boundaries, addresses by prefix.
#include "core/proxy/internal.h"

namespace lv::proxy::internal {
namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

// Entries up to the first place where something other than a comma follows an entry: curl stops
// reading the list there.
std::vector<std::string_view> CurlEntries(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (p < list.size()) {
    while (p < list.size() && Blank(list[p])) ++p;
    std::size_t start = p;
    while (p < list.size() && !Blank(list[p]) && list[p] != ',') ++p;
    // Empty runs add nothing, so the result never holds an empty entry.
    if (p > start) out.push_back(list.substr(start, p - start));
    while (p < list.size() && Blank(list[p])) ++p;
    // After an entry and any blanks, anything but a comma ends the list. So "foo.test example.com"
    // yields only foo.test, while "foo.test,,, example.com" yields both, since a run of commas is
    // skipped.
    if (p < list.size() && list[p] != ',') break;
    while (p < list.size() && list[p] == ',') ++p;
  }
  return out;
}

bool AddressEntryMatches(std::string_view entry, const netaddr::IP& host) {
  std::string_view addr = entry;
  int bits = 0;
  if (auto slash = entry.find('/'); slash != std::string_view::npos) {
    auto digits = entry.substr(slash + 1);
    // At most three digits keeps stoi within int range; larger counts are then rejected by the 128
    // and 32 caps.
    if (!AllDigits(digits) || digits.size() > 3) return false;
    bits = std::stoi(std::string(digits));
    if (bits > 128) return false;
    addr = entry.substr(0, slash);
  }
  auto ip = netaddr::ParseIP(addr);
  // A name entry, or an address of the other family, never matches an IP host.
  if (!ip || ip->v4 != host.v4) return false;
  if (host.v4) {
    if (bits > 32) return false;
    return PrefixMatch(*ip, host, bits == 0 ? 32 : bits);
  }
  return PrefixMatch(*ip, host, bits == 0 ? 128 : bits);
}

bool NameEntryMatches(std::string_view entry, std::string_view host) {
  entry = DropTrailingDot(entry);
  if (StartsWith(entry, ".")) entry.remove_prefix(1);
  if (entry.empty()) return false;
  auto name = Lower(entry);
  return host == name || EndsWith(host, "." + name);
}

}  // namespace

Decision Curl(std::string_view list, const Target& t) {
  // Only a list that is exactly "*" bypasses everything; a "*" among other entries is read like
  // any other name.
  if (list == "*") return Direct("*", kBasisWholeValue);
  auto host_ip = netaddr::ParseIP(t.host);
  for (auto entry : CurlEntries(list)) {
    // A host that parses as an IP is tried only against address entries, any other host only
    // against name entries, and the first match in list order decides.
    bool match = host_ip ? AddressEntryMatches(entry, *host_ip) : NameEntryMatches(entry, t.host);
    if (match) return Direct(entry);
  }
  return Decision{};
}

}  // namespace lv::proxy::internal
