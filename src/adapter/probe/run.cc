/*
 * Builds the run errors and the two runners. Run starts a child with no environment given, and
 * Without filters this process's environment anew at each call before starting.
 */
#include "adapter/probe/run.h"

#include <algorithm>

#include <fmt/format.h>

#include "adapter/launch/launch.h"
#include "adapter/probe/start.h"

namespace lv::probe {

Error detail::NotAbsolute(const std::string& executable) {
  return Error::Of(kErrNotAbsolute, fmt::format("{}: \"{}\"", kErrNotAbsolute.text, executable));
}

Error detail::Stopped(const std::string& executable, const Error& done) {
  return done.Wrap(fmt::format("{} was stopped before it answered: {}", executable, done.Text()));
}

Error detail::LeftOpen(const std::string& executable) {
  return Error(
      fmt::format("{} left its output open after it was gone, and this program waited {}s for it: {}",
                  executable, kWaitDelay.count(), "the streams were still open"));
}

Result<Output> Run(const Context& ctx, const std::string& executable, const std::vector<std::string>& args) {
  return detail::Start(ctx, executable, args, std::nullopt);
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& entries,
                                            const std::vector<std::string>& names) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  std::vector<std::string> out;
  for (const auto& e : entries) {
    // The search for "=" starts at index 1, so a leading "=" stays in the name: "=X=1" is named
    // "=x". An entry with no "=" is all name.
    auto eq = e.empty() ? std::string::npos : e.find('=', 1);
    std::string name = lower(e.substr(0, eq));
    // Both sides are lowercased, so names always match ignoring case.
    bool dropped =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return lower(n) == name; });
    if (!dropped) out.push_back(e);
  }
  return out;
}

Runner Without(std::vector<std::string> names) {
  // names is captured by copy, so the runner outlives the caller's vector.
  return [names](const Context& ctx, const std::string& executable, const std::vector<std::string>& args) {
    return detail::Start(ctx, executable, args, EnvironmentWithout(launch::Environment(), names));
  };
}

}  // namespace lv::probe
