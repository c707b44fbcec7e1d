// The console on standard input for the plain paste prompt, where this build has one.
#pragma once

#include <functional>

#include "adapter/file/reader.h"
#include "base/error.h"

namespace lv::cmd {

// On Windows: a reader of the console's own edited lines as UTF-8, or ErrNothingPiped when standard
// input is not a console (a file, a pipe, NUL or another character device). Elsewhere empty: the raw
// key terminal takes pastes there.
std::function<Result<file::Reader>()> ConsolePort();

}  // namespace lv::cmd
