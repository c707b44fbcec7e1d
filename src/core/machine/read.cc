#include <fmt/format.h>

#include "core/machine/machine.h"
#include "core/machine/variables.h"
#include "core/report/vocabulary.h"

namespace lv::machine {
namespace {

// The value never enters the summary: masking handles the body's value, and the summary is shown
// on surfaces that know nothing about which fields carry secrets.
std::string summaryFor(std::string_view name, const std::optional<std::string>& value) {
  if (!value) return fmt::format("{} is not set", name);
  if (value->empty()) return fmt::format("{} is set to nothing", name);
  return fmt::format("{} is set", name);
}

const report::Source& sourceFor(const std::optional<std::string>& value) {
  return value ? report::SourceDetected : report::SourceDefault;
}

report::Finding findingFor(std::string_view name, const Lookup& lookup) {
  std::optional<std::string> value = lookup(name);
  report::Finding f;
  f.Kind = report::KindEnvironmentVariable;
  f.Summary = summaryFor(name, value);
  f.Source = sourceFor(value);
  f.EnvironmentVariable = report::EnvironmentVariable{
      .Name = std::string(name),
      .Value = value.value_or(""),
      .Set = value.has_value(),
  };
  return f;
}

}  // namespace

Result Read(const Lookup& lookup) {
  if (!lookup) {
    return Result{
        .Status = status::UNKNOWN,
        .Reason = status::ProbeError,
        .Detail =
            "no way to read the environment was supplied, so nothing about this machine's "
            "context was established",
    };
  }
  Result r{.Status = status::PASS};
  for (std::string_view name : variables()) r.Findings.push_back(findingFor(name, lookup));
  r.Detail = fmt::format("read {} environment variables that decide trust and proxying", variables().size());
  return r;
}

}  // namespace lv::machine
