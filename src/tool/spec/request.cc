/*
 * Reads a request document in three passes. strictly parses the JSON and refuses duplicated names;
 * shape checks each member's kind and collects the values into Raw without judging them against
 * any tool; read then checks them against the tool's registry entry. Problems found while shaping
 * an input, such as bad base64, are only recorded, so read can report them in its own fixed order.
 * Each pass stops at the first problem, and ReadRequest puts "the request" in front of it.
 */
#include "tool/spec/request.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "core/base64/base64.h"
#include "core/jsontext/parse.h"
#include "tool/spec/document.h"

namespace lv::spec {
namespace {

using jsontext::Kind;
using jsontext::Value;

std::string_view kindWord(Kind k) {
  switch (k) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return "a boolean";
    case Kind::Number:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Array:
      return "an array";
    case Kind::Object:
      return "an object";
  }
  // Reached only if k holds a value outside the listed enumerators.
  return "a value";
}

// The shape decoder's complaints, in the words of a field-by-field decoder.
std::string wrongKind(std::string_view where, const Value& v, std::string_view want) {
  return fmt::format("{} is {}, and it has to be {}", where, kindWord(v.Kind), want);
}

// inputs and ways are parallel lists in document order, so an input given as null is still
// present, with zero ways, and is told apart from one that is absent.
struct Raw {
  std::string schema;
  std::string tool;
  std::vector<std::pair<std::string, RequestInput>> inputs;
  std::vector<std::pair<std::string, int>> ways;  // how many of text, base64, path each gives
  std::vector<std::string> emptyPaths;
  std::vector<std::string> badBase64;
};

Result<void> shapeOfInput(const std::string& name, const Value& v, Raw& raw) {
  std::string where = fmt::format("inputs.{}", name);
  // A null input is kept with nothing set, so read later reports it as given 0 ways rather than as
  // missing.
  if (v.Kind == Kind::Null) {
    raw.inputs.push_back({name, {}});
    raw.ways.push_back({name, 0});
    return {};
  }
  if (v.Kind != Kind::Object) return Fail(wrongKind(where, v, "an object"));
  RequestInput in;
  int ways = 0;
  for (const auto& m : v.Members) {
    if (m.Name != "text" && m.Name != "base64" && m.Name != "path") {
      return Fail(fmt::format("unknown field {} in {}", text::Quote(m.Name), where));
    }
    // A null member counts as not given: {"text":"a","path":null} is one way.
    if (m.Value.Kind == Kind::Null) continue;
    if (m.Value.Kind != Kind::String) return Fail(wrongKind(where + "." + m.Name, m.Value, "a string"));
    ++ways;
    if (m.Name == "text") {
      in.Text = m.Value.Text;
    } else if (m.Name == "path") {
      in.Path = m.Value.Text;
    } else {
      auto bytes = base64::Decode(m.Value.Text, {base64::Alphabet::kStandard, true, true});
      if (bytes) {
        in.Bytes = std::move(*bytes);
      } else {
        // Bad base64 still counts as a way and leaves Bytes set but empty; the name goes to
        // badBase64 so read reports it only after the way count and the empty-path check.
        in.Bytes = std::string();
        raw.badBase64.push_back(name);
      }
    }
  }
  raw.inputs.push_back({name, std::move(in)});
  raw.ways.push_back({name, ways});
  return {};
}

Result<Raw> shape(const Value& doc) {
  if (doc.Kind != Kind::Object) return Fail(wrongKind("the document", doc, "an object"));
  Raw raw;
  for (const auto& m : doc.Members) {
    const Value& v = m.Value;
    if (m.Name == "schema_version" || m.Name == "tool") {
      // A null or absent schema_version or tool leaves the string empty, which read then refuses
      // as a mismatch with "" quoted.
      if (v.Kind == Kind::Null) continue;
      if (v.Kind != Kind::String) return Fail(wrongKind(m.Name, v, "a string"));
      (m.Name == "tool" ? raw.tool : raw.schema) = v.Text;
    } else if (m.Name == "inputs") {
      if (v.Kind == Kind::Null) continue;
      if (v.Kind != Kind::Object) return Fail(wrongKind(m.Name, v, "an object"));
      for (const auto& in : v.Members) {
        if (auto ok = shapeOfInput(in.Name, in.Value, raw); !ok) return Fail(ok.error());
      }
    } else {
      return Fail(fmt::format("unknown field {}", text::Quote(m.Name)));
    }
  }
  return raw;
}

Result<Raw> strictly(std::string_view data) {
  auto parsed = jsontext::Parse(data);
  // The parser's own message is kept behind the words "the document ".
  if (!parsed) return Fail(parsed.error().Wrap("the document " + parsed.error().Text()));
  // Duplicates are refused before any shaping, and only the first one found is named, with its
  // path.
  if (!parsed->Duplicates.empty()) {
    const auto& d = parsed->Duplicates.front();
    return Fail(fmt::format("the document carries the name {} twice (at {})", text::Quote(d.Name),
                            text::Quote(d.Path)));
  }
  auto raw = shape(parsed->Value);
  if (!raw) return Fail(Wrapf("the document does not have the shape of the contract", raw.error()));
  return raw;
}

const RequestInput* given(const Raw& raw, std::string_view name) {
  for (const auto& [n, in] : raw.inputs) {
    if (n == name) return &in;
  }
  return nullptr;
}

Result<Request> read(std::string_view data, const Tool& tool) {
  auto raw = strictly(data);
  if (!raw) return Fail(raw.error());
  if (raw->schema != kSchemaVersion) {
    return Fail(fmt::format("the request has schema_version {}, and this program reads {}", text::Quote(raw->schema),
                            text::Quote(kSchemaVersion)));
  }
  if (raw->tool != tool.ID) {
    return Fail(fmt::format("the request is for the tool {}, and this is {}", text::Quote(raw->tool), tool.ID));
  }
  std::vector<std::string> names;
  for (const auto& [n, in] : raw->inputs) names.push_back(n);
  // Sorting makes the reported unknown input the alphabetically first rather than the first in the
  // document: given zz and aa, aa is named.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    if (!tool.InputNamed(n)) return Fail(fmt::format("the request gives {}, which {} does not take", text::Quote(n), tool.ID));
  }
  Request req;
  // Inputs are judged in the tool's registry order, each one as: present, exactly one way, no
  // empty path, valid base64.
  for (const auto& input : tool.Inputs) {
    const RequestInput* in = given(*raw, input.Name);
    if (!in) return Fail(fmt::format("the request gives no {}, which {} needs", text::Quote(input.Name), tool.ID));
    int ways = 0;
    for (const auto& [n, w] : raw->ways) {
      if (n == input.Name) ways = w;
    }
    if (ways != 1) {
      return Fail(fmt::format("the request gives {} {} ways - give it as exactly one of text, base64 and path",
                              text::Quote(input.Name), ways));
    }
    if (in->Path && in->Path->empty()) {
      return Fail(fmt::format("the request gives {} as an empty path", text::Quote(input.Name)));
    }
    if (std::find(raw->badBase64.begin(), raw->badBase64.end(), input.Name) != raw->badBase64.end()) {
      return Fail(fmt::format("the request gives {} as base64 that is not standard base64", text::Quote(input.Name)));
    }
    // Only the tool's own inputs reach the map, since unknown names were refused above.
    req.Inputs[input.Name] = *in;
  }
  return req;
}

}  // namespace

Result<Request> ReadRequest(std::string_view data, const Tool& tool) {
  auto req = read(data, tool);
  if (!req) return Fail(Wrapf("the request", req.error()));
  return req;
}

}  // namespace lv::spec
