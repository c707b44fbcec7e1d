#include <windows.h>

#include <cctype>

#include <fmt/format.h>

#include "adapter/file/errors.h"
#include "adapter/file/wide.h"
#include "base/text.h"

namespace lv::file {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int size = static_cast<int>(utf8.size());
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int size = static_cast<int>(utf16.size());
  int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string SystemWords(std::uint32_t code) {
  wchar_t* message = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string said = n > 0 ? Narrow(std::wstring_view(message, n)) : std::string();
  if (message != nullptr) ::LocalFree(message);
  said = std::string(text::TrimSpace(said));
  if (said.ends_with('.')) said.pop_back();
  if (said.empty()) return fmt::format("system error {}", code);
  said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
  return said;
}

Error WinError(std::string_view op, std::string_view path, std::uint32_t code) {
  const std::string said = SystemWords(code);
  std::string text =
      path.empty() ? fmt::format("{}: {}", op, said) : fmt::format("{} {}: {}", op, path, said);
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    return Error::Of(kErrNotExist, std::move(text));
  if (code == ERROR_ACCESS_DENIED) return Error::Of(kErrPermission, std::move(text));
  return Error(std::move(text));
}

}  // namespace lv::file
