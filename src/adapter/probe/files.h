// What probes read from files: how a bundle ends, the distribution, the first bundle that exists,
// and OpenSSL-style CA directories weighed beside a bundle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/verify.h"
#include "base/error.h"
#include "core/report/bodies.h"

namespace lv::probe {

inline constexpr ErrorId kErrDirectoryTooLarge{"it holds more than this program reads"};

// The most bytes read to find how a file ends.
inline constexpr std::int64_t kEndCeiling = 67108864;

// Where the platform's own store is looked for on Linux, first existing wins.
inline constexpr std::array<std::string_view, 6> kLinuxBundles{
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/tls/cacert.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem"};
inline constexpr std::array<std::string_view, 2> kLinuxReleases{"/etc/os-release", "/usr/lib/os-release"};

struct CADirectories {
  std::vector<std::string> paths;
  std::size_t entry_ceiling = 0;
  std::size_t byte_ceiling = 0;
};
CADirectories LinuxCADirectories();
CADirectories CADirectoriesOn(const std::string& platform);

// Three formats: Closes ({} the directory), Unreadable ({} the directory, {} the error), TooLarge ({}).
struct DirectorySentences {
  std::string closes, unreadable, too_large;
};

// folder, most entries wanted -> the paths of its entries (files only).
using Lister =
    std::function<Result<std::vector<std::string>>(const std::string& dir, std::size_t max_entries)>;

report::FileEnd ReadEndOf(const file::Source& source, const std::string& path);

// The ID of the distribution, or "linux".
std::string Distribution(const file::Source& source, std::span<const std::string_view> releases);

// The first candidate that exists, with its content or the error reading it.
struct Bundle {
  std::string path;
  Result<std::string> content;
};
std::optional<Bundle> FirstBundle(const file::Source& source, std::span<const std::string_view> candidates);

// The content of the files named like OpenSSL's hashed links (eight hex digits, a dot, digits), each
// after a line break; on failure the directory that failed and the error.
Result<std::string> HashedAnchors(const file::Source& source, const Lister& files, const CADirectories& dirs,
                                  std::string* failed_dir = nullptr);

// For a store that refuses for an unknown authority: whether a directory beside its bundle would
// close the chain, which leaves the store without a verdict.
void WeighDirectories(report::TrustStore& store, const file::Source& source, const Lister& files,
                      const CADirectories& dirs, const std::string& bundle, const std::vector<Bytes>& chain,
                      report::Instant at, const DirectorySentences& say);

}  // namespace lv::probe
