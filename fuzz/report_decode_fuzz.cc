// Any input is either refused with a sentence or read as a report that keeps every rule, writes
// back to a document that reads as the same report, and renders as every page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/render/json.h"
#include "adapter/render/pages.h"
#include "core/report/verdict.h"
#include "core/validate/validate.h"

std::vector<std::string> LvFuzzSeeds() {
  lv::report::Report r;
  r.tool = {"linkvetter", "0.3.0"};
  r.run.target = "https://example.org/";
  r.run.privilege_level = lv::report::kPrivilegeUser;
  r.run.platform = {"linux", "amd64", lv::report::Tristate()};
  for (const auto& id : lv::layer::All()) {
    r.layers.push_back({id, lv::status::kPass, {}, "", std::vector<lv::report::Finding>{}});
  }
  r.layers[3] = {
      lv::layer::kL3, lv::status::kUnknown, lv::status::kTimeout, "one <address> \u2028 did not answer", {}};
  r.verdict = lv::report::Assess(r.layers);
  r.notes.push_back({lv::report::kNoteSkipped, lv::layer::kL2, "proxy", {}, "took too long"});
  return {*lv::render::Encode(r), "{\"schema_version\": \"2.5\"}", "\xEF\xBB\xBF{}", "\xFF\xFE{"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto read = lv::render::Decode(in);
  if (!read) {
    if (read.error().Text().empty()) std::abort();
    return 0;
  }
  if (!lv::validate::Validate(*read)) std::abort();
  auto written = lv::render::Encode(*read);
  if (!written) std::abort();
  auto again = lv::render::Decode(*written);
  if (!again || lv::render::Encode(*again).value_or("") != *written) std::abort();
  if (lv::render::Markdown().Page(*read).empty() || lv::render::HTML().Page(*read).empty()) std::abort();
  return 0;
}
