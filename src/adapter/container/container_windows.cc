/*
 * Supplies the live Windows port, a single registry read of ContainerType, which Live hands to the
 * shared Detect.
 */
#include <windows.h>

#include "adapter/container/container.h"
#include "adapter/file/wide.h"

namespace lv::container {

WindowsEvidence LiveWindowsEvidence() {
  return WindowsEvidence{.container_type = []() -> Result<std::optional<std::uint32_t>> {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS code = ::RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control",
                                        L"ContainerType", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // An absent value is the ordinary case outside a container, so it becomes nullopt rather than
    // an error; any other failing code is reported with its number.
    if (code == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (code != ERROR_SUCCESS)
      return Fail(file::WinError("reading", "ContainerType", static_cast<std::uint32_t>(code)));
    return static_cast<std::uint32_t>(value);
  }};
}

Answer Live() {
  return Detect(LiveWindowsEvidence());
}

}  // namespace lv::container
