#include "cmd/linkvetter/mask.h"

namespace lv::cmd {

// Until the masking rules are wired in, complaints pass unchanged.
std::string MaskCredentials(std::string_view message) { return std::string(message); }

}  // namespace lv::cmd
