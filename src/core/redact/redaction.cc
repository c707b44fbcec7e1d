#include "core/redact/redaction.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <stdexcept>

#include "core/redact/names.h"
#include "core/redact/patterns.h"
#include "core/redact/url.h"
#include "core/url/authority.h"

namespace lv::redact {
namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::shared_ptr<const re2::RE2> CompileWholeWord(std::string_view name) {
  auto re = std::make_shared<const re2::RE2>(WholeWord(name));
  if (!re->ok()) throw std::logic_error("redact: whole-word pattern does not compile: " + re->error());
  return re;
}

}  // namespace

std::string WholeWord(std::string_view name) {
  // An IPv6 address may begin or end with ":" ("::1", "2001:db8::"); a word character beside that
  // colon would make it part of a longer address ("fe80::1"), which \B refuses.
  const bool address = name.find(':') != std::string_view::npos;
  std::string p;
  if (!name.empty() && IsWordChar(name.front())) p += R"(\b)";
  if (address && name.starts_with(':')) p += R"(\B)";
  p += re2::RE2::QuoteMeta(name);
  if (!name.empty() && IsWordChar(name.back())) p += R"(\b)";
  if (address && name.ends_with(':')) p += R"(\B)";
  return p;
}

Redaction New(Mode mode, std::vector<Sensitive> sensitive) {
  Redaction r;
  r.mode_ = mode;
  for (auto& s : sensitive) {
    if (s.text.empty()) continue;
    if (!s.pattern) s.pattern = CompileWholeWord(s.text);
    r.sensitive_.push_back(std::move(s));
  }
  std::stable_sort(r.sensitive_.begin(), r.sensitive_.end(),
                   [](const Sensitive& a, const Sensitive& b) { return a.text.size() > b.text.size(); });
  return r;
}

std::string Redaction::PseudonymFor(std::string_view kind, std::string_view name) {
  std::string key(name);
  if (issued_.contains(key)) return key;
  if (auto it = pseudonyms_.find(key); it != pseudonyms_.end()) return it->second;
  auto n = ++counts_[std::string(kind)];
  auto pseudonym = fmt::format("[{}-{}]", kind, n);
  pseudonyms_.emplace(std::move(key), pseudonym);
  issued_.insert(pseudonym);
  return pseudonym;
}

// Replaces entry's matches everywhere except inside pseudonyms already issued, so that a name such
// as "host" does not eat into "[host-1]".
std::string Redaction::ReplaceSensitive(std::string_view s, const Sensitive& entry) {
  auto edit = [&](Groups, std::string& out) { out += PseudonymFor(entry.kind, entry.text); };
  std::string out;
  out.reserve(s.size());
  const auto& bracketed = BracketedPattern();
  std::size_t at = 0;
  re2::StringPiece token;
  for (std::size_t from = 0; bracketed.Match(s, from, s.size(), re2::RE2::UNANCHORED, &token, 1);) {
    auto start = static_cast<std::size_t>(token.data() - s.data());
    from = start + token.size();
    if (!issued_.contains(std::string(token))) continue;
    ReplaceIn(*entry.pattern, s, at, start, out, edit);
    out.append(token.data(), token.size());
    at = from;
  }
  ReplaceIn(*entry.pattern, s, at, s.size(), out, edit);
  return out;
}

std::string Redaction::MaskNames(std::string_view s) {
  std::string out(s);
  for (const auto& entry : sensitive_) out = ReplaceSensitive(out, entry);
  return ReplaceAll(HostInURLPattern(), out, [&](Groups g, std::string& o) {
    auto [host, port] = SplitPort(g[2]);
    o.append(g[1]);
    o += HostPseudonym(host);
    o.append(port);
  });
}

// An IPv6 literal keeps its brackets around the pseudonym of the address inside them, so that
// "[::1]:9" and "::1" name one host.
std::string Redaction::HostPseudonym(std::string_view host) {
  if (issued_.contains(std::string(host))) return std::string(host);
  if (host.size() > 2 && host.starts_with('[') && host.ends_with(']')) {
    return "[" + PseudonymFor("host", host.substr(1, host.size() - 2)) + "]";
  }
  return PseudonymFor("host", host);
}

std::string Redaction::Text(std::string_view s) {
  if (s.empty()) return {};
  // User information goes first, so that names are looked for in what is left of a URL.
  if (MasksNames()) return MaskCredentials(MaskNames(MaskUserInfo(s)));
  return MaskCredentials(s);
}

std::string Redaction::Authority(std::string_view s) {
  if (s.empty()) return {};
  auto masked = MaskValueUserInfo(s);
  if (!MasksNames()) return MaskCredentials(masked);
  auto parts = url::SplitAuthority(masked);
  auto [host, port] = SplitPort(parts.hostport);
  std::string out = parts.userinfo ? std::string(*parts.userinfo) + "@" : "";
  return MaskCredentials(out + HostPseudonym(host) + std::string(port));
}

ShownTarget Redaction::Target(std::string_view raw) {
  auto u = ParseUrl(raw);
  if (!u || u->host.empty()) return {std::string(kRedacted), true};
  std::string shown = fmt::format("{}://{}{}", u->scheme, u->has_user_info ? "[redacted]@" : "", u->host);
  bool plain_path = u->path.empty() || u->path == "/";
  shown += plain_path ? std::string(u->path) : "/" + std::string(kRedacted);
  bool reduced = u->has_user_info || !plain_path || !u->query.empty() || !u->fragment.empty();
  shown = Text(shown);
  // The query is masked on its own: free-text masking would read an "@" in a parameter name as the
  // end of user information and move the host.
  if (!u->query.empty()) shown += "?" + Text(MaskQueryValues(u->query));
  return {shown, reduced};
}

ShownSetting Redaction::SettingValue(std::string_view name, std::string_view value) {
  if (value.empty()) return {};
  if (SettingIsSecret(name)) return {std::string(kRedacted), true};
  auto whole = MaskListUserInfo(value);
  auto masked = MaskCredentials(whole);
  bool carried = masked != value;
  if (!MasksNames()) return {masked, carried};
  // Names are masked entry by entry: a host pattern runs over a ",", and would hide the entries of a
  // list such as NO_PROXY behind the pseudonym of the first.
  std::string shown;
  ForEachEntry(masked, [&](std::string_view entry, std::string_view sep) {
    shown += Text(entry);
    shown.append(sep);
  });
  return {shown, carried};
}

std::string Redaction::Command(std::string_view command, std::span<const std::string> placeholders) {
  std::string out;
  while (!command.empty()) {
    auto best = std::string_view::npos;
    std::string_view found;
    for (const auto& p : placeholders) {
      if (p.empty()) continue;
      auto at = command.find(p);
      if (at < best) best = at, found = p;  // strict: on a tie the one listed first stays
    }
    if (best == std::string_view::npos) break;
    out += Text(command.substr(0, best));
    out.append(found);
    command.remove_prefix(best + found.size());
  }
  return out + Text(command);
}

}  // namespace lv::redact
