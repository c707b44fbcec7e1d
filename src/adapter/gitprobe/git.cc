/*
 * Builds git's trust-store rows: finds each git installation, reads its configuration the way git
 * would, and decides which store would judge the presented chain or why that stays open. Probe
 * returns a callable that, for each install Find yields, reads settings with that install's system
 * file and passes them to StoreFor. StoreFor first lets SettingsDecide stop on settings that leave
 * any backend undecided, then lets ByBackend follow the backend; only openssl, or no backend on
 * Linux, reads a CA file itself, and other backends leave the row open with a sentence. The PATH
 * tag on each row is set last.
 */
#include "adapter/gitprobe/git.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "adapter/curlprobe/curl.h"
#include "adapter/probe/builds.h"
#include "adapter/probe/paths.h"
#include "adapter/probe/row.h"
#include "adapter/probe/verify.h"
#include "base/path.h"
#include "core/gitconfig/gitconfig.h"

namespace lv::gitprobe {
namespace {

// One git installation. For a binary found on PATH, instance is the binary's path and root its
// folder; for a system file found in a known place, both are the folder above etc. system_config
// stays empty when no etc/gitconfig opens near the binary.
struct Install {
  std::string instance;
  bool on_path = false;
  std::string root;
  std::string system_config;
  std::string architecture;
};

// System configuration files of the usual Windows and POSIX installs, used only when they open and
// no binary found earlier claimed them.
constexpr std::array<std::string_view, 5> kKnownSystemConfigs{
    "C:\\Program Files\\Git\\etc\\gitconfig", "C:\\Program Files (x86)\\Git\\etc\\gitconfig",
    "/etc/gitconfig", "/usr/local/etc/gitconfig", "/opt/homebrew/etc/gitconfig"};

// Lexical only: removes "." and ".." parts without touching the disk.
std::string Clean(const std::string& path) {
  return TextOf(PathOf(path).lexically_normal());
}

// Each level drops one trailing part: Parent("/usr/bin/git", 1) is "/usr/bin".
std::string Parent(const std::string& path, int levels) {
  std::filesystem::path p = PathOf(path);
  for (int i = 0; i < levels; ++i) p = p.parent_path();
  return TextOf(p);
}

bool Opens(const file::Source& source, const std::string& path) {
  return static_cast<bool>(source(path));
}

std::vector<Install> Find(const Ports& ports) {
  std::vector<Install> found;
  std::vector<std::string> claimed;
  for (const auto& hit : probe::Binaries(ports.source, ports.resolve, ports.path_dirs, {"git.exe", "git"})) {
    Install in{hit.path, true, Parent(hit.path, 1), "", probe::Architecture(ports.source, hit.path)};
    for (int up : {1, 2}) {
      // For /usr/bin/git the root is /usr/bin, so up 1 tries /usr/etc/gitconfig and up 2
      // /etc/gitconfig; for C:\Program Files\Git\cmd\git.exe up 1 already reaches the Git folder's
      // etc\gitconfig. The first that opens wins.
      auto candidate = Clean(Parent(in.root, up) + "/etc/gitconfig");
      if (Opens(ports.source, candidate)) {
        in.system_config = candidate;
        // Recorded in PathKey form so the known-places pass below does not add the same file a
        // second time.
        claimed.push_back(probe::PathKey(candidate));
        break;
      }
    }
    found.push_back(std::move(in));
  }
  for (auto known : kKnownSystemConfigs) {
    std::string path(known);
    if (std::ranges::find(claimed, probe::PathKey(path)) != claimed.end() || !Opens(ports.source, path))
      continue;
    bool windows = path.find('\\') != std::string::npos;
    // On Windows the root drops the last two backslash parts, C:\Program Files\Git\etc\gitconfig
    // giving C:\Program Files\Git; elsewhere it takes two parent steps, /etc/gitconfig giving /
    // and /usr/local/etc/gitconfig giving /usr/local.
    auto root = windows ? path.substr(0, path.rfind('\\', path.rfind('\\') - 1)) : Parent(path, 2);
    // Not on PATH itself and with no architecture, since no binary was read; Probe can still tag
    // it PATH when its root lies under a PATH directory.
    found.push_back({root, false, root, path, ""});
  }
  return found;
}

// Returns the sentence of the first decisive key, in a fixed order, whose setting holds only under
// a condition not checked here. Keys that could not matter are skipped: the CA file or directory
// when the environment already names one, and the schannel keys unless the backend is schannel.
// The "" entry, an include failure, is the fallback.
std::string Conditional(const Settings& s, const Environment& env) {
  if (s.conditional.empty()) return {};
  for (std::string_view name :
       {"sslbackend", "sslverify", "sslcainfo", "sslcapath", "schannelusesslcainfo", "schannelcheckrevoke"}) {
    if (name == "sslcainfo" && env.ca_info.set) continue;
    if (name == "sslcapath" && env.ca_path.set) continue;
    if (name.starts_with("schannel") && s.backend.value != "schannel") continue;
    if (auto it = s.conditional.find(std::string(name)); it != s.conditional.end()) return it->second;
  }
  auto it = s.conditional.find("");
  return it == s.conditional.end() ? std::string() : it->second;
}

std::string SchannelUnread(const Settings& s, const Environment& env) {
  // Boolean gives no value for text it cannot read as true or false, and a set value of that kind
  // stops git.
  if (s.use_ca_info.set && !gitconfig::Boolean(s.use_ca_info.value))
    return fmt::format(
        "http.schannelUseSSLCAInfo is \"{}\" at the {} level, and git stops on a value it cannot read",
        s.use_ca_info.value, s.use_ca_info.level);
  // "best-effort" passes only on Windows; anywhere else it stops git like any other value that is
  // not a boolean.
  if (s.check_revoke.set && !gitconfig::Boolean(s.check_revoke.value) &&
      !(env.platform == "windows" && s.check_revoke.value == "best-effort"))
    return fmt::format(
        "http.schannelCheckRevoke is \"{}\" at the {} level, and git stops on a value it cannot read",
        s.check_revoke.value, s.check_revoke.level);
  return {};
}

std::string VerificationOff(const Settings& s, const Environment& env) {
  // GIT_SSL_NO_VERIFY counts whatever its value, even empty, and is checked before the
  // configuration.
  if (env.no_verify)
    return "GIT_SSL_NO_VERIFY is set, so git does not verify the server's certificate at all and no store decides what it makes of the chain";
  if (!s.verify.set) return {};
  auto b = gitconfig::Boolean(s.verify.value);
  // No value means the text is not a boolean at all; a value of false means verification is off.
  if (!b)
    return fmt::format(
        "http.sslVerify is \"{}\" at the {} level, which this program does not read as true or false",
        s.verify.value, s.verify.level);
  if (!*b)
    return fmt::format(
        "http.sslVerify is false at the {} level, so git does not verify the server's certificate at all and no store decides what it makes of the chain",
        s.verify.level);
  return {};
}

bool NamesFile(const Settings& s, const Environment& env) {
  return env.ca_info.set || env.ca_path.set || s.ca_info.set || s.ca_path.set;
}

void JudgedByFile(report::TrustStore& row, const Ports& ports, const Settings& s, const Environment& env,
                  const std::vector<trust::Bytes>& chain) {
  // A CA directory wins over a CA file, and in each pair the environment variable wins over the
  // configuration; an empty name is reported rather than read.
  if (env.ca_path.set || s.ca_path.set) {
    auto named = env.ca_path.set ? std::string("GIT_SSL_CAPATH") : "http.sslCAPath";
    auto dir = env.ca_path.set ? env.ca_path.value : s.ca_path.value;
    row.not_assessed =
        dir.empty()
            ? fmt::format(
                  "{} is set and empty, which git hands its libcurl as the name of a directory, and what the library then reads was not established",
                  named)
            : fmt::format(
                  "{} names the directory {}, which git hands its libcurl beside any CA file, and which certificates there count depends on the TLS library it was built with, which this program does not check",
                  named, dir);
    return;
  }
  auto named = env.ca_info.set ? std::string("GIT_SSL_CAINFO") : "http.sslCAInfo";
  auto path = env.ca_info.set ? env.ca_info.value : s.ca_info.value;
  if (path.empty()) {
    row.not_assessed = fmt::format(
        "{} is set and empty, which git hands its libcurl as the name of a file, and what the library then reads was not established",
        named);
    return;
  }
  row.store_form = report::kFormFile;
  row.store_path = Clean(path);
  auto reader = ports.source(row.store_path);
  // An open failure is carried into text so that open and read failures give the same sentence.
  Result<std::string> text = reader ? file::ReadAll(*reader) : Result<std::string>(lv::Fail(reader.error()));
  if (!text) {
    row.not_assessed =
        fmt::format("the bundle named by {} could not be read: {}", named, text.error().Text());
    return;
  }
  // An empty bundle counts as ending in a line feed.
  row.file_end =
      text->empty() || text->back() == '\n' ? report::FileEnd::kLineFeed : report::FileEnd::kNoLineFeed;
  // Read once so the chain is verified and the directories weighed at the same instant.
  auto at = ports.clock();
  probe::Verify(row, *text, chain, at);
  probe::WeighDirectories(row, ports.source, ports.files, probe::CADirectoriesOn(env.platform), *text, chain,
                          at, curlprobe::LibcurlDirectorySentences(named, "git"));
}

// clang-format off
constexpr std::string_view kNoBackend = "git names no http.sslBackend, so it uses the one libcurl was built with, and the store that build reads is compiled into it";
// clang-format on

// Why this install's settings leave its row open whatever backend it uses; nothing when none does.
Result<void> SettingsDecide(const Settings& s, const Environment& env) {
  // The order decides which sentence wins: unreadable configuration, then conditional settings,
  // then unreadable schannel values, then verification being off. With GIT_SSL_NO_VERIFY set the
  // conditional check is skipped, so the no-verify sentence comes out instead.
  if (s.unreadable)
    return Fail("this install's configuration could not be read in full, so what it points at is unknown: " +
                *s.unreadable);
  if (!env.no_verify) {
    if (auto c = Conditional(s, env); !c.empty()) return Fail(c);
  }
  for (const auto& stop : {SchannelUnread(s, env), VerificationOff(s, env)})
    if (!stop.empty()) return Fail(stop);
  return {};
}

std::string SchannelSentence(const Settings& s, const Environment& env) {
  // Off Windows, schannel means git cannot connect; on Windows the row is left to the system-store
  // probe.
  if (env.platform != "windows")
    return fmt::format(
        "http.sslBackend is schannel at the {} level, a backend libcurl has only on Windows, so git stops before it connects",
        s.backend.level);
  return "this install is configured to use the platform store, which the system-store probe answers";
}

// The row as the backend git is set to, or built with, judges the chain.
report::TrustStore ByBackend(const Context& ctx, report::TrustStore row, const Ports& ports,
                             const Environment& env, const Install& in, const Settings& s,
                             const std::vector<trust::Bytes>& chain) {
  const auto& backend = s.backend.value;
  // Only here is a named CA file read; with nothing named, openssl falls back on its build-time
  // default and the Linux default is handed to the platform's bundle.
  if (backend == "openssl" || (backend.empty() && env.platform == "linux")) {
    if (NamesFile(s, env)) {
      JudgedByFile(row, ports, s, env, chain);
      return row;
    }
    if (backend == "openssl")
      return probe::LeftOpen(
          std::move(row),
          "git is set to use openssl and neither http.sslCAInfo nor GIT_SSL_CAINFO names a file, so the bundle it would read is its build-time default");
    // The instance is passed only for an install found on PATH, and empty otherwise.
    return probe::DeferToThePlatform(ctx, std::move(row), {ports.source, ports.resolve, ports.run},
                                     probe::LibcurlBuilds(), in.on_path ? in.instance : "", "git",
                                     std::string(kNoBackend));
  }
  // No backend off Linux, schannel, and any other name each leave the row open with their own
  // sentence.
  if (backend.empty()) return probe::LeftOpen(std::move(row), std::string(kNoBackend));
  if (backend == "schannel") return probe::LeftOpen(std::move(row), SchannelSentence(s, env));
  return probe::LeftOpen(
      std::move(row),
      fmt::format("http.sslBackend is \"{}\" at the {} level, which this program does not know how to follow",
                  backend, s.backend.level));
}

report::TrustStore StoreFor(const Context& ctx, const Ports& ports, const Environment& env, const Install& in,
                            const Settings& s, const std::vector<trust::Bytes>& chain) {
  // Starts in the system form; JudgedByFile switches it to the file form when it reads a bundle.
  report::TrustStore row = probe::Row("git", in.instance, report::kFormSystem);
  row.architecture = in.architecture;
  row.backend = s.backend.value;
  // Settings that leave any backend undecided end the row here with their sentence.
  if (auto decided = SettingsDecide(s, env); !decided)
    return probe::LeftOpen(std::move(row), decided.error());
  return ByBackend(ctx, std::move(row), ports, env, in, s, chain);
}

}  // namespace

trust::Probe Probe(Ports ports, Environment env) {
  // Ports and environment are captured once; each call finds the installations again and makes one
  // row for each.
  return [ports = std::move(ports), env = std::move(env)](
             const Context& ctx,
             const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    std::vector<report::TrustStore> rows;
    for (const auto& in : Find(ports)) {
      // Each install reads the configuration with its own system file, so two installs can reach
      // different answers.
      auto settings = ReadSettings(ports.source, env, in.system_config);
      auto row = StoreFor(ctx, ports, env, in, settings, chain);
      bool on_path = in.on_path;
      // An install from a known place is still tagged PATH when its root is, or lies under, a PATH
      // directory.
      for (const auto& dir : ports.path_dirs) on_path = on_path || probe::SameOrInside(dir, in.root);
      // An empty list, not an unset one, for installs PATH does not select.
      row.selected_by = on_path ? std::vector<std::string>{"PATH"} : std::vector<std::string>{};
      rows.push_back(std::move(row));
    }
    return rows;
  };
}

}  // namespace lv::gitprobe
