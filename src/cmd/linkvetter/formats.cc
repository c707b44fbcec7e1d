#include "cmd/linkvetter/options.h"

namespace lv::cmd {

const std::vector<FormatEntry>& BuiltFormats() {
  static const std::vector<FormatEntry> formats{
      {"terminal", true, ""},
      {"json", true, ""},
      {"md", false, "the Markdown renderer is not part of this build yet"},
      {"html", false, "the HTML renderer is not part of this build yet"},
  };
  return formats;
}

}  // namespace lv::cmd
