#include <fmt/format.h>

#include "core/machine/machine.h"
#include "core/machine/variables.h"
#include "core/report/vocabulary.h"

namespace lv::machine {
namespace {

// The value never enters the summary: masking handles the body's value, and the summary is shown
// on surfaces that know nothing about which fields carry secrets.
std::string SummaryFor(std::string_view name, const std::optional<std::string>& value) {
  if (!value) return fmt::format("{} is not set", name);
  if (value->empty()) return fmt::format("{} is set to nothing", name);
  return fmt::format("{} is set", name);
}

const report::Source& SourceFor(const std::optional<std::string>& value) {
  return value ? report::kSourceDetected : report::kSourceDefault;
}

report::Finding FindingFor(std::string_view name, const Lookup& lookup) {
  std::optional<std::string> value = lookup(name);
  report::Finding f;
  f.kind = report::kKindEnvironmentVariable;
  f.summary = SummaryFor(name, value);
  f.source = SourceFor(value);
  f.environment_variable = report::EnvironmentVariable{
      .name = std::string(name),
      .value = value.value_or(""),
      .set = value.has_value(),
  };
  return f;
}

}  // namespace

Result Read(const Lookup& lookup) {
  if (!lookup) {
    return Result{
        .status = status::kUnknown,
        .reason = status::kProbeError,
        .detail =
            "no way to read the environment was supplied, so nothing about this machine's context was established",
    };
  }
  Result r{.status = status::kPass};
  for (std::string_view name : Variables()) r.findings.push_back(FindingFor(name, lookup));
  r.detail = fmt::format("read {} environment variables that decide trust and proxying", Variables().size());
  return r;
}

}  // namespace lv::machine
