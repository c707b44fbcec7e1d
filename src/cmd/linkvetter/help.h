// The texts --help, --version and --license print.
#pragma once

#include <string>

namespace lv::cmd {

std::string HelpText();
std::string VersionText();
// The licence, one line feed, then the notices of the code of others built into this program.
std::string LicenseText();

}  // namespace lv::cmd
