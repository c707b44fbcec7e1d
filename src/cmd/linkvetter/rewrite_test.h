// Test support for the saved-report rewrite: a diagnosis with no network at all, fixed in time, and
// a fresh folder for the saved files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adapter/file/live.h"
#include "adapter/file/tempdir_test.h"
#include "cmd/linkvetter/captured_test.h"
#include "cmd/linkvetter/frame.h"

namespace lv::cmd {

// A run with no network at all, fixed in time, so two runs give the same report; files are read
// from this machine through the live guarded opener.
struct Bench : Captured {
  std::map<std::string, std::string> written;
  std::optional<std::string> piped;  // standard input; nothing means a console
  Bench() {
    env.now = [] { return report::Instant{} + std::chrono::hours(500000); };
    env.platform = report::Platform{"linux", "amd64", report::Tristate()};
    env.privilege = report::kPrivilegeUser;
    env.lookup_env = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    env.write_file = [this](const std::string& path, std::string_view bytes) -> Result<void> {
      written[path] = std::string(bytes);
      return {};
    };
    env.open_file = [](std::int64_t limit) { return file::Open(limit); };
    env.stdin_reader = [this]() -> Result<file::Reader> {
      if (!piped) return Fail(Error::Of(kErrNothingPiped));
      return file::StringReader(*piped, 4096);
    };
  }
  int Run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    // The monotonic clock stands still too, so every run takes the same (no) time.
    Context still([] { return Context::Clock::time_point{}; });
    int code = Guarded(still, args, env);
    return code;
  }
};

class Rewrite : public file::TempDirTest {};

}  // namespace lv::cmd
