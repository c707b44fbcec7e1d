#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "adapter/file/wide.h"
#include "cmd/linkvetter/console.h"
#include "cmd/linkvetter/environment.h"

namespace lv::cmd {
namespace {

// ReadConsoleW hands back what the console's line editing delivered, in UTF-16; the reader serves it
// as UTF-8, a part at a time.
struct ConsoleLines {
  HANDLE in;
  std::string pending;
  std::size_t at = 0;

  Result<std::size_t> Read(std::span<char> buf) {
    if (at == pending.size()) {
      wchar_t units[4096];
      DWORD got = 0;
      if (!ReadConsoleW(in, units, static_cast<DWORD>(std::size(units)), &got, nullptr))
        return Fail(file::WinError("ReadConsoleW", "the console", GetLastError()));
      if (got == 0) return 0;
      pending = file::Narrow(std::wstring_view(units, got));
      at = 0;
    }
    auto n = std::min(buf.size(), pending.size() - at);
    std::memcpy(buf.data(), pending.data() + at, n);
    at += n;
    return n;
  }
};

}  // namespace

std::function<Result<file::Reader>()> ConsolePort() {
  return []() -> Result<file::Reader> {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return Fail(Error::Of(kErrNothingPiped));
    // A character device is a console only when the console answers for it; NUL and the other
    // devices are character devices as well, and nothing is typed into them.
    DWORD mode = 0;
    if (GetFileType(in) != FILE_TYPE_CHAR || !GetConsoleMode(in, &mode))
      return Fail(Error::Of(kErrNothingPiped));
    auto lines = std::make_shared<ConsoleLines>(ConsoleLines{in, {}, 0});
    return file::Reader([lines](std::span<char> buf) { return lines->Read(buf); });
  };
}

}  // namespace lv::cmd
