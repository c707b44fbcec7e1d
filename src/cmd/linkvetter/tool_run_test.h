// Runs the tool command line with the live file guard and substitutes for the streams.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "adapter/file/live.h"
#include "cmd/linkvetter/captured_test.h"
#include "cmd/linkvetter/routes.h"
#include "cmd/linkvetter/tool.h"

namespace lv::cmd {

struct Run {
  int code;
  std::string out, err;
};

// piped: nullopt for a console (nothing piped), else the bytes piped in.
inline Run Tool(std::vector<std::string> args, std::optional<std::string> piped = std::nullopt,
                std::optional<keys::KeyTerminal> keys = std::nullopt) {
  Captured c;
  c.env.open_file = [](std::int64_t limit) { return file::Open(limit); };
  c.env.now = [] { return std::chrono::system_clock::now(); };
  c.env.capability = [](bool) { return terminal::Capability{}; };
  c.env.stdin_reader = [piped]() -> Result<file::Reader> {
    if (!piped) return Fail(Error::Of(kErrNothingPiped));
    return file::StringReader(*piped, 7);
  };
  c.env.keys = [keys] { return keys; };
  int code = RunTool(Context(), args, c.env);
  return {code, c.out, c.err};
}

}  // namespace lv::cmd
