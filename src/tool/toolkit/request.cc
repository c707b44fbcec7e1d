/*
 * Checks a request document before any tool sees it. Strictly parses it and refuses repeated
 * names, Shape verifies kinds and known field names while filling Raw, and Read compares Raw with
 * the registry entry of the tool. Faults inside an input's value are noted in Raw instead of
 * returned, so Read decides the order in which they surface. The first fault found ends the read,
 * and ReadRequest prefixes it with "the request".
 */
#include "tool/toolkit/request.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "core/base64/base64.h"
#include "core/jsontext/parse.h"
#include "tool/toolkit/document.h"

namespace lv::toolkit {
namespace {

using jsontext::Kind;
using jsontext::Value;

std::string_view KindWord(Kind k) {
  switch (k) {
    case Kind::kNull:
      return "null";
    case Kind::kBoolean:
      return "a boolean";
    case Kind::kNumber:
      return "a number";
    case Kind::kString:
      return "a string";
    case Kind::kArray:
      return "an array";
    case Kind::kObject:
      return "an object";
  }
  // Only a value outside the listed enumerators lands here.
  return "a value";
}

// The shape decoder's complaints, in the words of a field-by-field decoder.
std::string WrongKind(std::string_view where, const Value& v, std::string_view want) {
  return fmt::format("{} is {}, and it has to be {}", where, KindWord(v.kind), want);
}

// inputs and ways run in parallel, in the order the document lists them; an input written as null
// stays listed with zero ways, which Read reports differently from a missing one.
struct Raw {
  std::string schema;
  std::string tool;
  std::vector<std::pair<std::string, RequestInput>> inputs;
  std::vector<std::pair<std::string, int>> ways;  // how many of text, base64, path each gives
  std::vector<std::string> empty_paths;
  std::vector<std::string> bad_base64;
};

Result<void> ShapeOfInput(const std::string& name, const Value& v, Raw& raw) {
  std::string where = fmt::format("inputs.{}", name);
  // A null input is recorded empty so that Read complains of 0 ways, not of a missing input.
  if (v.kind == Kind::kNull) {
    raw.inputs.push_back({name, {}});
    raw.ways.push_back({name, 0});
    return {};
  }
  if (v.kind != Kind::kObject) return Fail(WrongKind(where, v, "an object"));
  RequestInput in;
  int ways = 0;
  for (const auto& m : v.members) {
    if (m.name != "text" && m.name != "base64" && m.name != "path") {
      return Fail(fmt::format("unknown field {} in {}", text::Quote(m.name), where));
    }
    // Null members are skipped and do not count as a way.
    if (m.value.kind == Kind::kNull) continue;
    if (m.value.kind != Kind::kString) return Fail(WrongKind(where + "." + m.name, m.value, "a string"));
    ++ways;
    if (m.name == "text") {
      in.text = m.value.text;
    } else if (m.name == "path") {
      in.path = m.value.text;
    } else {
      auto bytes = base64::Decode(m.value.text, {base64::Alphabet::kStandard, true, true});
      if (bytes) {
        in.bytes = std::move(*bytes);
      } else {
        // Undecodable base64 is still one way; bytes is left empty and the name is noted so Read
        // raises it after the way count and the empty-path check.
        in.bytes = std::string();
        raw.bad_base64.push_back(name);
      }
    }
  }
  raw.inputs.push_back({name, std::move(in)});
  raw.ways.push_back({name, ways});
  return {};
}

Result<Raw> Shape(const Value& doc) {
  if (doc.kind != Kind::kObject) return Fail(WrongKind("the document", doc, "an object"));
  Raw raw;
  for (const auto& m : doc.members) {
    const Value& v = m.value;
    if (m.name == "schema_version" || m.name == "tool") {
      // Leaving schema or tool empty on null or absence makes Read refuse the request as a
      // mismatch quoting "".
      if (v.kind == Kind::kNull) continue;
      if (v.kind != Kind::kString) return Fail(WrongKind(m.name, v, "a string"));
      (m.name == "tool" ? raw.tool : raw.schema) = v.text;
    } else if (m.name == "inputs") {
      if (v.kind == Kind::kNull) continue;
      if (v.kind != Kind::kObject) return Fail(WrongKind(m.name, v, "an object"));
      for (const auto& in : v.members) {
        if (auto ok = ShapeOfInput(in.name, in.value, raw); !ok) return Fail(ok.error());
      }
    } else {
      return Fail(fmt::format("unknown field {}", text::Quote(m.name)));
    }
  }
  return raw;
}

Result<Raw> Strictly(std::string_view data) {
  auto parsed = jsontext::Parse(data);
  // The parser's message follows the words "the document ", as in "the document ends before its
  // JSON value does at byte 24".
  if (!parsed) return Fail(parsed.error().Wrap("the document " + parsed.error().Text()));
  // A repeated name is refused before shaping; only the first one is reported, with its path such
  // as "/inputs".
  if (!parsed->duplicates.empty()) {
    const auto& d = parsed->duplicates.front();
    return Fail(fmt::format("the document carries the name {} twice (at {})", text::Quote(d.name),
                            text::Quote(d.path)));
  }
  auto raw = Shape(parsed->value);
  if (!raw) return Fail(Wrapf("the document does not have the shape of the contract", raw.error()));
  return raw;
}

const RequestInput* Given(const Raw& raw, std::string_view name) {
  for (const auto& [n, in] : raw.inputs) {
    if (n == name) return &in;
  }
  return nullptr;
}

Result<Request> Read(std::string_view data, const Tool& tool) {
  auto raw = Strictly(data);
  if (!raw) return Fail(raw.error());
  if (raw->schema != kSchemaVersion) {
    return Fail(fmt::format("the request has schema_version {}, and this program reads {}",
                            text::Quote(raw->schema), text::Quote(kSchemaVersion)));
  }
  if (raw->tool != tool.id) {
    return Fail(
        fmt::format("the request is for the tool {}, and this is {}", text::Quote(raw->tool), tool.id));
  }
  std::vector<std::string> names;
  for (const auto& [n, in] : raw->inputs) names.push_back(n);
  // Sorted names make the error name the alphabetically first unknown input, whatever order the
  // document used.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    if (!tool.InputNamed(n))
      return Fail(fmt::format("the request gives {}, which {} does not take", text::Quote(n), tool.id));
  }
  Request req;
  // The tool's own input order decides which missing or malformed input is reported first.
  for (const auto& input : tool.inputs) {
    const RequestInput* in = Given(*raw, input.name);
    if (!in)
      return Fail(fmt::format("the request gives no {}, which {} needs", text::Quote(input.name), tool.id));
    int ways = 0;
    for (const auto& [n, w] : raw->ways) {
      if (n == input.name) ways = w;
    }
    // Zero ways covers both {} and an input given as null; two or more covers e.g. text and path
    // together.
    if (ways != 1) {
      return Fail(
          fmt::format("the request gives {} {} ways - give it as exactly one of text, base64 and path",
                      text::Quote(input.name), ways));
    }
    if (in->path && in->path->empty()) {
      return Fail(fmt::format("the request gives {} as an empty path", text::Quote(input.name)));
    }
    // Checked last, so an input with both text and bad base64 is reported as 2 ways, not as bad
    // base64.
    if (std::find(raw->bad_base64.begin(), raw->bad_base64.end(), input.name) != raw->bad_base64.end()) {
      return Fail(
          fmt::format("the request gives {} as base64 that is not standard base64", text::Quote(input.name)));
    }
    // The map holds only the tool's declared inputs; any other name was refused above.
    req.inputs[input.name] = *in;
  }
  return req;
}

}  // namespace

// Wrapping here gives every error the "the request: " prefix, so the inner mismatch messages read
// "the request: the request ...".
Result<Request> ReadRequest(std::string_view data, const Tool& tool) {
  auto req = Read(data, tool);
  if (!req) return Fail(Wrapf("the request", req.error()));
  return req;
}

}  // namespace lv::toolkit
