#include "adapter/javaprobe/java.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "adapter/probe/paths.h"
#include "adapter/probe/row.h"
#include "adapter/probe/verify.h"
#include "base/path.h"
#include "base/text.h"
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
    "C:\\Program Files\\Java",          "C:\\Program Files (x86)\\Java",
    "C:\\Program Files\\OpenJDK",       "C:\\Program Files\\Eclipse Adoptium",
    "C:\\Program Files\\Microsoft",     "C:\\Program Files\\Amazon Corretto",
    "C:\\Program Files\\Zulu",          "/usr/lib/jvm",
    "/Library/Java/JavaVirtualMachines"};

struct Install {
  std::string root, store, keytool, variant, architecture;
};

std::string Join(const std::string& a, std::string_view b) {
  char sep = a.find('\\') != std::string::npos ? '\\' : '/';
  return a + sep + std::string(b);
}

bool Opens(const file::Source& source, const std::string& path) {
  return static_cast<bool>(source(path));
}

std::vector<Install> Find(const Ports& ports) {
  std::vector<std::string> roots = ports.candidates;
  for (const auto& hit : probe::Binaries(ports.source, ports.resolve, ports.path_dirs, {"java.exe", "java"}))
    roots.push_back(TextOf(PathOf(probe::Resolved(ports.resolve, hit.path)).parent_path().parent_path()));
  std::vector<Install> found;
  std::vector<std::string> keys;
  for (const auto& root : roots) {
    Install in{root, Join(Join(Join(root, "lib"), "security"), "cacerts"), "", "jre", ""};
    if (!Opens(ports.source, in.store)) continue;
    auto bin = Join(root, "bin");
    for (auto name : {"keytool.exe", "keytool"})
      if (Opens(ports.source, Join(bin, name))) {
        in.keytool = Join(bin, name);
        break;
      }
    if (in.keytool.empty()) continue;
    auto key = probe::IdentityKey(ports.resolve, root);
    if (std::ranges::find(keys, key) != keys.end()) continue;
    keys.push_back(key);
    if (Opens(ports.source, Join(bin, "javac.exe")) || Opens(ports.source, Join(bin, "javac")))
      in.variant = "jdk";
    in.architecture = probe::Architecture(ports.source, in.keytool);
    found.push_back(std::move(in));
  }
  return found;
}

