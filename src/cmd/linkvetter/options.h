// The parsed diagnosis command line.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace lv::cmd {

struct Options {
  std::string target;
  std::string format;
  bool format_set = false;
  bool json_alias = false;
  std::string out;
  bool redact = false;
  std::string pac_url;
  bool pac_url_set = false;
  std::string from;
  std::set<std::string> given;  // switch names as the parser saw them ("h" for -h)
  std::string in, image, compare;
  bool quiet = false, verbose = false, no_color = false;
  double timeout = 0, probe_timeout = 0;
  bool show_version = false, show_license = false, show_help = false;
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
