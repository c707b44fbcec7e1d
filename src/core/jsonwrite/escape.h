// JSON string escaping with the exact bytes our documents promise.
#pragma once

#include <string>
#include <string_view>

namespace lv::jsonwrite {

// Appends s as a JSON string in double quotes. Only what must be escaped is: a quote and a
// backslash, \n \r \t, every other control character, DEL, U+2028 and U+2029 (these two end lines
// in JavaScript) as \u00XX / \u20XX in lower-case hex. With html, <, > and & are written as
// \u003c, \u003e and \u0026 so a document pasted into a page cannot open markup. A byte that does
// not start a valid UTF-8 sequence becomes \ufffd, so the output is always valid UTF-8.
void AppendString(std::string& out, std::string_view s, bool html);

}  // namespace lv::jsonwrite
