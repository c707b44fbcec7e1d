/*
 * Finds candidate executables by joining each PATH directory with each name, cleaning the result,
 * and keeping those that open and yield a byte. When an alias resolver is given, it also keeps
 * candidates the resolver names a package for. Binaries then drops later hits whose resolved,
 * folded key was already seen, so PATH order decides which spelling survives. Architecture reads a
 * file's leading bytes and names its processor from an ELF, PE or Mach-O header, or returns empty.
 */
#include "adapter/probe/paths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>

#include "adapter/file/reader.h"
#include "base/path.h"

namespace lv::probe {
namespace {

// File names on this platform are compared as they are spelled.
#if defined(_WIN32)
constexpr bool kFoldCase = true;
constexpr char kSeparator = '\\';
#else
constexpr bool kFoldCase = false;
constexpr char kSeparator = '/';
#endif

// Every header field Architecture checks must lie within this many leading bytes, so a PE header
// placed further in yields no answer.
constexpr std::size_t kHeaderWindow = 4096;

// Gives the lexically normal form without a trailing separator. For example, "/usr/local/bin/" +
// "/" + "curl" becomes "/usr/local/bin/curl", and "/usr/lib/jvm/17/" becomes "/usr/lib/jvm/17"; a
// lone "/" is kept.
std::string Cleaned(const std::string& path) {
  auto s = TextOf(PathOf(path).lexically_normal());
  // A trailing separator goes, except the one that makes "C:\" a drive's root rather than its current folder.
  bool drive_root = kFoldCase && s.size() == 3 && s[1] == ':';
  if (s.size() > 1 && (s.back() == '/' || s.back() == kSeparator) && !drive_root) s.pop_back();
  return s;
}

// An empty file, or one whose first read fails, is no hit.
bool ReadableFile(const file::Source& open, const std::string& path) {
  auto r = open(path);
  if (!r) return false;
  char one;
  auto n = r->Read(std::span<char>(&one, 1));
  return n && *n == 1;
}

// Hits come directory first, then name, so they follow PATH precedence. The alias resolver is
// asked only for candidates that do not read, and a failure or an empty package drops the
// candidate.
std::vector<Hit> Walk(const file::Source& open, const std::vector<std::string>& path_dirs,
                      const std::vector<std::string>& names, const file::AppAlias* alias) {
  std::vector<Hit> hits;
  for (const auto& dir : path_dirs) {
    for (const auto& name : names) {
      std::string candidate = Cleaned(dir + "/" + name);
      if (ReadableFile(open, candidate)) {
        hits.push_back(Hit{candidate, name, ""});
      } else if (alias && *alias) {
        if (auto pkg = (*alias)(candidate); pkg && !pkg->empty()) hits.push_back(Hit{candidate, name, *pkg});
      }
    }
  }
  return hits;
}

std::uint32_t Read32(const std::uint8_t* p, bool little) {
  // The top byte is widened before the shift by 24, because a byte promoted to int and shifted
  // into the sign bit would overflow.
  return little ? p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24
                : static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
std::uint16_t Read16(const std::uint8_t* p, bool little) {
  return static_cast<std::uint16_t>(little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
}

}  // namespace

std::vector<Hit> OnPath(const file::Source& open, const std::vector<std::string>& path_dirs,
                        const std::vector<std::string>& names) {
  return Walk(open, path_dirs, names, nullptr);
}

std::vector<Hit> OnPathOrAliases(const file::Source& open, const std::vector<std::string>& path_dirs,
                                 const std::vector<std::string>& names, const file::AppAlias& alias) {
  return Walk(open, path_dirs, names, &alias);
}

std::vector<Hit> Binaries(const file::Source& open, const file::Resolve& resolve,
                          const std::vector<std::string>& path_dirs, const std::vector<std::string>& names) {
  std::vector<Hit> out;
  std::set<std::string> seen;
  // Two PATH entries that resolve to one file collapse to the first.
  for (auto& hit : OnPath(open, path_dirs, names)) {
    if (seen.insert(IdentityKey(resolve, hit.path)).second) out.push_back(std::move(hit));
  }
  return out;
}

std::string PathKey(const std::string& path) {
  std::string key = Cleaned(path);
  if (kFoldCase)
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

std::string Resolved(const file::Resolve& resolve, const std::string& path) {
  if (resolve) {
    if (auto real = resolve(path)) return *real;
  }
  return path;
}

std::string IdentityKey(const file::Resolve& resolve, const std::string& path) {
  return PathKey(Resolved(resolve, path));
}

bool SameOrInside(const std::string& dir, const std::string& root) {
  std::string d = PathKey(dir), r = PathKey(root);
  // The separator appended to the root keeps a sibling with the same prefix out: "/usr/lib/jvmx"
  // does not start with "/usr/lib/jvm/".
  return d == r || d.starts_with(r + kSeparator);
}

std::string Architecture(const file::Source& open, const std::string& path) {
  auto reader = open(path);
  if (!reader) return "";
  std::array<std::uint8_t, kHeaderWindow> head{};
  std::size_t got = 0;
  // Read may return fewer bytes than asked, so this loops until the window is full, the stream
  // ends or a read fails. Anything not read stays zero.
  while (got < head.size()) {
    auto n = reader->Read(std::span<char>(reinterpret_cast<char*>(head.data()) + got, head.size() - got));
    if (!n || *n == 0) break;
    got += *n;
  }
  const std::uint8_t* h = head.data();
  if (got >= 20 && h[0] == 0x7f && h[1] == 'E' && h[2] == 'L' && h[3] == 'F') {
    // Byte 5 gives the byte order, 1 for little and 2 for big, which is used to read the 16-bit
    // machine field at offset 18.
    if (h[5] != 1 && h[5] != 2) return "";
    switch (Read16(h + 18, h[5] == 1)) {
      case 3:
        return "x86";
      case 62:
        return "x64";
      case 183:
        return "arm64";
      default:
        return "";
    }
  }
  if (got >= 64 && h[0] == 'M' && h[1] == 'Z') {
    std::uint32_t at = Read32(h + 60, true);
    // The offset stored at 60 must leave six bytes within what was read, covering the signature
    // and the machine field after it. For example, 0x80 passes with 512 bytes read, but 0x2000
    // fails.
    if (at > got - 6 || h[at] != 'P' || h[at + 1] != 'E' || h[at + 2] != 0 || h[at + 3] != 0) return "";
    switch (Read16(h + at + 4, true)) {
      case 0x14c:
        return "x86";
      case 0x8664:
        return "x64";
      case 0xaa64:
        return "arm64";
      default:
        return "";
    }
  }
  if (got > 7) {
    std::uint32_t magic = Read32(h, true);
    // The magic is read little-endian, so which of its two spellings appears tells the byte order
    // of the processor type at offset 4.
    bool little = magic == 0xfeedface || magic == 0xfeedfacf;
    bool big = magic == 0xcefaedfe || magic == 0xcffaedfe;
    if (!little && !big) return "";
    switch (Read32(h + 4, little)) {
      case 7:
        return "x86";
      case 0x1000007:
        return "x64";
      case 0x100000c:
        return "arm64";
      default:
        return "";
    }
  }
  return "";
}

}  // namespace lv::probe
