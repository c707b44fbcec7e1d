// Compiled by the base package's tests, which expect the compiler to refuse the dropped Result below.
#include "base/error.h"

lv::Result<int> Count() {
  return 3;
}

void Drop() {
  Count();
}
