#include "adapter/javaprobe/java.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "adapter/probe/paths.h"
#include "adapter/probe/verify.h"
#include "core/fanout/fanout.h"

namespace lv::javaprobe {
namespace {

// The password every Java runtime ships its cacerts with.
constexpr std::string_view kStorePassword = "changeit";

// Settings for keytool's own JVM that make one short listing cheaper and leave what it lists alone:
// the quick compiler only, the single-threaded collector, and no performance-data file in the
// temporary folder. A JVM that does not know one of them ignores it instead of refusing to start.
constexpr std::array<std::string_view, 4> kQuickJvm{"-J-XX:+IgnoreUnrecognizedVMOptions",
                                                    "-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC",
                                                    "-J-XX:-UsePerfData"};

constexpr std::array<std::string_view, 9> kParents{
    "C:\\Program Files\\Java",           "C:\\Program Files (x86)\\Java", "C:\\Program Files\\OpenJDK",
    "C:\\Program Files\\Eclipse Adoptium", "C:\\Program Files\\Microsoft",  "C:\\Program Files\\Amazon Corretto",
    "C:\\Program Files\\Zulu",           "/usr/lib/jvm",                  "/Library/Java/JavaVirtualMachines"};

struct Install {
  std::string Root, Store, Keytool, Variant, Architecture;
};

std::string Join(const std::string& a, std::string_view b) {
  char sep = a.find('\\') != std::string::npos ? '\\' : '/';
  return a + sep + std::string(b);
}

bool Opens(const file::Source& source, const std::string& path) { return static_cast<bool>(source(path)); }

std::vector<Install> Find(const Ports& ports) {
  std::vector<std::string> roots = ports.Candidates;
  for (const auto& hit : probe::Binaries(ports.Source, ports.Resolve, ports.PathDirs, {"java.exe", "java"}))
    roots.push_back(std::filesystem::path(probe::Resolved(ports.Resolve, hit.Path)).parent_path().parent_path().string());
  std::vector<Install> found;
  std::vector<std::string> keys;
  for (const auto& root : roots) {
    Install in{root, Join(Join(Join(root, "lib"), "security"), "cacerts"), "", "jre", ""};
    if (!Opens(ports.Source, in.Store)) continue;
    auto bin = Join(root, "bin");
    for (auto name : {"keytool.exe", "keytool"})
      if (Opens(ports.Source, Join(bin, name))) {
        in.Keytool = Join(bin, name);
        break;
      }
    if (in.Keytool.empty()) continue;
    auto key = probe::IdentityKey(ports.Resolve, root);
    if (std::ranges::find(keys, key) != keys.end()) continue;
    keys.push_back(key);
    if (Opens(ports.Source, Join(bin, "javac.exe")) || Opens(ports.Source, Join(bin, "javac"))) in.Variant = "jdk";
    in.Architecture = probe::Architecture(ports.Source, in.Keytool);
    found.push_back(std::move(in));
  }
  return found;
}

std::string Folded(const std::string& path) {
  auto clean = std::filesystem::path(path).lexically_normal().string();
  while (clean.size() > 1 && (clean.back() == '/' || clean.back() == '\\')) clean.pop_back();
  std::ranges::transform(clean, clean.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return clean;
}

report::TrustStore StoreFor(const Context& ctx, const Ports& ports, const Install& in,
                            const std::vector<trust::Bytes>& chain) {
  report::TrustStore s;
  s.Runtime = "java";
  s.Instance = in.Root;
  s.Variant = in.Variant;
  s.Architecture = in.Architecture;
  s.StoreForm = report::FormFile;
  s.StorePath = in.Store;
  std::vector<std::string> selected;
  if (!ports.JavaHome.empty() && Folded(ports.JavaHome) == Folded(in.Root)) selected.push_back("JAVA_HOME");
  if (std::ranges::any_of(ports.PathDirs, [&](const std::string& d) { return probe::SameOrInside(d, in.Root); }))
    selected.push_back("PATH");
  s.SelectedBy = selected;
  auto out = ports.Run(ctx, in.Keytool, ListingArguments(in.Store, true));
  // Settings given to every JVM (JAVA_TOOL_OPTIONS) can clash with the quick ones and stop the JVM
  // from starting; the plain listing then answers, so the row is what keytool alone would say.
  if (out && out->ExitCode != 0) out = ports.Run(ctx, in.Keytool, ListingArguments(in.Store, false));
  if (out && out->ExitCode != 0) out = Fail(fmt::format("keytool exited with {}", out->ExitCode));
  if (out && out->Truncated) out = Fail("keytool listed more than this program keeps, so the store was not read in full");
  if (!out) {
    s.NotAssessed = fmt::format("the trust store could not be read: {}", out.error().Text());
    return s;
  }
  probe::Verify(s, out->Stdout, chain, ports.Clock());
  return s;
}

}  // namespace

std::vector<std::string> ListingArguments(const std::string& store, bool quick) {
  std::vector<std::string> args;
  if (quick) args.assign(kQuickJvm.begin(), kQuickJvm.end());
  for (auto arg : {"-list", "-rfc", "-keystore"}) args.emplace_back(arg);
  args.push_back(store);
  args.emplace_back("-storepass");
  args.emplace_back(kStorePassword);
  return args;
}

std::vector<std::string> Candidates(const std::function<Result<std::vector<std::string>>(const std::string&)>& list,
                                    const std::function<bool(const std::string&)>& remote) {
  std::vector<std::string> out;
  for (auto parent : kParents) {
    std::string p(parent);
    if (remote(p)) continue;
    auto entries = list(p);
    if (!entries) continue;
    for (const auto& e : *entries) {
      out.push_back(e);
      out.push_back(Join(Join(e, "Contents"), "Home"));
    }
  }
  return out;
}

trust::Probe Probe(Ports ports) {
  return [ports = std::move(ports)](const Context& ctx,
                                    const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    // Each installation is its own keytool process, and a JVM starting is most of the probe's time, so
    // they are asked side by side rather than one after another.
    auto found = Find(ports);
    std::vector<report::TrustStore> rows(found.size());
    auto asked = fanout::Over(static_cast<int>(found.size()), [&](int i) {
      auto at = static_cast<std::size_t>(i);
      rows[at] = StoreFor(ctx, ports, found[at], chain);
    });
    if (!asked) return Fail(asked.error());
    return rows;
  };
}

}  // namespace lv::javaprobe
