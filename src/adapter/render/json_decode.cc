#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>

#include "adapter/render/json.h"
#include "adapter/render/json_fields.h"
#include "adapter/render/json_read.h"
#include "base/text.h"
#include "core/validate/validate.h"

namespace lv::render {
namespace {

using jsontext::Kind;

// clang-format off
constexpr std::string_view kUTF16 = "it is UTF-16 text, and linkvetter writes UTF-8. Windows PowerShell 5.1 writes UTF-16 when output is redirected with >, so save the report with --out instead";
constexpr std::string_view kNotJSON = "it is not JSON. Save a report with --json, or with --format json";
constexpr fmt::format_string<std::string, std::string> kOtherSchema = "it was written with report schema {} and this linkvetter writes {}. Write it again with the linkvetter that saved it - its tool.version names which one";
constexpr std::string_view kNoSchema = "it carries no schema_version, so nothing in it says it is a report linkvetter wrote";
// clang-format on

Result<std::string_view> AsText(std::string_view data) {
  if (data.starts_with("\xFF\xFE") || data.starts_with("\xFE\xFF")) return Fail(std::string(kUTF16));
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  if (data.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) return Fail("it is empty");
  if (!text::ValidUTF8(data)) return Fail("it is not UTF-8 text, and every report linkvetter writes is");
  return data;
}

// The first problems of the document's shape, each in full; past these only a count is kept.
constexpr std::size_t kShown = 5;

// A document that is JSON, says it is a report of this schema, and has the shape of one, read
// only once it is known to be all three: a document that is not costs no more than its reading.
Result<FlatDocument> SameSchema(std::string_view data) {
  auto shape = ScanShape(data, kShown);
  if (!shape) return Fail(std::string(kNotJSON));
  if (shape->root != Kind::kObject) return Fail("it is JSON but not an object, and a report is one");
  const auto& version = shape->schema_version;
  if (!version || version->kind != Kind::kString) return Fail(std::string(kNoSchema));
  if (version->text != kSchemaVersion) {
    return Fail(fmt::format(kOtherSchema, text::Quote(version->text), text::Quote(kSchemaVersion)));
  }
  if (shape->problems.Count() != 0) {
    return Fail(fmt::format("it does not have the shape of a report of schema {}:\n{}", kSchemaVersion,
                            FewOf(std::move(shape->problems))));
  }
  auto read = ReadFlat(data);
  if (!read) return Fail(std::string(kNotJSON));
  return read;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// The members of an object by name, or nothing when a name repeats: a writer of reports never
// repeats one, and a reader would have to choose which to believe.
std::optional<std::map<std::string_view, FlatDocument::Index>> Members(FlatValue v) {
  std::map<std::string_view, FlatDocument::Index> out;
  for (FlatDocument::Index m : v.doc->Children(v.at)) {
    if (!out.emplace(v.doc->NameAt(m), m).second) return std::nullopt;
  }
  return out;
}

}  // namespace

std::string FewOf(std::string_view problems) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= problems.size()) {
    std::size_t end = std::min(problems.find('\n', at), problems.size());
    lines.emplace_back(problems.substr(at, end - at));
    at = end + 1;
  }
  if (lines.size() < 6) return std::string(problems);
  std::size_t more = lines.size() - 5;
  lines.resize(5);
  lines.push_back(fmt::format("and {} more", more));
  return Joined(lines);
}

std::string FewOf(ProblemList problems) {
  std::size_t count = problems.Count();
  std::vector<std::string> lines = std::move(problems).First();
  if (count > kShown) lines.push_back(fmt::format("and {} more", count - kShown));
  return Joined(lines);
}

std::optional<std::string> FirstDifference(const std::string& path, FlatValue was, FlatValue now) {
  auto child = [&](std::string_view key) {
    return path == "the document" ? std::string(key) : path + "." + std::string(key);
  };
  Kind kind = was.doc->KindAt(was.at);
  if (kind != now.doc->KindAt(now.at)) return path;
  switch (kind) {
    case Kind::kObject: {
      auto a = Members(was), b = Members(now);
      if (!a || !b) return path;
      std::vector<std::string_view> keys;
      for (const auto& [k, _] : *a) keys.push_back(k);
      for (const auto& [k, _] : *b) keys.push_back(k);
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      for (auto key : keys) {
        auto x = a->find(key), y = b->find(key);
        if (x == a->end() || y == b->end()) return child(key);
        if (auto d = FirstDifference(child(key), {was.doc, x->second}, {now.doc, y->second})) return d;
      }
      return std::nullopt;
    }
    case Kind::kArray: {
      std::vector<FlatDocument::Index> a = was.doc->Children(was.at), b = now.doc->Children(now.at);
      if (a.size() != b.size()) return path;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (auto d = FirstDifference(fmt::format("{}[{}]", path, i), {was.doc, a[i]}, {now.doc, b[i]}))
          return d;
      }
      return std::nullopt;
    }
    default:
      if (was.doc->TextAt(was.at) != now.doc->TextAt(now.at)) return path;
      return std::nullopt;
  }
}

namespace {

// The path of the first place where a document and the one written again from its report differ,
// if they do. Two equal texts are equal documents, since the writer never repeats a name; only
// texts that differ are read again to compare.
Result<std::optional<std::string>> Rewritten(std::string_view was, std::string_view now) {
  if (was == now) return std::optional<std::string>();
  auto before = ReadFlat(was);
  if (!before) return Fail(std::string(kNotJSON));
  auto after = ReadFlat(now);
  if (!after) return Fail("it could not be read again once written: " + after.error().Text());
  return FirstDifference("the document", {&*before, FlatDocument::kRoot}, {&*after, FlatDocument::kRoot});
}

}  // namespace

Result<report::Report> Decode(std::string_view data) {
  auto text = AsText(data);
  if (!text) return Fail(text.error());
  ReadReport read;
  {
    auto doc = SameSchema(*text);
    if (!doc) return Fail(doc.error());
    read = ReportFrom(*doc);
  }  // the document as read is let go before the report is written again
  if (!read.wrong_kinds.empty()) {
    return Fail("it holds a value of the wrong kind for a report: " + FewOf(Joined(read.wrong_kinds)));
  }
  if (!read.bad_values.empty()) {
    return Fail("it holds values that are not what they claim to be:\n" + FewOf(Joined(read.bad_values)));
  }
  if (auto rules = validate::Validate(read.report); !rules) {
    return Fail("it breaks the rules every report keeps:\n" + FewOf(rules.error().Text()));
  }
  auto again = Encode(read.report);
  if (!again) return Fail("it could not be written again: " + again.error().Text());
  auto path = Rewritten(*text, *again);
  if (!path) return Fail(path.error());
  if (*path) {
    return Fail(fmt::format(
        "{} holds a value linkvetter would write differently, so it is not a document linkvetter wrote",
        **path));
  }
  return std::move(read.report);
}

}  // namespace lv::render
