/*
 * Collects the trust store settings a JVM would take from its option variables. EnvironmentFrom
 * looks up each variable in the order of kOptionVariables, splits its value with SplitOptions and
 * passes each option to Apply. Apply uses Slot to map the four trust store property names onto
 * fields of the Environment and ignores anything else. A later variable overwrites an earlier
 * one's slot, so the last setting wins. A variable with an unclosed quote sets nothing and records
 * in unreadable why java would not start.
 */
#include "adapter/javaprobe/options.h"

#include <fmt/format.h>

namespace lv::javaprobe {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<Property>* Slot(Environment& env, std::string_view name) {
  if (name == "javax.net.ssl.trustStore") return &env.store;
  if (name == "javax.net.ssl.trustStoreType") return &env.type;
  if (name == "javax.net.ssl.trustStorePassword") return &env.password;
  if (name == "javax.net.ssl.trustStoreProvider") return &env.provider;
  return nullptr;
}

// A -D option sets its property to what follows the first "=", or to nothing without one.
void Apply(Environment& env, std::string_view option, std::string_view variable) {
  if (!option.starts_with("-D")) return;
  option.remove_prefix(2);
  auto equals = option.find('=');
  // The name is everything before the first "=", or the whole option when there is none, since
  // substr(0, npos) runs to the end: "-Djavax.net.ssl.trustStoreType=JKS" gives that name and the
  // value "JKS".
  auto* slot = Slot(env, option.substr(0, equals));
  if (!slot) return;
  std::string value = equals == std::string_view::npos ? "" : std::string(option.substr(equals + 1));
  *slot = Property{std::move(value), std::string(variable)};
}

}  // namespace

Result<std::vector<std::string>> SplitOptions(std::string_view value) {
  std::vector<std::string> options;
  std::string current;
  // This is kept apart from current being empty so that '' or "" still yields an empty option.
  bool in_option = false;
  char quote = 0;
  for (char c : value) {
    // Inside quotes, white space and the other quote character are kept as text, so a'b c'd
    // becomes the single option ab cd.
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        current += c;
      }
    } else if (IsSpace(c)) {
      // A run of several spaces pushes nothing, because in_option is already false after the
      // first.
      if (in_option) options.push_back(std::move(current));
      current.clear();
      in_option = false;
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_option = true;
    } else {
      current += c;
      in_option = true;
    }
  }
  if (quote != 0) return Fail(Error::Of(kErrUnmatchedQuote));
  if (in_option) options.push_back(std::move(current));
  return options;
}

Environment EnvironmentFrom(const std::function<std::optional<std::string>(const std::string&)>& lookup,
                            std::string platform) {
  Environment env;
  env.platform = std::move(platform);
  for (auto variable : kOptionVariables) {
    auto value = lookup(std::string(variable));
    if (!value) continue;
    auto options = SplitOptions(*value);
    if (!options) {
      env.unreadable = fmt::format("{} opens a quote it never closes, so java refuses to start", variable);
      continue;
    }
    for (const auto& option : *options) Apply(env, option, variable);
  }
  return env;
}

}  // namespace lv::javaprobe
