#include "core/redact/credentials.h"

#include <re2/re2.h>

#include <algorithm>

#include "core/redact/names.h"
#include "core/redact/patterns.h"
#include "core/url/authority.h"

namespace lv::redact {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsSettingNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-' || c == '[' || c == ']';
}

bool IsQueryNameChar(char c) {
  return c != '=' && c != '&' && c != '/' && c != '#' && c != '?' && c != ':' && c != ' ' && c != '\t' &&
         c != '\n' && c != '\r' && c != '\f';
}

// A value may itself hold further assignments ("A=-Dx.password=y", "?next=/p?key=k"). Matches do not
// overlap, so those are looked for here: the value is cut after the first "=" that opens a secret.
// Names are the runs between "=" signs, so one pass over the value does.
template <class NameChar, class Secret>
void AppendValue(std::string_view value, NameChar name_char, Secret secret_at, std::string& out) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (name_char(value[i])) continue;
    if (value[i] == '=' && secret_at(value, run, i)) {
      out.append(value.substr(0, i + 1));
      out.append(kRedacted);
      return;
    }
    run = i + 1;
  }
  out.append(value);
}

// Where the authority of a whole value begins: after "scheme://", after "//", or at the start.
std::size_t AuthorityStart(std::string_view v) {
  if (v.starts_with("//")) return 2;
  auto sep = v.find("://");
  if (sep == std::string_view::npos || sep == 0) return 0;
  for (std::size_t i = 0; i < sep; ++i) {
    if (!url::IsSchemeChar(v[i], i == 0)) return 0;
  }
  return sep + 3;
}

bool LooksLikeHostPort(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return url::IsHostByte(static_cast<unsigned char>(c)) || c == ':' || c == '[' || c == ']' || c == '%';
  });
}

// Group 3 of the user information patterns is the host's first character, handed back.
void ReplaceUserInfo(Groups g, std::string& out) {
  out.append(g[1]);
  out.append(kRedacted);
  out.push_back('@');
  out.append(g[3]);
}

std::string MaskQuotedUserInfo(std::string_view s) {
  return ReplaceAll(QuotedPattern(), s, [](Groups g, std::string& out) {
    out.push_back('"');
    out.append(MaskValueUserInfo(g[1]));
    out.push_back('"');
  });
}

// Without "//" only a host after the "@" makes it user information: "C:\\Users\\a@b\\x" stays.
void ReplaceBareUserInfo(Groups g, std::string& out) {
  auto host = g[3];
  while (!host.empty() && std::string_view(")}>\"'.,;!").find(host.back()) != std::string_view::npos) {
    host.remove_suffix(1);
  }
  if (LooksLikeHostPort(host)) {
    ReplaceUserInfo(g, out);
  } else {
    out.append(g[0]);
  }
}

std::string MaskEveryUserInfo(std::string_view s) {
  auto quoted = MaskQuotedUserInfo(s);
  auto urls = ReplaceAll(UserInfoPattern(), quoted, ReplaceUserInfo);
  return ReplaceAll(BareUserInfoPattern(), urls, ReplaceBareUserInfo);
}

std::string MaskHeaders(std::string_view s) {
  return ReplaceAll(HeaderPattern(), s, [](Groups g, std::string& out) {
    auto [value, rest] = SplitHeaderValue(g[3]);
    out.append(g[1]);
    out.append(g[2]);
    out.append(value.empty() ? value : kRedacted);
    out.append(rest);
  });
}

std::string MaskBearerTokens(std::string_view s) {
  return ReplaceAll(BearerPattern(), s, [](Groups g, std::string& out) {
    out.append(g[1]);
    out.append(g[2]);
    out.append(kRedacted);
  });
}

std::string MaskSettings(std::string_view s) {
  return ReplaceAll(SettingPattern(), s, [](Groups g, std::string& out) {
    out.append(g[1]);
    out.append(g[2]);
    if (SettingIsSecret(g[1])) {
      out.append(kRedacted);
      return;
    }
    // A nested setting needs a name and something after its "=".
    auto secret_at = [](std::string_view v, std::size_t run, std::size_t eq) {
      return eq > run && eq + 1 < v.size() && SettingIsSecret(v.substr(run, eq - run));
    };
    AppendValue(g[3], IsSettingNameChar, secret_at, out);
  });
}

std::string MaskQueries(std::string_view s) {
  return ReplaceAll(QueryPattern(), s, [](Groups g, std::string& out) {
    out.append(g[1]);
    out.append(g[2]);
    out.append(g[3]);
    if (NamesASecret(g[2], QuerySecretWords())) {
      out.append(kRedacted);
      return;
    }
    // Inside a value only "?" can open a parameter: "&" would have ended the value.
    auto secret_at = [](std::string_view v, std::size_t run, std::size_t eq) {
      return run > 0 && v[run - 1] == '?' && NamesASecret(v.substr(run, eq - run), QuerySecretWords());
    };
    AppendValue(g[4], IsQueryNameChar, secret_at, out);
  });
}

}  // namespace

std::pair<std::string_view, std::string_view> SplitHeaderValue(std::string_view rest) {
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (!IsBlank(rest[i])) continue;
    std::size_t j = i;
    while (j < rest.size() && IsBlank(rest[j])) ++j;
    if (re2::RE2::PartialMatch(rest.substr(j), EnvironmentAssignmentPattern())) {
      return {rest.substr(0, i), rest.substr(i)};
    }
    i = j - 1;
  }
  return {rest, {}};
}

std::string MaskValueUserInfo(std::string_view v) {
  auto start = AuthorityStart(v);
  // Without "//" a "/" before any ":" makes a path ("/home/a@b/x"), not a password.
  auto slash = v.find('/', start);
  auto end = start == 0 && slash < v.find(':') ? slash : url::AuthorityEnd(v, start);
  auto parts = url::SplitAuthority(v.substr(start, end - start));
  if (!parts.userinfo || !LooksLikeHostPort(parts.hostport)) return std::string(v);
  std::string out(v.substr(0, start));
  out.append(kRedacted);
  out.append(v.substr(start + parts.userinfo->size()));
  return out;
}

void ForEachEntry(std::string_view list,
                  const std::function<void(std::string_view, std::string_view)>& visit) {
  while (true) {
    auto cut = list.find_first_of(",;");
    if (cut == std::string_view::npos) return visit(list, {});
    visit(list.substr(0, cut), list.substr(cut, 1));
    list.remove_prefix(cut + 1);
  }
}

namespace {

template <class Mask>
std::string MaskEachEntry(std::string_view list, Mask mask) {
  std::string out;
  ForEachEntry(list, [&](std::string_view entry, std::string_view sep) {
    auto text = std::min(entry.find_first_not_of(" \t"), entry.size());  // "a, b": the blank stays
    out.append(entry.substr(0, text));
    out += mask(entry.substr(text));
    out.append(sep);
  });
  return out;
}

}  // namespace

std::string MaskListUserInfo(std::string_view list) {
  return MaskEachEntry(list, MaskValueUserInfo);
}

std::string MaskListCredentials(std::string_view list) {
  return MaskEachEntry(list,
                       [](std::string_view entry) { return MaskCredentials(MaskValueUserInfo(entry)); });
}

std::string MaskUserInfo(std::string_view s) {
  return MaskEveryUserInfo(s);
}

std::string MaskCredentials(std::string_view s) {
  if (s.empty()) return {};
  return MaskQueries(MaskSettings(MaskBearerTokens(MaskHeaders(MaskEveryUserInfo(s)))));
}

}  // namespace lv::redact
