/*
 * Decides whether a TLS library binary is its distribution's own packaged build, and if so reports
 * its trust store as deferring to the system store. Each Builds table maps a distribution ID to
 * the CA bundles that distribution's build reads and to a PackageDB. The PackageDB says whether a
 * path belongs to a package, using dpkg's list file, Alpine's installed database, or rpm -qf.
 * PlatformStoreOf checks the distribution, the binary, package ownership and bundle identity in
 * turn, and returns either the ID or a reason. DeferToThePlatform writes one or the other into the
 * store.
 */
#include "adapter/probe/builds.h"

#include <fmt/format.h>

#include "adapter/file/reader.h"
#include "adapter/probe/files.h"
#include "adapter/probe/paths.h"

namespace lv::probe {
namespace {

// Reads through the source port rather than the file system, passing any failure on unchanged.
Result<std::string> ReadAll(const Ports& ports, const std::string& path) {
  auto r = ports.source(path);
  if (!r) return Fail(r.error());
  return file::ReadAll(*r);
}

// Splits on '\n' and keeps empty pieces. "a\nb\n" gives "a", "b" and a final "". Empty text gives
// one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// `last` goes before the final item only. For example, {"x","y","z"} with ", " and " and " gives
// "x, y and z".
std::string Joined(const std::vector<std::string>& items, const std::string& sep, const std::string& last) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? last : sep;
    out += items[i];
  }
  return out;
}

Build BuildOf(std::vector<std::string> bundles, PackageDB db) {
  return Build{std::move(bundles), std::move(db)};
}

// The distribution's ID, or why the binary cannot be said to read its bundle.
std::pair<std::string, std::string> PlatformStoreOf(const Context& ctx, const Ports& ports,
                                                    const Builds& builds, const std::string& binary,
                                                    const std::string& package) {
  // The ID comes from the release files. An ID missing from the table ends the check with the list
  // of known IDs.
  std::string id = Distribution(ports.source, kLinuxReleases);
  auto it = builds.find(id);
  if (it == builds.end()) {
    std::vector<std::string> ids;
    for (const auto& [known, _] : builds) ids.push_back(known);
    return {
        "",
        fmt::format(
            "which file that is, this program knows only for the packages of {}, and this distribution is \"{}\"",
            Joined(ids, ", ", " and "), id)};
  }
  const Build& b = it->second;
  // An empty binary means no binary was found, so ownership cannot be asked.
  if (binary.empty()) {
    return {
        "",
        fmt::format(
            "no {} binary was found for this install, so whether it is {}'s own build was not established",
            package, id)};
  }
  std::vector<std::string> paths{binary};
  // When resolving the binary gives a different path, that path is checked too. Ownership of
  // either path counts.
  if (auto real = Resolved(ports.resolve, binary); real != binary) paths.push_back(real);
  bool owned = false;
  for (const auto& p : paths) {
    auto yes = b.packages.owns(ctx, ports, package, p);
    // A failed query ends the check with its error, even if an earlier path was already found
    // owned.
    if (!yes)
      return {"", fmt::format("whether {} is {}'s own build was not established: {}", binary, id,
                              yes.error().Text())};
    owned = owned || *yes;
  }
  if (!owned) {
    // rpm -qf asks by path alone and names no package, so its message is worded differently.
    std::string text = b.packages.name == "rpm"
                           ? fmt::format("rpm -qf does not know {} as a file of any package", binary)
                           : fmt::format("{} does not list {} among the files of the {} package",
                                         b.packages.name, binary, package);
    return {"", fmt::format("{}, so it is not known to be {}'s own build", text, id)};
  }
  // The platform's store is the first bundle found among the Linux bundle locations.
  auto chosen = FirstBundle(ports.source, kLinuxBundles);
  std::string built = Joined(b.bundles, " or ", " or ");
  if (!chosen) {
    return {
        "",
        fmt::format(
            "{}'s packages are built to read {}, and no CA bundle is at any of the places the platform's own store is looked for",
            id, built)};
  }
  // Every bundle the build reads must be the chosen file, either by path or after both are
  // resolved. For rhel, if tls-ca-bundle.pem resolves to the same file as a chosen ca-bundle.crt,
  // both bundles pass.
  for (const auto& bundle : b.bundles) {
    if (bundle == chosen->path || Resolved(ports.resolve, bundle) == Resolved(ports.resolve, chosen->path))
      continue;
    return {
        "",
        fmt::format(
            "{}'s packages are built to read {}, and the platform's own store here is {}, which is not the same file as {}",
            id, built, chosen->path, bundle)};
  }
  return {id, ""};
}

}  // namespace

