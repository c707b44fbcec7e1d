/*
 * A POSIX build never runs under Wine, so the answer is fixed.
 */
#include "adapter/dns/wine_test.h"

namespace lv::dns {

bool UnderWine() {
  return false;
}

}  // namespace lv::dns
