#include "cmd/linkvetter/options.h"

namespace lv::cmd {

const std::vector<FormatEntry>& BuiltFormats() {
  static const std::vector<FormatEntry> kFormats{
      {"terminal", true, ""},
      {"json", true, ""},
      {"md", true, ""},
      {"html", true, ""},
  };
  return kFormats;
}

}  // namespace lv::cmd