PackageDB Dpkg() {
  return {"dpkg",
          [](const Context&, const Ports& ports, const std::string& package,
             const std::string& path) -> Result<bool> {
            // dpkg's list file holds one path per line, and only an exact whole-line match counts.
            auto text = ReadAll(ports, "/var/lib/dpkg/info/" + package + ".list");
            if (!text) return Fail(text.error());
            for (const auto& line : Lines(*text)) {
              if (line == path) return true;
            }
            return false;
          }};
}

PackageDB Apk() {
  return {"apk",
          [](const Context&, const Ports& ports, const std::string& package,
             const std::string& path) -> Result<bool> {
            auto text = ReadAll(ports, "/lib/apk/db/installed");
            if (!text) return Fail(text.error());
            // The path is split the way the database stores it. For example, "/etc/ssl/cert.pem"
            // gives dir "etc/ssl" and base "cert.pem", to match the F: folder and R: file lines.
            auto slash = path.find_last_of('/');
            std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
            if (dir.starts_with("/")) dir.erase(0, 1);
            std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
            bool in_package = false;
            std::string folder;
            for (const auto& line : Lines(*text)) {
              // A line without a colon, such as the blank line between records, resets both the
              // package and the folder.
              if (line.find(':') == std::string::npos) {  // a record ends
                in_package = false;
                folder.clear();
                continue;
              }
              if (line.starts_with("P:")) in_package = line.substr(2) == package;
              if (line.starts_with("F:")) folder = line.substr(2);
              // A file matches only inside the package's own record and under the folder most
              // recently named in it.
              if (line.starts_with("R:") && in_package && folder == dir && line.substr(2) == base)
                return true;
            }
            return false;
          }};
}

PackageDB Rpm() {
  return {"rpm",
          [](const Context& ctx, const Ports& ports, const std::string&,
             const std::string& path) -> Result<bool> {
            // Only the exit code decides. "--" keeps a path that begins with '-' from being read
            // as an option.
            auto out = ports.run(ctx, "/usr/bin/rpm", {"-qf", "--", path});
            if (!out) return Fail(out.error());
            return out->exit_code == 0;
          }};
}

const Builds& LibcurlBuilds() {
  // Built once on the first call and shared by every later call.
  static const Builds kBuilds = [] {
    Builds b;
    for (auto id : {"debian", "ubuntu"}) b[id] = BuildOf({"/etc/ssl/certs/ca-certificates.crt"}, Dpkg());
    b["alpine"] = BuildOf({"/etc/ssl/certs/ca-certificates.crt"}, Apk());
    for (auto id : {"rhel", "centos", "rocky", "almalinux", "fedora"}) {
      b[id] = BuildOf(
          {"/etc/pki/tls/certs/ca-bundle.crt", "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"}, Rpm());
    }
    return b;
  }();
  return kBuilds;
}

const Builds& OpenSSLBuilds() {
  static const Builds kBuilds = [] {
    Builds b;
    for (auto id : {"debian", "ubuntu"}) b[id] = BuildOf({"/usr/lib/ssl/cert.pem"}, Dpkg());
    b["alpine"] = BuildOf({"/etc/ssl/cert.pem"}, Apk());
    for (auto id : {"rhel", "centos", "rocky", "almalinux"})
      b[id] = BuildOf({"/etc/pki/tls/cert.pem"}, Rpm());
    return b;
  }();
  return kBuilds;
}

// When PlatformStoreOf gives a reason, the chain verdict is cleared and not_assessed is set to the
// compiled-in description joined to that reason. Otherwise the store defers to the distribution's
// system store.
report::TrustStore DeferToThePlatform(const Context& ctx, report::TrustStore store, const Ports& ports,
                                      const Builds& builds, const std::string& binary,
                                      const std::string& package, const std::string& compiled_in) {
  auto [id, reason] = PlatformStoreOf(ctx, ports, builds, binary, package);
  if (!reason.empty()) {
    store.trusts_presented_chain.reset();
    store.not_assessed = compiled_in + " - " + reason;
    return store;
  }
  store.defers_to = report::StoreRef{"system-store", id};
  store.not_assessed =
      fmt::format("this is {}'s own build, and it reads the bundle system-store {} judges", id, id);
  return store;
}

}  // namespace lv::probe
