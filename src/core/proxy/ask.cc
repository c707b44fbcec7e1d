// The proxy question: one finding per place, the comparison, every script asked and graded.
#include "core/proxy/layer_internal.h"

namespace lv::proxy {
namespace {

// clang-format off
constexpr std::string_view kNotRead = "this layer was asked for its answer before this machine's proxy configuration had been read at all, which is a gap in linkvetter rather than anything about this machine";
constexpr std::string_view kNoEvaluate = "this run was given no way to fetch an automatic configuration script, which is a gap in linkvetter rather than anything about this machine";
// clang-format on

}  // namespace

// Keeps the addresses of endpoints that carry no skip reason, in endpoint order; the address text
// is left as stored.
std::vector<std::string> Result::Dialable() const {
  std::vector<std::string> out;
  for (const auto& e : endpoints) {
    if (!e.skip) out.push_back(e.address);
  }
  return out;
}

Result Ask(const Context& ctx, const Input& in, const Reading& reading) {
  using namespace layer_internal;
  Result r;
  // With no lenses there is nothing to grade. The reading's own failure text is preferred, and
  // kNotRead is used only when the reading recorded none.
  if (reading.lenses.empty()) {
    r.status = status::kUnknown;
    r.reason = status::kProbeError;
    r.detail = reading.failure.value_or(std::string(kNotRead));
    return r;
  }
  // The findings order is fixed: one per lens, then the divergence finding only if the comparison
  // ran, then one per script.
  for (const auto& lens : reading.lenses) r.findings.push_back(StackFinding(lens, in.target));
  auto comparison = Compare(reading.lenses);
  if (comparison.compared) r.findings.push_back(DivergenceFinding(reading.lenses, comparison));

  // Answers are written into a copy, leaving the const reading untouched. GradeOf and EndpointsOf
  // run afterwards, so they see the evaluated answers.
  std::vector<Script> scripts = reading.scripts;
  for (auto& s : scripts) {
    if (in.evaluate) {
      s.answer = in.evaluate(ctx, s.url);
    } else {
      s.answer = ScriptAnswer{false, std::string(kNoEvaluate), {}};
    }
    r.findings.push_back(ScriptFinding(s, in.target));
  }
  auto grade = GradeOf(reading.lenses, scripts, comparison, in.target);
  r.status = grade.status;
  r.reason = grade.reason;
  r.detail = grade.detail;
  r.endpoints = EndpointsOf(reading.lenses, scripts, in.target);
  return r;
}

}  // namespace lv::proxy
