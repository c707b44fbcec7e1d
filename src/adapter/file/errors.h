// The refusals of the file guard, as typed kinds callers can word for themselves, and the
// sentinels they recognise by identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"

namespace lv::file {

inline constexpr ErrorId kErrNotExist{"file does not exist"};
inline constexpr ErrorId kErrPermission{"permission denied"};
inline constexpr ErrorId kErrNotAnAppAlias{
    "not an app execution alias in the shape this program was measured on"};

// A path that leads to another machine. via is where a link or mapping leads; nullopt when the
// path itself names the other machine.
struct RemotePath : ErrorDetail {
  std::string path;
  std::optional<std::string> via;
  static Error Of(std::string path, std::optional<std::string> via = std::nullopt);
};

// The file type bits of a mode, with the values POSIX gives them; the Windows side reports the types
// it finds in the same bits.
inline constexpr std::uint32_t kTypeMask = 0170000;
inline constexpr std::uint32_t kTypeRegular = 0100000;
inline constexpr std::uint32_t kTypeFolder = 0040000;
inline constexpr std::uint32_t kTypeLink = 0120000;
inline constexpr std::uint32_t kTypePipe = 0010000;
inline constexpr std::uint32_t kTypeSocket = 0140000;
inline constexpr std::uint32_t kTypeCharDevice = 0020000;
inline constexpr std::uint32_t kTypeBlockDevice = 0060000;

// Something other than a regular file: reading it may never end.
struct NotRegular : ErrorDetail {
  std::string path;
  std::uint32_t mode = 0;  // st_mode as the platform gave it, or the type bits above
  bool IsFolder() const;
  static Error Of(std::string path, std::uint32_t mode);
  // The same kind for a listing, whose wording must not call a regular file irregular.
  static Error OfListing(std::string path, std::uint32_t mode);
};

struct TooLarge : ErrorDetail {
  std::string path;
  std::int64_t limit = 0;
  static Error Of(std::string path, std::int64_t limit);
};

// The file type of a mode the way ls shows it: "d---------" for a folder, "p---------" for a pipe.
std::string ModeText(std::uint32_t mode);

// "op path: what the system said", recognisable as ErrNotExist when nothing is there.
Error SysError(std::string_view op, std::string_view path, int errnum);

}  // namespace lv::file
