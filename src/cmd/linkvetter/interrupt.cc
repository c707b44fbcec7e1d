#include "cmd/linkvetter/interrupt.h"

#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "cmd/linkvetter/fault.h"

namespace lv::cmd {
namespace {

std::mutex mu;
std::function<void()> first_cancel;
int seen = 0;

}  // namespace

void BindFirstInterrupt(std::function<void()> cancel) {
  std::lock_guard lock(mu);
  first_cancel = std::move(cancel);
}

void Interrupted(const std::function<void(std::string_view)>& write_stderr) {
  std::function<void()> cancel;
  bool first = false;
  {
    std::lock_guard lock(mu);
    first = ++seen == 1;
    if (first) cancel = first_cancel;
  }
  if (first) {
    if (cancel) cancel();
    return;
  }
  write_stderr(fmt::format("{}: interrupted again, leaving at once - no report was produced\n", kProgram));
  std::_Exit(130);
}

}  // namespace lv::cmd
