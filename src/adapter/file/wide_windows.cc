/*
 * Converts between UTF-8 and the UTF-16 that Windows calls take, and turns Windows error numbers
 * into text and into Error values. Wide and Narrow use the system converters in two passes, first
 * to size the output and then to fill it; NarrowMarked encodes by hand so that a lone surrogate
 * survives in its own three-byte form. WinError builds on SystemWords and tags the not-found and
 * access-denied codes so callers can test for them.
 */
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
  // The first call, with no buffer, only counts the UTF-16 units needed; the length is passed
  // explicitly, so no terminator is counted or written, and the second call fills exactly that
  // many.
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int size = static_cast<int>(utf16.size());
  // The same two passes in the other direction, counting UTF-8 bytes first.
  int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

namespace {

bool High(wchar_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool Low(wchar_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Writes one code point in the UTF-8 shape chosen by its range: one byte below 0x80, two below
// 0x800, three below 0x10000, four above. U+20AC becomes E2 82 AC; a lone 0xD800 becomes ED A0 80,
// the three-byte form the header describes.
void Append(std::string& out, char32_t cp) {
  auto put = [&out](unsigned v) { out += static_cast<char>(v); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string NarrowMarked(std::wstring_view utf16) {
  std::string out;
  // One byte per unit is only a starting size; many characters take more.
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const wchar_t u = utf16[i];
    // A high surrogate joins only a low one right after it; a low one first, or a high one at the
    // end, goes through alone.
    if (High(u) && i + 1 < utf16.size() && Low(utf16[i + 1])) {
      // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
      // four bytes.
      Append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      Append(out, static_cast<char32_t>(u));  // a lone surrogate included
    }
  }
  return out;
}

std::string SystemWords(std::uint32_t code) {
  wchar_t* message = nullptr;
  // The system allocates the buffer and stores its address in message, freed below with LocalFree;
  // IGNORE_INSERTS keeps any %1-style placeholders literal, and language 0 lets the system choose.
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string said = n > 0 ? Narrow(std::wstring_view(message, n)) : std::string();
  if (message != nullptr) ::LocalFree(message);
  // System messages end with a line break and usually a full stop; trimming first leaves the stop
  // last so it can go, then the first letter is lowered, so "The system cannot find the file
  // specified." becomes "the system cannot find the file specified".
  said = std::string(text::TrimSpace(said));
  if (said.ends_with('.')) said.pop_back();
  // With no text from the system, or only spaces, the number itself is named.
  if (said.empty()) return fmt::format("system error {}", code);
  said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
  return said;
}

Error WinError(std::string_view op, std::string_view path, std::uint32_t code) {
  const std::string said = SystemWords(code);
  // With an empty path the text is just "op: words".
  std::string text =
      path.empty() ? fmt::format("{}: {}", op, said) : fmt::format("{} {}: {}", op, path, said);
  // Both not-found codes count as nothing there, so callers can test for kErrNotExist without
  // knowing the Windows number.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    return Error::Of(kErrNotExist, std::move(text));
  if (code == ERROR_ACCESS_DENIED) return Error::Of(kErrPermission, std::move(text));
  return Error(std::move(text));
}

}  // namespace lv::file
