// The interface an IPv6 zone names.
#pragma once

#include <string>

namespace lv::dial {

// The index of the interface with this name; 0 when there is none (or, on Windows, where a zone is
// written as the index itself, always).
unsigned InterfaceIndex(const std::string& name);

}  // namespace lv::dial
