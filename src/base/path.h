// Paths held as UTF-8 strings, to and from std::filesystem::path. A path built from a narrow string is
// read in the system's narrow encoding, which on Windows is not UTF-8 and garbles every character past
// ASCII; through char8_t it is UTF-8 on every platform (on POSIX the bytes pass unchanged).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lv {

inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace lv
