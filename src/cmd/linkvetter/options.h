// The parsed diagnosis command line.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace lv::cmd {

struct Options {
  std::string target;
  std::string format;
  bool formatSet = false;
  bool jsonAlias = false;
  std::string out;
  bool redact = false;
  std::string pacURL;
  bool pacURLSet = false;
  std::string from;
  std::set<std::string> given;  // switch names as the parser saw them ("h" for -h)
  std::string in, image, compare;
  bool quiet = false, verbose = false, noColor = false;
  double timeout = 0, probeTimeout = 0;
  bool showVersion = false, showLicense = false, showHelp = false;
};

// One renderer of this build: whether it is built, and why not when it is not.
struct FormatEntry {
  std::string name;
  bool built = false;
  std::string why;
};

// The renderers this build has, in the order of the declared formats.
const std::vector<FormatEntry>& BuiltFormats();

}  // namespace lv::cmd
