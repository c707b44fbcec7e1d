// The request document: a tool's inputs handed over in one JSON file, read strictly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "tool/toolkit/registry.h"

namespace lv::toolkit {

// One input as the request gives it: exactly one of the three is set.
struct RequestInput {
  std::optional<std::string> text;
  std::optional<std::string> bytes;  // decoded from "base64"
  std::optional<std::string> path;
};

struct Request {
  std::map<std::string, RequestInput> inputs;
};

// Every error reads "the request: ..." and names the first thing wrong.
Result<Request> ReadRequest(std::string_view data, const Tool& tool);

}  // namespace lv::toolkit