std::string Folded(const std::string& path) {
  auto clean = TextOf(PathOf(path).lexically_normal());
  while (clean.size() > 1 && (clean.back() == '/' || clean.back() == '\\')) clean.pop_back();
  std::ranges::transform(clean, clean.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return clean;
}

std::vector<std::string> SelectedBy(const Ports& ports, const Install& in) {
  std::vector<std::string> selected;
  if (!ports.java_home.empty() && Folded(ports.java_home) == Folded(in.root)) selected.push_back("JAVA_HOME");
  if (std::ranges::any_of(ports.path_dirs,
                          [&](const std::string& d) { return probe::SameOrInside(d, in.root); }))
    selected.push_back("PATH");
  return selected;
}

// clang-format off
constexpr std::string_view kStoreNone = "javax.net.ssl.trustStore, set in {}, is NONE, so java opens no file and trusts nothing unless trustStoreType names a store that needs none, such as a PKCS11 token";
constexpr std::string_view kStoreMissing = "javax.net.ssl.trustStore, set in {}, names {}, which this program could not open as a file - java 9 and later then read their own cacerts instead, and java 8 trusts nothing";
constexpr std::string_view kUnreadWithoutPassword = "javax.net.ssl.trustStorePassword is not set, and without a password keytool reads no certificate from {} - a PKCS12 store keeps its certificates encrypted under its password - so java reads none either and trusts nothing";
constexpr std::string_view kWindowsRoots = "trustStoreType, set in {}, is {}, so java judges by system-store {}";
constexpr std::string_view kWindowsPersonal = "trustStoreType, set in {}, is {}, so java trusts the certificates of the personal (MY) store rather than its roots, and this program does not read that store";
// clang-format on

// A trustStore set to nothing names no file, and java reads its own.
bool NamesAStore(const Environment& env) {
  return env.store && !env.store->value.empty();
}

// The row of a JVM on Windows told to read one of the platform's stores, or nothing for any other type.
std::optional<report::TrustStore> PlatformStore(report::TrustStore s, const Environment& env) {
  if (env.platform != "windows" || !env.type) return std::nullopt;
  const auto& type = *env.type;
  s.store_form = report::kFormSystem;
  s.store_path.clear();
  for (auto [name, instance] :
       {std::pair{"Windows-ROOT", "CurrentUser"}, std::pair{"Windows-ROOT-CURRENTUSER", "CurrentUser"},
        std::pair{"Windows-ROOT-LOCALMACHINE", "LocalMachine"}}) {
    if (!text::EqualFoldASCII(type.value, name)) continue;
    s.defers_to = report::StoreRef{"system-store", instance};
    return probe::LeftOpen(std::move(s), fmt::format(kWindowsRoots, type.variable, type.value, instance));
  }
  for (auto name : {"Windows-MY", "Windows-MY-CURRENTUSER", "Windows-MY-LOCALMACHINE"})
    if (text::EqualFoldASCII(type.value, name))
      return probe::LeftOpen(std::move(s), fmt::format(kWindowsPersonal, type.variable, type.value));
  return std::nullopt;
}

// The store java reads, as keytool is to open it: the installation's own unless the options name
// another.
Keystore Chosen(const Environment& env, const Install& in) {
  Keystore store{in.store, "", "", std::string(kStorePassword)};
  if (env.type) store.type = env.type->value;
  if (env.provider) store.provider = env.provider->value;
  if (env.password) store.password = env.password->value;
  if (NamesAStore(env)) {
    store.path = env.store->value;
    if (!env.password) store.password.reset();
  }
  return store;
}

// The store as keytool lists it, in PEM.
Result<std::string> Listing(const Context& ctx, const Ports& ports, const Install& in,
                            const Keystore& store) {
  auto out = ports.run(ctx, in.keytool, ListingArguments(store, true));
  // Settings given to every JVM (JAVA_TOOL_OPTIONS) can clash with the quick ones and stop the JVM
  // from starting; the plain listing then answers, so the row is what keytool alone would say.
  if (out && out->exit_code != 0) out = ports.run(ctx, in.keytool, ListingArguments(store, false));
  if (out && out->exit_code != 0) out = Fail(fmt::format("keytool exited with {}", out->exit_code));
  if (out && out->truncated)
    out = Fail("keytool listed more than this program keeps, so the store was not read in full");
  if (!out) return Fail(fmt::format("the trust store could not be read: {}", out.error().Text()));
  return std::move(out->stdout_text);
}

report::TrustStore StoreFor(const Context& ctx, const Ports& ports, const Environment& env, const Install& in,
                            const std::vector<trust::Bytes>& chain) {
  report::TrustStore s = probe::Row("java", in.root, report::kFormFile);
  s.variant = in.variant;
  s.architecture = in.architecture;
  s.store_path = in.store;
  s.selected_by = SelectedBy(ports, in);
  if (!env.unreadable.empty()) return probe::LeftOpen(std::move(s), env.unreadable);
  const bool named = NamesAStore(env);
  if (named) s.selected_by->push_back(env.store->variable);
  if (auto platform = PlatformStore(s, env)) return std::move(*platform);
  if (named && env.store->value == "NONE") {
    s.store_path.clear();
    return probe::LeftOpen(std::move(s), fmt::format(kStoreNone, env.store->variable));
  }
  auto store = Chosen(env, in);
  s.store_path = store.path;
  if (named && !Opens(ports.source, store.path))
    return probe::LeftOpen(std::move(s), fmt::format(kStoreMissing, env.store->variable, store.path));
  auto listing = Listing(ctx, ports, in, store);
  if (!listing) return probe::LeftOpen(std::move(s), listing.error());
  if (!store.password && probe::PEMCertificates(*listing).empty())
    return probe::LeftOpen(std::move(s), fmt::format(kUnreadWithoutPassword, store.path));
  probe::Verify(s, *listing, chain, ports.clock());
  return s;
}

}  // namespace

std::vector<std::string> ListingArguments(const Keystore& store, bool quick) {
  std::vector<std::string> args;
  if (quick) args.assign(kQuickJvm.begin(), kQuickJvm.end());
  auto add = [&](const char* flag, const std::string& value) {
    args.emplace_back(flag);
    args.push_back(value);
  };
  args.emplace_back("-list");
  args.emplace_back("-rfc");
  add("-keystore", store.path);
  if (!store.type.empty()) add("-storetype", store.type);
  if (!store.provider.empty()) add("-providername", store.provider);
  // Without a password keytool asks for one on its input, which is empty, and lists what a JVM
  // reads without one.
  if (store.password) add("-storepass", *store.password);
  return args;
}

std::vector<std::string> Candidates(
    const std::function<Result<std::vector<std::string>>(const std::string&)>& list,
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

trust::Probe Probe(Ports ports, Environment env) {
  return [ports = std::move(ports), env = std::move(env)](
             const Context& ctx,
             const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    // Each installation is its own keytool process, and a JVM starting is most of the probe's time, so
    // they are asked side by side rather than one after another.
    auto found = Find(ports);
    std::vector<report::TrustStore> rows(found.size());
    auto asked = fanout::Over(static_cast<int>(found.size()), [&](int i) {
      auto at = static_cast<std::size_t>(i);
      rows[at] = StoreFor(ctx, ports, env, found[at], chain);
    });
    if (!asked) return Fail(asked.error());
    return rows;
  };
}

}  // namespace lv::javaprobe
