// The one way files named on the user's behalf are reached: never across the network, only
// regular files, and never more than a size cap.
#pragma once

#include <cstdint>
#include <string_view>

#include "adapter/file/ports.h"

namespace lv::file {

// A UNC path, a path beginning with "//", or a URL: opening it would reach another host.
bool IsRemote(std::string_view path);

// Opens through source after the remote checks; a limit above zero caps every reader it hands out.
Source Guarded(Record record, Resolve resolve, Source source, std::int64_t limit);
List GuardedList(Resolve resolve, Record record, List list);
AppAlias GuardedAppAlias(Resolve resolve, Record record, AppAlias alias);

}  // namespace lv::file
