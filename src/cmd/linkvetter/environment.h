// The record of live ports. Built once per process and passed by value to every step, so that every
// step runs with substitutes in tests. An empty function means this build lacks the capability; the
// step that needs it then fails or degrades with its own sentence.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::cmd {

// Where bytes go: standard output, standard error. A failed write is an error value.
using Sink = std::function<Result<void>(std::string_view)>;

struct Environment {
  Sink stdout_;
  Sink stderr_;
  std::function<std::chrono::system_clock::time_point()> now;
  std::string privilege;
  std::string home;
  std::function<std::optional<std::string>(std::string_view)> lookupEnv;
  std::function<Result<void>(const std::string& path, std::string_view bytes)> writeFile;
};

// The ports of this process: its streams, clock and environment.
Environment LiveEnvironment();

}  // namespace lv::cmd
