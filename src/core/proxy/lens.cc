#include "core/proxy/lens.h"

#include <array>

#include "core/proxy/internal.h"
#include "core/url/authority.h"

namespace lv::proxy {
namespace {

using internal::Lower;

// clang-format off
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kStacks{{
    {kStackEnvironment, "the proxy environment variables this process was started with"},
    {kStackWinINet, "the current user's Internet Settings, which Edge, Chrome and .NET follow"},
    {kStackWinHTTP, "this machine's default WinHTTP configuration, which services follow"},
    {kStackMacOSSystem, "the macOS system configuration, as scutil reports it"},
}};
// clang-format on

}  // namespace

std::string_view StackMeaning(std::string_view stack) {
  for (const auto& [name, meaning] : kStacks) {
    if (name == stack) return meaning;
  }
  return {};
}

std::optional<Server> ParseServer(std::string_view entry) {
  Server s;
  std::string_view rest = entry;
  auto eq = rest.find('=');
  auto sep = rest.find("://");
  if (eq != std::string_view::npos && (sep == std::string_view::npos || eq < sep)) {
    s.protocol = Lower(rest.substr(0, eq));
    rest = rest.substr(eq + 1);
  }
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    s.scheme = Lower(rest.substr(0, scheme));
    rest = rest.substr(scheme + 3);
  }
  rest = rest.substr(0, url::AuthorityEnd(rest, 0));
  const url::AuthorityParts parts = url::SplitAuthority(rest);
  s.carried_credentials = parts.userinfo && !parts.userinfo->empty();
  rest = parts.hostport;
  if (rest.empty()) return std::nullopt;
  s.address = std::string(rest);
  return s;
}

std::vector<Server> ParseServerList(std::string_view list) {
  std::vector<Server> out;
  for (auto piece : internal::TrimmedSplit(list, "; \t\r\n")) {
    if (auto s = ParseServer(piece)) out.push_back(*s);
  }
  return out;
}

std::optional<Server> ServerFor(const std::vector<Server>& servers, std::string_view protocol) {
  auto wanted = Lower(protocol);
  for (const auto& s : servers) {
    if (s.protocol == wanted) return s;
  }
  for (const auto& s : servers) {
    if (s.IsDefault()) return s;
  }
  return std::nullopt;
}

Lens UnreadableLens(std::string_view stack, std::string_view source, std::string_view detail) {
  Lens lens;
  lens.stack = std::string(stack);
  lens.source = std::string(source);
  lens.detail = std::string(detail);
  return lens;
}

}  // namespace lv::proxy
