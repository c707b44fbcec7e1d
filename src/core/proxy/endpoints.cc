// The proxies this URL would go through: the server each place applies to it (unless its
// exception list sends the URL past under every reading) and each settled script's choice.
#include "core/netaddr/netaddr.h"
#include "core/proxy/internal.h"
#include "core/proxy/layer_internal.h"
#include "core/url/authority.h"

namespace lv::proxy::layer_internal {
namespace {

// clang-format off
constexpr std::string_view kSocksEntry = "this entry names a SOCKS proxy, and linkvetter asks this question over HTTP, which a SOCKS proxy does not answer";
constexpr std::string_view kTLSEntry = "this entry names a proxy reached over TLS, and linkvetter asks this question in plain HTTP, which such a proxy does not answer";
constexpr std::string_view kSocksScript = "this script chose a SOCKS proxy, and linkvetter asks this question over HTTP, which a SOCKS proxy does not answer";
constexpr std::string_view kTLSScript = "this script chose a proxy reached over TLS, and linkvetter asks this question in plain HTTP, which such a proxy does not answer";
constexpr std::string_view kNoPort = "this entry names no port and no scheme that implies one, and runtimes do not agree on what a bare proxy name means - so linkvetter did not guess a port for it";
constexpr std::string_view kNoAuthority = "linkvetter could not work out which host and port to ask this proxy about, which is a gap here rather than anything about this machine";
// clang-format on

std::string DefaultPort(std::string_view scheme) {
  // Only http and https have defaults here; any other scheme gives empty, which callers treat as
  // no known port.
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  return {};
}

// The address with the scheme's default port when it writes none; nullopt when neither says one.
// A user-info part stays in front as written: only the host and port after it are judged.
std::optional<std::string> Dialable(std::string_view raw, std::string_view scheme) {
  const url::AuthorityParts parts = url::SplitAuthority(raw);
  const url::HostPort hp = url::SplitHostPort(parts.hostport);
  // The port text is checked from its second character on; when that is all digits the raw address
  // is returned unchanged.
  if (!hp.port.empty() && internal::AllDigits(hp.port.substr(1))) return std::string(raw);
  auto port = DefaultPort(scheme);
  if (port.empty()) return std::nullopt;
  std::string userinfo = parts.userinfo ? std::string(*parts.userinfo) + "@" : "";
  // Otherwise the default port is joined on: "proxy.test" under http becomes "proxy.test:80", with
  // any user-info kept in front.
  return userinfo + netaddr::JoinHostPort(internal::StripBrackets(parts.hostport), port);
}

// The host:port the proxy is asked about; empty when the host is empty, or when no port is written
// and the scheme has no default.
std::string Authority(const Target& t) {
  auto host = internal::StripBrackets(t.host);
  auto port = t.port.empty() ? DefaultPort(t.scheme) : t.port;
  if (host.empty() || port.empty()) return {};
  return netaddr::JoinHostPort(host, port);
}

// Merges by exact address text: a repeat adds its named_by names to the first one and ORs in
// carried_credentials, keeping first-seen order.
void Add(std::vector<Endpoint>& out, Endpoint e) {
  for (auto& have : out) {
    if (have.address != e.address) continue;
    have.named_by.insert(have.named_by.end(), e.named_by.begin(), e.named_by.end());
    have.carried_credentials = have.carried_credentials || e.carried_credentials;
    return;
  }
  out.push_back(std::move(e));
}

Endpoint Make(std::string_view raw, std::string_view scheme, std::string_view socks, std::string_view tls,
              const Target& t) {
  Endpoint e;
  // An https target is asked with CONNECT, any other target in absolute form.
  e.query = t.scheme == "https" ? "connect" : "absolute_form";
  e.authority = Authority(t);
  e.address = std::string(raw);
  // SOCKS and TLS proxies keep the raw address and get a skip reason; only a proxy that Dialable
  // accepts gets a port filled in.
  if (scheme.starts_with("socks")) {
    e.skip = std::string(socks);
  } else if (scheme == "https") {
    e.skip = std::string(tls);
  } else if (auto dialable = Dialable(raw, scheme)) {
    e.address = *dialable;
    // A dialable proxy is still skipped when the target gives no host or port to ask about.
    if (e.authority.empty()) e.skip = std::string(kNoAuthority);
  } else {
    e.skip = std::string(kNoPort);
  }
  return e;
}

// Unknown kinds give empty. Make then skips the endpoint as portless unless the endpoint writes
// its own port.
std::string ScriptScheme(const std::string& kind) {
  if (kind == "PROXY" || kind == "HTTP") return "http";
  if (kind == "HTTPS") return "https";
  if (kind.starts_with("SOCKS")) return "socks";
  return {};
}

}  // namespace

std::vector<Endpoint> EndpointsOf(const std::vector<Lens>& lenses, const std::vector<Script>& scripts,
                                  const Target& t) {
  std::vector<Endpoint> out;
  for (const auto& lens : lenses) {
    // A lens that could not be read contributes nothing.
    if (!lens.read) continue;
    auto server = ServerFor(lens.servers, t.scheme);
    // A place is left out when it has no server for the scheme, or when its bypass rows all send
    // the URL past.
    if (!server || AllBypass(BypassRows(lens, t))) continue;
    Endpoint e = Make(server->address, server->scheme, kSocksEntry, kTLSEntry, t);
    e.named_by = {lens.stack};
    e.carried_credentials = server->carried_credentials;
    Add(out, std::move(e));
  }
  for (const auto& s : scripts) {
    if (!Settled(s)) continue;
    // Dereferences FirstUsable's result, which relies on Settled having held just above.
    auto d = *FirstUsable(s);
    if (d.endpoint.empty()) continue;
    Endpoint e = Make(d.endpoint, ScriptScheme(d.kind), kSocksScript, kTLSScript, t);
    // Script endpoints never set carried_credentials, so it keeps its default.
    e.named_by = {"pac"};
    Add(out, std::move(e));
  }
  return out;
}

}  // namespace lv::proxy::layer_internal
