// Test stand-ins for the helper functions and the answer grammar: dnsResolve through the bounded
// resolver (recorded as unanswered without one), and entries counted as the non-blank pieces between
// semicolons.
#pragma once

#include <string>
#include <string_view>

#include "adapter/pac/sandbox.h"
#include "base/text.h"

namespace lv::pac::testing {

inline std::size_t CountEntries(std::string_view answer) {
  std::size_t n = 0;
  while (true) {
    const auto semi = answer.find(';');
    if (!text::TrimSpace(answer.substr(0, semi)).empty()) ++n;
    if (semi == std::string_view::npos) return n;
    answer.remove_prefix(semi + 1);
  }
}

inline lv::Result<void> InjectResolve(HelperScope& scope) {
  if (!scope.engine.Define("dnsResolve", [&scope](const std::vector<interp::Arg>& args) {
        if (!scope.resolve.Available()) {
          if (scope.record.unanswered.empty()) scope.record.unanswered.push_back("dnsResolve");
          return interp::Reply::Null();
        }
        auto answer = scope.resolve(args.empty() ? std::string() : args[0].Text);
        if (!answer || answer->empty()) return interp::Reply::Null();
        return interp::Reply::Of(answer->front());
      })) {
    return Fail("dnsResolve could not be defined");
  }
  return {};
}

inline Sandbox HelperSandbox() {
  Sandbox s;
  s.Inject = InjectResolve;
  s.Entries = CountEntries;
  return s;
}

}  // namespace lv::pac::testing
