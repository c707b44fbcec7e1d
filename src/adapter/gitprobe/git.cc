#include "adapter/gitprobe/git.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "adapter/curlprobe/curl.h"
#include "adapter/probe/builds.h"
#include "adapter/probe/paths.h"
#include "adapter/probe/verify.h"
#include "core/gitconfig/gitconfig.h"

namespace lv::gitprobe {
namespace {

struct Install {
  std::string Instance;
  bool OnPath = false;
  std::string Root;
  std::string SystemConfig;
  std::string Architecture;
};

constexpr std::array<std::string_view, 5> kKnownSystemConfigs{
    "C:\\Program Files\\Git\\etc\\gitconfig", "C:\\Program Files (x86)\\Git\\etc\\gitconfig", "/etc/gitconfig",
    "/usr/local/etc/gitconfig", "/opt/homebrew/etc/gitconfig"};

std::string Clean(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

std::string Parent(const std::string& path, int levels) {
  std::filesystem::path p(path);
  for (int i = 0; i < levels; ++i) p = p.parent_path();
  return p.string();
}

bool Opens(const file::Source& source, const std::string& path) { return static_cast<bool>(source(path)); }

std::vector<Install> Find(const Ports& ports) {
  std::vector<Install> found;
  std::vector<std::string> claimed;
  for (const auto& hit : probe::Binaries(ports.Source, ports.Resolve, ports.PathDirs, {"git.exe", "git"})) {
    Install in{hit.Path, true, Parent(hit.Path, 1), "", probe::Architecture(ports.Source, hit.Path)};
    for (int up : {1, 2}) {
      auto candidate = Clean(Parent(in.Root, up) + "/etc/gitconfig");
      if (Opens(ports.Source, candidate)) {
        in.SystemConfig = candidate;
        claimed.push_back(probe::PathKey(candidate));
        break;
      }
    }
    found.push_back(std::move(in));
  }
  for (auto known : kKnownSystemConfigs) {
    std::string path(known);
    if (std::ranges::find(claimed, probe::PathKey(path)) != claimed.end() || !Opens(ports.Source, path)) continue;
    bool windows = path.find('\\') != std::string::npos;
    auto root = windows ? path.substr(0, path.rfind('\\', path.rfind('\\') - 1)) : Parent(path, 2);
    found.push_back({root, false, root, path, ""});
  }
  return found;
}

std::string Conditional(const Settings& s, const Environment& env) {
  if (s.Conditional.empty()) return {};
  for (std::string_view name : {"sslbackend", "sslverify", "sslcainfo", "sslcapath", "schannelusesslcainfo", "schannelcheckrevoke"}) {
    if (name == "sslcainfo" && env.CAInfo.set) continue;
    if (name == "sslcapath" && env.CAPath.set) continue;
    if (name.starts_with("schannel") && s.Backend.value != "schannel") continue;
    if (auto it = s.Conditional.find(std::string(name)); it != s.Conditional.end()) return it->second;
  }
  auto it = s.Conditional.find("");
  return it == s.Conditional.end() ? std::string() : it->second;
}

std::string SchannelUnread(const Settings& s, const Environment& env) {
  if (s.UseCAInfo.set && !gitconfig::Boolean(s.UseCAInfo.value))
    return fmt::format("http.schannelUseSSLCAInfo is \"{}\" at the {} level, and git stops on a value it cannot read", s.UseCAInfo.value, s.UseCAInfo.level);
  if (s.CheckRevoke.set && !gitconfig::Boolean(s.CheckRevoke.value) &&
      !(env.Platform == "windows" && s.CheckRevoke.value == "best-effort"))
    return fmt::format("http.schannelCheckRevoke is \"{}\" at the {} level, and git stops on a value it cannot read", s.CheckRevoke.value, s.CheckRevoke.level);
  return {};
}

std::string VerificationOff(const Settings& s, const Environment& env) {
  if (env.NoVerify) return "GIT_SSL_NO_VERIFY is set, so git does not verify the server's certificate at all and no store decides what it makes of the chain";
  if (!s.Verify.set) return {};
  auto b = gitconfig::Boolean(s.Verify.value);
  if (!b) return fmt::format("http.sslVerify is \"{}\" at the {} level, which this program does not read as true or false", s.Verify.value, s.Verify.level);
  if (!*b) return fmt::format("http.sslVerify is false at the {} level, so git does not verify the server's certificate at all and no store decides what it makes of the chain", s.Verify.level);
  return {};
}

bool NamesFile(const Settings& s, const Environment& env) {
  return env.CAInfo.set || env.CAPath.set || s.CAInfo.set || s.CAPath.set;
}

void JudgedByFile(report::TrustStore& row, const Ports& ports, const Settings& s, const Environment& env,
                  const std::vector<trust::Bytes>& chain) {
  if (env.CAPath.set || s.CAPath.set) {
    auto named = env.CAPath.set ? std::string("GIT_SSL_CAPATH") : "http.sslCAPath";
    auto dir = env.CAPath.set ? env.CAPath.value : s.CAPath.value;
    row.NotAssessed = dir.empty()
        ? fmt::format("{} is set and empty, which git hands its libcurl as the name of a directory, and what the library then reads was not established", named)
        : fmt::format("{} names the directory {}, which git hands its libcurl beside any CA file, and which certificates there count depends on the TLS library it was built with, which this program does not check", named, dir);
    return;
  }
  auto named = env.CAInfo.set ? std::string("GIT_SSL_CAINFO") : "http.sslCAInfo";
  auto path = env.CAInfo.set ? env.CAInfo.value : s.CAInfo.value;
  if (path.empty()) {
    row.NotAssessed = fmt::format("{} is set and empty, which git hands its libcurl as the name of a file, and what the library then reads was not established", named);
    return;
  }
  row.StoreForm = report::FormFile;
  row.StorePath = Clean(path);
  auto reader = ports.Source(row.StorePath);
  Result<std::string> text = reader ? file::ReadAll(*reader) : Result<std::string>(lv::Fail(reader.error()));
  if (!text) {
    row.NotAssessed = fmt::format("the bundle named by {} could not be read: {}", named, text.error().Text());
    return;
  }
  row.FileEnd = text->empty() || text->back() == '\n' ? report::FileEnd::kLineFeed : report::FileEnd::kNoLineFeed;
  auto at = ports.Clock();
  probe::Verify(row, *text, chain, at);
  probe::WeighDirectories(row, ports.Source, ports.Files, probe::CADirectoriesOn(env.Platform), *text, chain, at,
                          curlprobe::LibcurlDirectorySentences(named, "git"));
}

// clang-format off
constexpr std::string_view kNoBackend = "git names no http.sslBackend, so it uses the one libcurl was built with, and the store that build reads is compiled into it";
// clang-format on

report::TrustStore StoreFor(const Context& ctx, const Ports& ports, const Environment& env, const Install& in,
                            const Settings& s, const std::vector<trust::Bytes>& chain) {
  report::TrustStore row;
  row.Runtime = "git";
  row.Instance = in.Instance;
  row.Architecture = in.Architecture;
  row.Backend = s.Backend.value;
  row.StoreForm = report::FormSystem;
  if (!s.Unreadable.empty()) {
    row.NotAssessed = "this install's configuration could not be read in full, so what it points at is unknown: " + s.Unreadable;
    return row;
  }
  if (!env.NoVerify) {
    if (auto c = Conditional(s, env); !c.empty()) {
      row.NotAssessed = c;
      return row;
    }
  }
  for (const auto& stop : {SchannelUnread(s, env), VerificationOff(s, env)})
    if (!stop.empty()) {
      row.NotAssessed = stop;
      return row;
    }
  const auto& backend = s.Backend.value;
  if (backend == "openssl") {
    if (NamesFile(s, env)) JudgedByFile(row, ports, s, env, chain);
    else row.NotAssessed = "git is set to use openssl and neither http.sslCAInfo nor GIT_SSL_CAINFO names a file, so the bundle it would read is its build-time default";
  } else if (backend == "schannel") {
    if (env.Platform != "windows") row.NotAssessed = fmt::format("http.sslBackend is schannel at the {} level, a backend libcurl has only on Windows, so git stops before it connects", s.Backend.level);
    else row.NotAssessed = "this install is configured to use the platform store, which the system-store probe answers";
  } else if (!backend.empty()) {
    row.NotAssessed = fmt::format("http.sslBackend is \"{}\" at the {} level, which this program does not know how to follow", backend, s.Backend.level);
  } else if (env.Platform == "linux") {
    if (NamesFile(s, env)) JudgedByFile(row, ports, s, env, chain);
    else return probe::DeferToThePlatform(ctx, std::move(row), {ports.Source, ports.Resolve, ports.Run}, probe::LibcurlBuilds(), in.OnPath ? in.Instance : "", "git", std::string(kNoBackend));
  } else {
    row.NotAssessed = kNoBackend;
  }
  return row;
}

}  // namespace

trust::Probe Probe(Ports ports, Environment env) {
  return [ports = std::move(ports), env = std::move(env)](
             const Context& ctx, const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    std::vector<report::TrustStore> rows;
    for (const auto& in : Find(ports)) {
      auto settings = ReadSettings(ports.Source, env, in.SystemConfig);
      auto row = StoreFor(ctx, ports, env, in, settings, chain);
      bool on_path = in.OnPath;
      for (const auto& dir : ports.PathDirs) on_path = on_path || probe::SameOrInside(dir, in.Root);
      row.SelectedBy = on_path ? std::vector<std::string>{"PATH"} : std::vector<std::string>{};
      rows.push_back(std::move(row));
    }
    return rows;
  };
}

}  // namespace lv::gitprobe
