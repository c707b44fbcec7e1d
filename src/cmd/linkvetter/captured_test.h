// An environment whose standard streams write into strings, for tests of the command layer.
#pragma once

#include <string>

#include "cmd/linkvetter/environment.h"

namespace lv::cmd {

struct Captured {
  std::string out, err;
  Environment env;
  Captured() {
    env.stdout_sink = [this](std::string_view b) -> Result<void> {
      out += b;
      return {};
    };
    env.stderr_sink = [this](std::string_view b) -> Result<void> {
      err += b;
      return {};
    };
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
};

}  // namespace lv::cmd
