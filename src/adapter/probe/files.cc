/*
 * Reads what the probes need through injected Source and Lister functions: how a file ends, the
 * distribution's ID, the first bundle that exists, and CA directories. Gather underlies both
 * directory readers, appending each file after a line break under entry and byte ceilings.
 * HashedAnchors keeps only hashed names, while WeighDirectories adds directories to a bundle one
 * at a time and verifies the chain again after each. A missing file or directory is skipped; other
 * errors stop the read.
 */
#include "adapter/probe/files.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include "adapter/file/errors.h"
#include "adapter/probe/verify_internal.h"

namespace lv::probe {
namespace {

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Appends every file of dir (or only the hashed ones) to into, within the ceilings.
Result<void> Gather(const file::Source& source, const Lister& files, const std::string& dir,
                    const CADirectories& c, bool hashed_only, std::string& into, std::size_t& bytes) {
  static const RE2 kHashed("[0-9a-f]{8}\\.[0-9]+");
  // Asks for one entry past the ceiling, so a folder holding more than the ceiling is told apart
  // from one holding exactly that many.
  auto entries = files(dir, c.entry_ceiling + 1);
  if (!entries) return Fail(entries.error());
  if (entries->size() > c.entry_ceiling) return Fail(Error::Of(kErrDirectoryTooLarge));
  for (const auto& path : *entries) {
    if (hashed_only && !RE2::FullMatch(BaseName(path), kHashed)) continue;
    auto reader = source(path);
    if (!reader && Is(reader.error(), file::kErrNotExist)) continue;  // gone since the listing
    if (!reader) return Fail(reader.error());
    auto content = file::ReadAll(*reader);
    if (!content) return Fail(content.error());
    // The one counts the line break put before each file; bytes is shared across directories by
    // the callers, so the ceiling bounds their total.
    bytes += content->size() + 1;
    if (bytes > c.byte_ceiling) return Fail(Error::Of(kErrDirectoryTooLarge));
    into += '\n';
    into += *content;
  }
  return {};
}

}  // namespace

CADirectories LinuxCADirectories() {
  return CADirectories{{"/etc/ssl/certs", "/etc/pki/tls/certs"}, 4096, 67108864};
}

CADirectories CADirectoriesOn(const std::string& platform) {
  // Other platforms get no paths, so the directory readers read nothing there.
  return platform == "linux" ? LinuxCADirectories() : CADirectories{};
}

report::FileEnd ReadEndOf(const file::Source& source, const std::string& path) {
  auto reader = source(path);
  if (!reader) return report::FileEnd::kUnknown;
  char buf[65536];
  std::int64_t total = 0;
  // Starts as a line feed, so an empty file counts as ending in one.
  char last = '\n';
  for (;;) {
    auto n = reader->Read(buf);
    if (!n) return report::FileEnd::kUnknown;
    if (*n == 0) break;
    total += static_cast<std::int64_t>(*n);
    if (total > kEndCeiling) return report::FileEnd::kUnknown;
    last = buf[*n - 1];
  }
  return last == '\n' ? report::FileEnd::kLineFeed : report::FileEnd::kNoLineFeed;
}

std::string Distribution(const file::Source& source, std::span<const std::string_view> releases) {
  static const RE2 kValid("[a-z0-9._-]{1,64}");
  for (auto candidate : releases) {
    auto reader = source(std::string(candidate));
    if (!reader && Is(reader.error(), file::kErrNotExist)) continue;
    // Only the first release file that exists is read; an error on it gives the default instead of
    // trying the next.
    if (!reader) return "linux";
    auto text = file::ReadAll(*reader);
    if (!text) return "linux";
    std::string id;
    bool found = false;
    // The bound includes the size, so a last line without a line feed is still read; a later ID
    // line replaces an earlier one.
    for (std::size_t at = 0; at <= text->size();) {
      auto end = text->find('\n', at);
      if (end == std::string::npos) end = text->size();
      std::string line = text->substr(at, end - at);
      if (line.starts_with("ID=")) id = line.substr(3), found = true;
      at = end + 1;
    }
    if (!found) return "linux";
    // Strips one pair of matching quotes, single or double; an unmatched quote stays and then
    // fails the pattern.
    if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front()) {
      id = id.substr(1, id.size() - 2);
    }
    return RE2::FullMatch(id, kValid) ? id : "linux";
  }
  return "linux";
}

std::optional<Bundle> FirstBundle(const file::Source& source, std::span<const std::string_view> candidates) {
  for (auto candidate : candidates) {
    std::string path(candidate);
    auto reader = source(path);
    if (!reader && Is(reader.error(), file::kErrNotExist)) continue;
    // The first candidate that exists ends the search, even when it cannot be opened.
    if (!reader) return Bundle{path, Fail(reader.error())};
    return Bundle{path, file::ReadAll(*reader)};
  }
  return std::nullopt;
}

Result<std::string> HashedAnchors(const file::Source& source, const Lister& files, const CADirectories& dirs,
                                  std::string* failed_dir) {
  std::string out;
  std::size_t bytes = 0;
  for (const auto& dir : dirs.paths) {
    auto got = Gather(source, files, dir, dirs, true, out, bytes);
    if (!got && Is(got.error(), file::kErrNotExist)) continue;
    if (!got) {
      if (failed_dir) *failed_dir = dir;
      return Fail(got.error());
    }
  }
  return out;
}

void WeighDirectories(report::TrustStore& store, const file::Source& source, const Lister& files,
                      const CADirectories& dirs, const std::string& bundle, const std::vector<Bytes>& chain,
                      report::Instant at, const DirectorySentences& say) {
  // Only a refusal for an unknown authority is weighed; any other verdict is left as it is.
  if (store.trusts_presented_chain != false || store.trust_failure != report::kFailureUnknownAuthority)
    return;
  // whole grows with each directory, so each trial verifies the bundle together with every
  // directory read so far.
  std::string whole = bundle;
  std::size_t bytes = 0;
  for (const auto& dir : dirs.paths) {
    auto got = Gather(source, files, dir, dirs, false, whole, bytes);
    if (!got && Is(got.error(), file::kErrNotExist)) continue;
    if (!got && Is(got.error(), kErrDirectoryTooLarge)) {
      return Unassessed(store, fmt::format(fmt::runtime(say.too_large), dir));
    }
    if (!got) return Unassessed(store, fmt::format(fmt::runtime(say.unreadable), dir, got.error().Text()));
    // A fresh store per trial leaves the caller's verdict untouched unless a directory closes the
    // chain.
    report::TrustStore trial;
    Verify(trial, whole, chain, at);
    if (trial.trusts_presented_chain == true) {
      return Unassessed(store, fmt::format(fmt::runtime(say.closes), dir));
    }
  }
}

}  // namespace lv::probe
