// The interface an IPv6 zone names.
#pragma once

#include <string>

#include "base/error.h"

namespace lv::dial {

// The zone is neither the name nor the index of an interface of this machine.
inline constexpr ErrorId kErrNoSuchZone{"the zone names no interface of this machine"};

// The index of the interface a zone names: by its name, else by its index written as a number (the
// form Windows shows). kErrNoSuchZone when no interface answers to either.
Result<unsigned> ZoneIndex(const std::string& zone);

// The platform's two questions behind it. InterfaceIndex gives 0 for no such name; the error of
// either is the platform's, when it could not be asked at all.
Result<unsigned> InterfaceIndex(const std::string& name);
Result<bool> InterfaceExists(unsigned index);

}  // namespace lv::dial
