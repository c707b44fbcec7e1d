// A tool's outcome as a page for people, and the escaped copy of it that the tool document is built from.
#pragma once

#include <string>

#include "adapter/terminal/terminal.h"
#include "tool/prose/prose.h"
#include "tool/toolkit/outcome.h"
#include "tool/toolkit/registry.h"

namespace lv::toolpage {

struct ToolPage {
  const toolkit::Tool* tool = nullptr;
  std::string version;
  prose::Time evaluated_at{};
  toolkit::Outcome outcome;
};

// The page as RenderTool writes it.
std::string Page(const terminal::Terminal& t, const ToolPage& page);
// Builds the whole page, then writes it in one call; the only error is the writer's.
Result<void> RenderTool(const terminal::Terminal& t, const terminal::Writer& writer, const ToolPage& page);

// A copy in which every shown text is made visible; code bodies keep their line breaks. The data
// record is passed on unchanged.
toolkit::Outcome Shown(const toolkit::Outcome& outcome);
// The same, made from the outcome itself instead of a copy.
toolkit::Outcome Shown(toolkit::Outcome&& outcome);

}  // namespace lv::toolpage
