// Any bytes are a request with exactly the tool's inputs, each given one way, or an error that
// begins "the request: ".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/toolkit/request.h"

std::vector<std::string> LvFuzzSeeds() {
  return {
      R"({"schema_version":"1.0","tool":"noproxy","inputs":{"list":{"text":"a,b"},"address":{"base64":"eA=="}}})",
      R"({"schema_version":"1.0","tool":"noproxy","inputs":{"list":{"path":"p"},"address":{"text":"","path":""}}})",
      R"({"schema_version":"1.0","tool":"noproxy","inputs":{"list":null,"list":{}}})"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const lv::toolkit::Tool& tool = *lv::toolkit::Find("noproxy");
  auto req = lv::toolkit::ReadRequest(in, tool);
  if (!req) {
    if (!req.error().Text().starts_with("the request: ")) std::abort();
    return 0;
  }
  if (req->inputs.size() != tool.inputs.size()) std::abort();
  for (const auto& [name, given] : req->inputs) {
    if (tool.InputNamed(name) == nullptr) std::abort();
    if (given.text.has_value() + given.bytes.has_value() + given.path.has_value() != 1) std::abort();
  }
  return 0;
}
