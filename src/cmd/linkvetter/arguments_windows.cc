/*
 * Reads the command line and environment variables from the system in UTF-16 and converts them to
 * UTF-8, refusing an argument whose converted form is not UTF-8.
 */
#include <windows.h>

#include <shellapi.h>

#include <fmt/format.h>

#include "adapter/file/wide.h"
#include "cmd/linkvetter/arguments.h"
#include "cmd/linkvetter/not_utf8.h"

namespace lv::cmd {

std::expected<std::vector<std::string>, Fault> ArgumentsFromWide(std::span<const std::wstring_view> wide) {
  std::vector<std::string> out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    out.push_back(file::NarrowMarked(wide[i]));
    const std::string name = fmt::format("command-line argument {}", i + 1);
    // The check stops at the first argument that fails; arguments are numbered from 1, after the
    // program's name.
    if (auto fault = NotUTF8(name, out.back(), exitcode::kUsage)) return std::unexpected(*fault);
  }
  return out;
}

std::expected<std::vector<std::string>, Fault> Arguments(int, char**) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr) {
    return std::unexpected(Fault{exitcode::kRuntime, fmt::format("the command line could not be read: {}",
                                                                 file::SystemWords(::GetLastError()))});
  }
  // These views point into argv's memory, so ArgumentsFromWide must finish before the LocalFree
  // below. std::min skips the program's name only when there is one.
  std::vector<std::wstring_view> wide(argv + std::min(argc, 1), argv + argc);
  auto out = ArgumentsFromWide(wide);
  ::LocalFree(argv);
  return out;
}

std::optional<std::string> Variable(std::string_view name) {
  const std::wstring wide_name = file::Wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return file::NarrowMarked(value);
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was too small
  }
}

}  // namespace lv::cmd
