/*
 * Forwards command-line complaints unchanged to the shared credential masker.
 */
#include "cmd/linkvetter/mask.h"

#include "core/redact/credentials.h"

namespace lv::cmd {

std::string MaskCredentials(std::string_view message) {
  return redact::MaskCredentials(message);
}

}  // namespace lv::cmd
