// Turns a diagnosis command line into Options, or one Fault.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "cmd/linkvetter/fault.h"
#include "cmd/linkvetter/options.h"

namespace lv::cmd {

// What the parse needs from outside: the renderers built, and the reader of script addresses
// (host and port, or why the address cannot be fetched from).
struct ParseDeps {
  std::vector<FormatEntry> formats = BuiltFormats();
  std::function<Result<std::string>(std::string_view)> pac_target;
};

std::expected<Options, Fault> Parse(const std::vector<std::string>& args, const ParseDeps& deps = {});

// The target and the arguments left for the switch parser.
std::expected<std::pair<std::string, std::vector<std::string>>, Fault> SplitTarget(
    const std::vector<std::string>& args);

}  // namespace lv::cmd
