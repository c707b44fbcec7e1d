/*
 * Answers the Destination questions by querying the descriptor on each call; the console functions
 * stay empty, so TERM and the locale decide.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "adapter/terminal/capability.h"

namespace lv::terminal {

Destination DescriptorDestination(int fd) {
  return Destination{
      .is_char_device =
          [fd] {
            struct stat st {};
            return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
          },
      .is_terminal = [fd] { return isatty(fd) == 1; },
  };
}

}  // namespace lv::terminal
