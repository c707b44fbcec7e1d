/*
 * On Windows, switches standard input, output and error to binary mode.
 */
#include <fcntl.h>
#include <io.h>

#include <initializer_list>

#include "cmd/linkvetter/streams.h"

namespace lv::cmd {

void PrepareStandardStreams() {
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
}

}  // namespace lv::cmd
