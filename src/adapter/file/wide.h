// What the Windows sides of the adapters share: the UTF-16 the system's calls take, and the
// system's error numbers as errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lv::file {

// UTF-8 to UTF-16 and back; an invalid sequence becomes U+FFFD.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// UTF-16 from the system (the command line, the environment) to UTF-8, where a lone surrogate keeps its
// own three-byte form instead of becoming U+FFFD. That form is not UTF-8, so a check of the text finds
// it and names where it is, as it would a byte that is not UTF-8 on POSIX.
std::string NarrowMarked(std::wstring_view utf16);

// What the system says for one of its error numbers (GetLastError, WSAGetLastError), lower-case first
// and without the final full stop; "system error N" when it has no words for it.
std::string SystemWords(std::uint32_t code);

// "op path: what the system said" for a GetLastError number, recognisable as ErrNotExist when nothing
// is there and as ErrPermission when access was denied.
Error WinError(std::string_view op, std::string_view path, std::uint32_t code);

}  // namespace lv::file
