// Telling whether a setting or query parameter name says that its value is a secret.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv::redact {

// The words a name is matched against, lower case.
std::span<const std::string> SettingSecretWords();
std::span<const std::string> QuerySecretWords();

// The lower-cased letter-and-digit runs of name, split again at camelCase and acronym boundaries:
// apiKey, APIKey and api_key all give {api, key}.
std::vector<std::string> SegmentsOf(std::string_view name);

// True when one segment of name, or all its segments run together, is one of words.
bool NamesASecret(std::string_view name, std::span<const std::string> words);

// The name an option assignment stands for: leading dashes go, and after them a one-letter
// prefix such as the D of -Dname=value.
std::string_view SettingName(std::string_view raw);

// Whether a setting name says its value is a secret. Both readings of a dashed name count: the
// one-letter prefix rule would otherwise turn --Password into "assword" and let its value through.
bool SettingIsSecret(std::string_view raw);

}  // namespace lv::redact
