// Python's urllib and the requests library built on it.
#include <algorithm>

#include "core/proxy/internal.h"

namespace lv::proxy::internal {
namespace {

// The text after the last ":" when it is a non-empty run of digits is the port.
std::string_view HostOnly(std::string_view host_text) {
  auto colon = host_text.rfind(':');
  if (colon != std::string_view::npos && AllDigits(host_text.substr(colon + 1)))
    return host_text.substr(0, colon);
  return host_text;
}

// The integer reader of Python: surrounding white space, one sign, digits with single underscores.
std::optional<long> PythonInt(std::string_view s) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '_' || s.back() == '_' || s.find("__") != std::string_view::npos)
    return std::nullopt;
  long value = 0;
  for (char c : s) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + (c - '0'), 1000L);
  }
  return negative ? -value : value;
}

bool InValidCidr(std::string_view entry, std::uint32_t host, bool& valid) {
  valid = false;
  auto slash = entry.find('/');
  if (slash == std::string_view::npos || entry.find('/', slash + 1) != std::string_view::npos) return false;
  auto bits = PythonInt(entry.substr(slash + 1));
  auto net = LenientIPv4(entry.substr(0, slash));
  if (!bits || *bits < 1 || *bits > 32 || !net) return false;
  valid = true;
  std::uint32_t mask = *bits == 32 ? 0xffffffffu : ~(0xffffffffu >> *bits);
  return (host & mask) == (*net & mask);
}

Decision RequestsRead(std::string_view list, const Target& t, bool since_2_34) {
  std::string name = Lower(StripBrackets(t.host));
  std::string compact;
  for (char c : list) {
    if (c != ' ') compact += c;
  }
  std::vector<std::string_view> entries;
  for (auto e : Split(compact, ',')) {
    if (!e.empty()) entries.push_back(e);
  }
  if (auto host_v4 = LenientIPv4(name)) {
    for (auto e : entries) {
      bool valid = false;
      bool inside = InValidCidr(e, *host_v4, valid);
      if (valid ? inside : e == name) return Direct(e);
    }
  } else {
    std::string with_port = name;
    auto first = t.port.find_first_not_of('0');
    if (!t.port.empty() && first != std::string::npos) with_port += ":" + t.port.substr(first);
    for (auto e : entries) {
      bool match = false;
      if (!since_2_34) {
        match = EndsWith(name, e) || EndsWith(with_port, e);
      } else {
        auto bare = e.substr(std::min(e.find_first_not_of('.'), e.size()));
        std::string dotted = "." + std::string(bare);
        match = name == bare || with_port == bare || EndsWith(name, dotted) || EndsWith(with_port, dotted);
      }
      if (match) return Direct(e);
    }
  }
  return PythonHostText(list, name);
}

}  // namespace

Decision PythonHostText(std::string_view list, std::string_view host_text) {
  if (list == "*") return Direct("*", kBasisWholeValue);
  std::string host = Lower(host_text);
  std::string_view host_only = HostOnly(host);
  for (auto entry : Split(list, ',')) {
    auto trimmed = Trim(entry);
    if (trimmed.empty()) continue;
    auto name = Lower(trimmed.substr(std::min(trimmed.find_first_not_of('.'), trimmed.size())));
    std::string dotted = "." + name;
    if (host_only == name || host == name || EndsWith(host_only, dotted) || EndsWith(host, dotted)) {
      return Direct(trimmed);
    }
  }
  return Decision{};
}

Decision Python(std::string_view list, const Target& t) {
  std::string text(StripBrackets(t.host));
  if (text.find(':') != std::string::npos) text = "[" + text + "]";
  if (!t.port.empty()) text += ":" + t.port;
  return PythonHostText(list, text);
}

Decision Requests(std::string_view list, const Target& t) {
  return RequestsRead(list, t, false);
}
Decision Requests234(std::string_view list, const Target& t) {
  return RequestsRead(list, t, true);
}

}  // namespace lv::proxy::internal
