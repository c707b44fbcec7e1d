// Report texts made safe to stand in Markdown: shown as written, never read as markup.
#pragma once

#include <string>
#include <string_view>

namespace lv::render {

// Visible, then every character Markdown could read as markup behind a backslash (an underscore
// only where it could emphasise); line breaks become spaces.
std::string MdText(std::string_view text);
// MdText for a text that opens a block (a list item): a leading character that would start a
// heading, a list or a rule is escaped as well.
std::string MdLead(std::string_view text);
// Visible text as a code span, fenced by one backtick more than its longest run. Only for text
// outside tables: inside a code span a backslash is shown as it is.
std::string MdCode(std::string_view text);
// Visible text as a fenced block, each line after indent; the fence at least three backticks.
std::string FencedBlock(std::string_view text, std::string_view indent);

}  // namespace lv::render
