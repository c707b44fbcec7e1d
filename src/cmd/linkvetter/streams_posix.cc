/*
 * On POSIX, ignores SIGPIPE so a closed reader gives write errors.
 */
#include <csignal>

#include "cmd/linkvetter/streams.h"

namespace lv::cmd {

void PrepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace lv::cmd
