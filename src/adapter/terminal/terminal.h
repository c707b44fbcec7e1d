// The terminal page: a finished report as plain text at most 100 code points wide, with colour and
// Unicode marks only where the capability allows them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "adapter/terminal/capability.h"
#include "base/error.h"
#include "core/report/model.h"

namespace lv::terminal {

// Where the page goes, in one call.
using Writer = std::function<Result<void>(std::string_view)>;

struct Terminal {
  ColorMode color = ColorMode::kNone;
  GlyphMode glyph = GlyphMode::kASCII;

  static Terminal For(const Capability& c) { return Terminal{.color = c.color, .glyph = c.glyph}; }

  // Builds the whole page, then writes it once; the only error is the writer's.
  Result<void> Render(const Writer& writer, const report::Report& report) const;
  // The page as Render would write it.
  std::string Page(const report::Report& report) const;
};

}  // namespace lv::terminal
