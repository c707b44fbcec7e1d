/*
 * Builds the typed file errors. Each Of fills a detail struct, words a message from it, and
 * attaches both through Error::With, so callers can read the fields back with As. SysError turns
 * an errno into text and, for missing files or denied access, into the kErrNotExist or
 * kErrPermission sentinel.
 */
#include "adapter/file/errors.h"

#include <cctype>
#include <cerrno>
#include <memory>
#include <system_error>

#include <fmt/format.h>

namespace lv::file {

Error RemotePath::Of(std::string path, std::optional<std::string> via) {
  auto d = std::make_shared<RemotePath>();
  d->path = std::move(path);
  d->via = std::move(via);
  constexpr std::string_view kTail =
      "not on this machine - opening it would connect to another host and authenticate as whoever is running this, so it was reported instead of opened";
  // With via, the text names where the link leads; without it, the path itself is the remote one.
  std::string text = d->via ? fmt::format("{} leads to {}, which is {}", d->path, *d->via, kTail)
                            : fmt::format("{} is {}", d->path, kTail);
  return Error::With(std::move(d), std::move(text));
}

bool NotRegular::IsFolder() const {
  // Only the type bits count, so 040755 masks to 040000 and is a folder.
  return (mode & kTypeMask) == kTypeFolder;
}

namespace {

// Shared by Of and OfListing, which differ only in wording.
Error NotRegularError(std::string path, std::uint32_t mode, std::string text) {
  auto d = std::make_shared<NotRegular>();
  d->path = std::move(path);
  d->mode = mode;
  return Error::With(std::move(d), std::move(text));
}

}  // namespace

Error NotRegular::Of(std::string path, std::uint32_t mode) {
  auto text = fmt::format(
      "{} is not a regular file ({}), and only a regular file is read, because reading anything else may wait for ever",
      path, ModeText(mode));
  return NotRegularError(std::move(path), mode, std::move(text));
}

Error NotRegular::OfListing(std::string path, std::uint32_t mode) {
  auto text = fmt::format("{} is not a folder ({}), so it was not listed", path, ModeText(mode));
  return NotRegularError(std::move(path), mode, std::move(text));
}

Error TooLarge::Of(std::string path, std::int64_t limit) {
  auto d = std::make_shared<TooLarge>();
  d->path = std::move(path);
  d->limit = limit;
  std::string text =
      fmt::format("{} is larger than the {} bytes this may be read under, so it was not handed to a parser",
                  d->path, limit);
  return Error::With(std::move(d), std::move(text));
}

std::string ModeText(std::uint32_t mode) {
  struct Letter {
    std::uint32_t type;
    char letter;
  };
  // The masked type equals at most one entry because the values differ; an unknown type keeps '?'.
  // Permission bits are never shown, so 0010644 yields "p---------".
  static constexpr Letter kLetters[] = {
      {kTypeRegular, '-'}, {kTypeFolder, 'd'},     {kTypeLink, 'l'},        {kTypePipe, 'p'},
      {kTypeSocket, 's'},  {kTypeCharDevice, 'c'}, {kTypeBlockDevice, 'b'},
  };
  char letter = '?';
  for (const auto& l : kLetters) {
    if ((mode & kTypeMask) == l.type) letter = l.letter;
  }
  return std::string(1, letter) + "---------";
}

Error SysError(std::string_view op, std::string_view path, int errnum) {
  std::string said = std::generic_category().message(errnum);
  // Lowers the message's first letter so it reads on after the colon.
  if (!said.empty()) said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
  std::string text =
      path.empty() ? fmt::format("{}: {}", op, said) : fmt::format("{} {}: {}", op, path, said);
  // ENOENT, EACCES and EPERM become recognisable sentinels; any other errno gives a plain error
  // carrying only the text.
  if (errnum == ENOENT) return Error::Of(kErrNotExist, std::move(text));
  if (errnum == EACCES || errnum == EPERM) return Error::Of(kErrPermission, std::move(text));
  return Error(std::move(text));
}

}  // namespace lv::file
