// The pages for people beside the terminal one: a Markdown document for a ticket or a chat, and
// one self-contained HTML page. Neither wraps lines; both build the whole page in memory and write
// it with one call.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/report/model.h"

namespace lv::render {

// Where a page goes, in one call.
using Writer = std::function<Result<void>(std::string_view)>;

struct Markdown {
  Result<void> Render(const Writer& writer, const report::Report& report) const;
  std::string Page(const report::Report& report) const;
};

// No script, and nothing loaded from anywhere: its style sheet travels in its head.
struct HTML {
  Result<void> Render(const Writer& writer, const report::Report& report) const;
  std::string Page(const report::Report& report) const;
};

// The closing sentence every page ends with.
inline constexpr std::string_view kClosing =
    "This report contains internal names and paths. Read it before pasting it anywhere.";

}  // namespace lv::render
