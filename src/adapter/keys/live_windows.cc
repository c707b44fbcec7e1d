#include "adapter/keys/keys.h"

namespace lv::keys {

// A Windows console is never switched to raw key input: a paste there goes through the plain prompt,
// which reads one line as the console's own line editing delivers it.
std::optional<KeyTerminal> Open() {
  return std::nullopt;
}

}  // namespace lv::keys
