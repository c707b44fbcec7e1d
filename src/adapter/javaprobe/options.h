// The trust store settings a JVM takes from the environment: the -D options of JAVA_TOOL_OPTIONS
// (every JVM, keytool included), JDK_JAVA_OPTIONS (the java launcher only) and _JAVA_OPTIONS (every
// JVM, read last), split the way a JVM splits them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::javaprobe {

// The variables in the order java reads them; a property set again later wins.
inline constexpr std::array<std::string_view, 3> kOptionVariables{"JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS",
                                                                  "_JAVA_OPTIONS"};

inline constexpr ErrorId kErrUnmatchedQuote{"a quote opened in the options is never closed"};

// One variable's value as options: separated by white space, where single or double quotes group
// what they enclose and are dropped; a backslash is an ordinary character. A quote left open fails,
// as it stops a JVM from starting.
Result<std::vector<std::string>> SplitOptions(std::string_view value);

// A system property an option sets, and the variable it was set in.
struct Property {
  std::string value;
  std::string variable;
};

struct Environment {
  std::optional<Property> store;     // javax.net.ssl.trustStore
  std::optional<Property> type;      // javax.net.ssl.trustStoreType
  std::optional<Property> password;  // javax.net.ssl.trustStorePassword: a secret, never shown
  std::optional<Property> provider;  // javax.net.ssl.trustStoreProvider
  std::string unreadable;            // why java would not start with these options, when it would not
  std::string platform;
};

Environment EnvironmentFrom(const std::function<std::optional<std::string>(const std::string&)>& lookup,
                            std::string platform);

}  // namespace lv::javaprobe
