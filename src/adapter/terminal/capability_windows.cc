#include <io.h>
#include <windows.h>

#include "adapter/terminal/capability.h"

namespace lv::terminal {

Destination DescriptorDestination(int fd) {
  auto handle = [fd] { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); };
  auto consoleMode = [handle]() -> std::optional<std::uint32_t> {
    DWORD mode = 0;
    if (handle() == INVALID_HANDLE_VALUE || GetConsoleMode(handle(), &mode) == 0) return std::nullopt;
    return mode;
  };
  return Destination{
      .isCharDevice = [handle] { return handle() != INVALID_HANDLE_VALUE && GetFileType(handle()) == FILE_TYPE_CHAR; },
      .isTerminal = [consoleMode] { return consoleMode().has_value(); },
      .consoleMode = consoleMode,
      .outputCodePage = []() -> std::optional<std::uint32_t> {
        UINT codePage = GetConsoleOutputCP();
        if (codePage == 0) return std::nullopt;
        return codePage;
      },
  };
}

}  // namespace lv::terminal
