/*
 * Words a failed read of a file named by a switch as one sentence and tags it with the
 * configuration exit code. Sentence tests the error against each known kind in a fixed order and
 * returns the first match, so a too-large error wrapped in another still reads as too large, and
 * anything it does not recognise falls back to the error's own text.
 */
#include "adapter/file/unreadable.h"

#include <fmt/format.h>

#include "adapter/file/errors.h"

namespace lv::file {

namespace {

std::string Sentence(std::string_view by, std::string_view what, std::string_view too_large,
                     std::string_view path, const Error& err) {
  if (As<TooLarge>(err))
    return fmt::format("{} names {}, which is {} so it was not read", by, path, too_large);
  if (auto remote = As<RemotePath>(err)) {
    // Formatted at run time because its one {} takes what; the same closing ends both remote
    // sentences.
    constexpr std::string_view kCopy =
        "and opening it would connect there as you. Copy the {} to this machine and name the copy";
    // via holds where the path leads when it reaches another machine through a link, and the
    // sentence names that place.
    if (remote->via) {
      return fmt::format("{} names {}, which leads to {} on another machine, ", by, path, *remote->via) +
             fmt::format(fmt::runtime(kCopy), what);
    }
    return fmt::format("{} names {}, which is on another machine, ", by, path) +
           fmt::format(fmt::runtime(kCopy), what);
  }
  if (auto odd = As<NotRegular>(err)) {
    // A folder gets a hint to name the file inside it; any other kind that is not a regular file,
    // such as a pipe, is refused because reading it could block.
    if (odd->IsFolder())
      return fmt::format("{} names {}, which is a folder. Name the {} file in it", by, path, what);
    return fmt::format("{} names {}, which is not a file, and reading it could wait for ever", by, path);
  }
  if (err.Is(kErrNotExist)) return fmt::format("{} names {}, and nothing is there", by, path);
  // Last resort: the error's full text after the colon.
  return fmt::format("{} names {}, which could not be read: {}", by, path, err.Text());
}

}  // namespace

Unreadable UnreadableNamed(std::string_view by, std::string_view what, std::string_view too_large,
                           std::string_view path, const Error& err) {
  return {exitcode::kConfig, Sentence(by, what, too_large, path, err)};
}

}  // namespace lv::file
