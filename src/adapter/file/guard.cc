/*
 * Wraps the file ports. A path is refused when its text names another host, when its resolved link
 * target does, or when a needed port is missing; only then does the port run. Each call reports
 * its path and outcome to the optional record callback once. Guarded also caps readers when the
 * limit is positive; note that it takes record before resolve.
 */
#include "adapter/file/guard.h"

#include <fmt/format.h>

#include "adapter/file/errors.h"
#include "base/text.h"

namespace lv::file {

bool IsRemote(std::string_view path) {
  path = text::TrimSpace(path);
  if (path.starts_with("\\\\") || path.starts_with("//")) return true;
  return path.size() > 1 && path.find("://", 1) != std::string_view::npos;
}

namespace {

void Tell(const Record& record, const std::string& path, bool ok) {
  if (record) record(path, ok);
}

// Refuses a path that is remote itself or through a link. verb finishes "it was not ...".
Result<> RefuseRemote(const Resolve& resolve, const std::string& path, std::string_view verb) {
  // The text check comes first, so a remote path is never handed to resolve.
  if (IsRemote(path)) return Fail(RemotePath::Of(path));
  if (!resolve) {
    return Fail(fmt::format(
        "no way to resolve symbolic links was supplied, so {} was not {} - a link can point off this machine and the check for that cannot be skipped",
        path, verb));
  }
  auto resolved = resolve(path);
  if (!resolved) {
    // Nothing there: the open itself says so.
    if (resolved.error().Is(kErrNotExist)) return {};
    // Wrapf keeps the resolver's error as the cause, so Is still recognises it.
    return Fail(Wrapf(
        fmt::format(
            "{} could not be resolved, so whether it leads off this machine is unknown and it was not {}",
            path, verb),
        resolved.error()));
  }
  // A target equal to the path has already passed the text check above.
  if (*resolved != path && IsRemote(*resolved)) return Fail(RemotePath::Of(path, *resolved));
  return {};
}

// The checks, then the port (or the refusal when it is missing), telling record the outcome.
template <class Port>
auto Guard(const Resolve& resolve, const Record& record, const Port& port, std::string_view verb,
           std::string_view missing, const std::string& path) -> decltype(port(path)) {
  if (auto ok = RefuseRemote(resolve, path, verb); !ok) {
    Tell(record, path, false);
    return Fail(ok.error());
  }
  if (!port) {
    Tell(record, path, false);
    // missing holds one {} for the path and is only known at run time, hence fmt::runtime.
    return Fail(fmt::format(fmt::runtime(missing), path));
  }
  auto got = port(path);
  Tell(record, path, got.has_value());
  return got;
}

}  // namespace

Source Guarded(Record record, Resolve resolve, Source source, std::int64_t limit) {
  return [=](const std::string& path) -> Result<Reader> {
    auto r = Guard(resolve, record, source, "opened", "no file source was supplied, so {} could not be read",
                   path);
    // A limit of zero or less hands the reader out uncapped; a failure passes through unchanged.
    if (!r || limit <= 0) return r;
    return Capped(std::move(*r), path, limit);
  };
}

List GuardedList(Resolve resolve, Record record, List list) {
  return [=](const std::string& path) {
    return Guard(resolve, record, list, "reached",
                 "no directory source was supplied, so {} could not be listed", path);
  };
}

AppAlias GuardedAppAlias(Resolve resolve, Record record, AppAlias alias) {
  return [=](const std::string& path) {
    return Guard(resolve, record, alias, "reached",
                 "no way to read an app execution alias was supplied, so {} was not read", path);
  };
}

}  // namespace lv::file
