// Process entry: a lone "--pac-sandbox" makes this process a PAC sandbox child; anything else is an
// invocation of the command line.
#include <unistd.h>

#include <expected>
#include <string>
#include <vector>

#include "base/context.h"
#include "cmd/linkvetter/arguments.h"
#include "cmd/linkvetter/frame.h"
#include "cmd/linkvetter/interrupt.h"
#include "cmd/linkvetter/routes.h"
#include "cmd/linkvetter/streams.h"

namespace {

// Arguments that could not be taken are refused once the streams and the environment are there to say so.
int MainCode(const std::expected<std::vector<std::string>, lv::cmd::Fault>& args) {
  using lv::cmd::Environment;
  lv::cmd::PrepareStandardStreams();
  // The context and the watcher come first, so that an interrupt while the ports are built already
  // cancels the run, and no thread exists yet that could take the signal in the watcher's place.
  lv::ScopedContext ctx{lv::Context()};
  lv::cmd::BindFirstInterrupt([&ctx] { ctx.Cancel(); });
  lv::cmd::StartInterruptWatcher(
      [](std::string_view line) { (void)!::write(STDERR_FILENO, line.data(), line.size()); });
  Environment env = lv::cmd::LiveEnvironment();
  int code = args ? lv::cmd::Guarded(ctx, *args, env) : lv::cmd::Complain(args.error(), env);
  lv::cmd::BindFirstInterrupt(nullptr);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = lv::cmd::Arguments(argc, argv);
  if (args && args->size() == 1 && args->front() == "--pac-sandbox") return lv::cmd::ServePACSandbox();
  return MainCode(args);
}
