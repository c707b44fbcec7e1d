// The request document: a tool's inputs handed over in one JSON file, read strictly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "tool/spec/registry.h"

namespace lv::spec {

// One input as the request gives it: exactly one of the three is set.
struct RequestInput {
  std::optional<std::string> Text;
  std::optional<std::string> Bytes;  // decoded from "base64"
  std::optional<std::string> Path;
};

struct Request {
  std::map<std::string, RequestInput> Inputs;
};

// Every error reads "the request: ..." and names the first thing wrong.
Result<Request> ReadRequest(std::string_view data, const Tool& tool);

}  // namespace lv::spec
