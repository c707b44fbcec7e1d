/*
 * Finds the reading for a named rule in a fixed table and runs it on an exception list and a
 * target. Before any reading runs, it rejects an unknown rule and a target whose normalised host
 * is empty. For ASCII-only readings it also rejects a list, host or port with non-printable or
 * non-ASCII bytes. The reading then gets the list unchanged and the target prepared as its table
 * row asks: as given, case-folded or normalised. Bypasses calls Decide and keeps only the direct
 * flag, passing any error through.
 */
#include "core/proxy/decide.h"

#include <array>

#include <fmt/format.h>

#include "base/text.h"
#include "core/proxy/internal.h"

namespace lv::proxy {
namespace {

using namespace internal;

// How the target is prepared before the reader sees it; the list is never altered.
enum class Prepare { kAsGiven, kCaseFolded, kNormalised };

struct Reader {
  std::string_view rule;
  Prepare prepare;
  bool ascii_only;
  Reading read;
};

// Each row's rule string must equal what Rule::String returns for that rule, or Decide reports
// kErrUnknownRule.
constexpr std::array<Reader, 18> kReaders{{
    {"no_proxy_curl", Prepare::kNormalised, false, Curl},
    {"no_proxy_dotnet", Prepare::kCaseFolded, false, DotNet},
    {"no_proxy_dotnet_11", Prepare::kCaseFolded, false, DotNet11},
    {"no_proxy_go", Prepare::kAsGiven, true, Go},
    {"no_proxy_python", Prepare::kAsGiven, true, Python},
    {"no_proxy_requests", Prepare::kAsGiven, true, Requests},
    {"no_proxy_requests_2_34", Prepare::kAsGiven, true, Requests234},
    {"no_proxy_node_http", Prepare::kAsGiven, true, NodeHttp},
    {"no_proxy_node_http_24_16", Prepare::kAsGiven, true, NodeHttp2416},
    {"no_proxy_node_fetch", Prepare::kAsGiven, true, NodeFetch},
    {"no_proxy_node_fetch_24_14_1", Prepare::kAsGiven, true, NodeFetch24141},
    {"no_proxy_node_fetch_26_8", Prepare::kAsGiven, true, NodeFetch268},
    {"no_proxy_node_fetch_26_8_2", Prepare::kAsGiven, true, NodeFetch2682},
    {"no_proxy_node_fetch_26_11", Prepare::kAsGiven, true, NodeFetch2611},
    {"wininet", Prepare::kNormalised, false, WinINet},
    {"winhttp", Prepare::kNormalised, false, WinHTTP},
    {"non_proxy_hosts", Prepare::kAsGiven, false, NonProxyHosts},
    {"exceptions_list", Prepare::kNormalised, false, ExceptionsList},
}};

bool PrintableASCII(std::string_view s) {
  for (unsigned char c : s) {
    // Tab is the one control character let through. Every byte of a multi-byte UTF-8 character is
    // above 0x7e, so non-ASCII text fails.
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

}  // namespace

lv::Result<Decision> Decide(const Rule& rule, std::string_view list, const Target& target) {
  const Reader* reader = nullptr;
  for (const auto& r : kReaders) {
    // With no break, a name listed twice would resolve to its last row.
    if (r.rule == rule.String()) reader = &r;
  }
  if (!reader) {
    return Fail(Error::Of(kErrUnknownRule)
                    .Wrap(fmt::format("{}: {}", kErrUnknownRule.text, text::Quote(rule.String()))));
  }
  // The host is checked after normalising, so a host of "[]" counts as empty, as the tests expect.
  if (Normalised(target).host.empty()) return Fail(Error::Of(kErrNoTarget));
  // The check uses the raw target, before any preparation is applied.
  if (reader->ascii_only &&
      !(PrintableASCII(list) && PrintableASCII(target.host) && PrintableASCII(target.port))) {
    return Fail(Error::Of(kErrNotAscii));
  }
  switch (reader->prepare) {
    case Prepare::kAsGiven:
      return reader->read(list, target);
    case Prepare::kCaseFolded:
      return reader->read(list, CaseFolded(target));
    case Prepare::kNormalised:
      return reader->read(list, Normalised(target));
  }
  // Reached only if prepare holds a value outside the enum; the target then goes through the
  // proxy.
  return Decision{};
}

lv::Result<bool> Bypasses(const Rule& rule, std::string_view list, const Target& target) {
  auto d = Decide(rule, list, target);
  if (!d) return Fail(d.error());
  return d->direct;
}

}  // namespace lv::proxy
