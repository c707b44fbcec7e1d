// PEM blocks found in a text, and what surrounds them.
#pragma once

#include <string_view>
#include <vector>

#include "tool/derinput/derinput.h"

namespace lv::derinput {

struct Found {
  std::vector<Block> blocks;
  bool outside = false;  // text other than white space around the blocks
  int begins = 0;        // occurrences of "-----BEGIN ", read or not
};

// Every well-formed block: a BEGIN line at the start of a line, optional headers, base64, and the
// END line of the same type. A block that is not well-formed is passed over.
Found DecodePEM(std::string_view raw);

}  // namespace lv::derinput
