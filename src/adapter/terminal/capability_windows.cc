/*
 * Answers the Destination questions for a CRT descriptor through its OS handle, which is looked up
 * afresh on each call.
 */
#include <io.h>
#include <windows.h>

#include "adapter/terminal/capability.h"

namespace lv::terminal {

Destination DescriptorDestination(int fd) {
  auto handle = [fd] { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); };
  // This also serves as is_terminal, so on Windows a terminal is any handle that GetConsoleMode
  // accepts.
  auto console_mode = [handle]() -> std::optional<std::uint32_t> {
    DWORD mode = 0;
    if (handle() == INVALID_HANDLE_VALUE || GetConsoleMode(handle(), &mode) == 0) return std::nullopt;
    return mode;
  };
  return Destination{
      .is_char_device =
          [handle] { return handle() != INVALID_HANDLE_VALUE && GetFileType(handle()) == FILE_TYPE_CHAR; },
      .is_terminal = [console_mode] { return console_mode().has_value(); },
      .console_mode = console_mode,
      .output_code_page = []() -> std::optional<std::uint32_t> {
        UINT code_page = GetConsoleOutputCP();
        // GetConsoleOutputCP returns 0 on failure, which is reported as no answer.
        if (code_page == 0) return std::nullopt;
        return code_page;
      },
  };
}

}  // namespace lv::terminal
