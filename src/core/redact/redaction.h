// One report's masking: credentials always, and with name masking on, the target host, this
// machine's resolvers and every URL host replaced by stable pseudonyms such as [host-1].
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/redact/credentials.h"

namespace re2 {
class RE2;
}

namespace lv::redact {

enum class Mode : std::uint8_t { kCredentialsOnly = 0, kNames = 1 };

// A name to hide wherever it appears.
struct Sensitive {
  std::string kind;  // names the pseudonym: "host" gives [host-1]
  std::string text;
  // Finds text; when absent, New makes one that finds it as a whole word.
  std::shared_ptr<const re2::RE2> pattern;
};

// The pattern text that finds name as a whole word: escaped, with a word boundary on each side
// where name begins or ends with a word character.
std::string WholeWord(std::string_view name);

struct ShownTarget {
  std::string text;
  bool reduced = false;  // parts were masked out or dropped
};

struct ShownSetting {
  std::string value;
  bool carried_credentials = false;
};

class Redaction {
 public:
  // Credential masking only, no sensitive names.
  Redaction() = default;

  bool MasksNames() const { return mode_ == Mode::kNames; }

  std::string Text(std::string_view s);
  // A host with an optional port: the host becomes its pseudonym, the port stays.
  std::string Authority(std::string_view s);
  // The target URL as a report shows it: path, query values, user information and fragment out.
  ShownTarget Target(std::string_view raw);
  // An environment variable's or setting's value as shown, and whether masking took credentials out.
  ShownSetting SettingValue(std::string_view name, std::string_view value);
  // command masked between the placeholders, which come out letter for letter.
  std::string Command(std::string_view command, std::span<const std::string> placeholders);

 private:
  friend Redaction New(Mode mode, std::vector<Sensitive> sensitive);

  std::string MaskNames(std::string_view s);
  std::string ReplaceSensitive(std::string_view s, const Sensitive& entry);
  std::string PseudonymFor(std::string_view kind, std::string_view name);
  std::string HostPseudonym(std::string_view host);

  Mode mode_ = Mode::kCredentialsOnly;
  std::unordered_map<std::string, std::string> pseudonyms_;
  std::unordered_set<std::string> issued_{std::string(kRedacted)};
  std::map<std::string, int, std::less<>> counts_;
  std::vector<Sensitive> sensitive_;  // longest text first
};

// Drops entries with an empty text and orders the rest longest first, equal lengths as given.
Redaction New(Mode mode, std::vector<Sensitive> sensitive);

}  // namespace lv::redact
