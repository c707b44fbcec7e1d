// The places besides the environment where this platform keeps proxy settings, each read into a
// lens. On Windows: the current user's Internet settings and the machine's default WinHTTP
// configuration, both through winhttp.dll. Elsewhere this build reads no such place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "core/proxy/lens.h"

namespace lv::proxyconf {

// Runs a platform tool and returns what it printed; for readers that ask one. Windows does not.
using Command = std::function<Result<std::string>(const std::vector<std::string>& argv)>;

// The platform's lenses in their fixed order; a place that cannot be read is an unreadable lens.
// Never fails. On Windows always "wininet", then "winhttp"; on Linux none.
std::vector<proxy::Lens> Read(const Context& ctx, const Command& command);

}  // namespace lv::proxyconf
