#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "core/trust/internal.h"

namespace lv::trust {
namespace {

const char* kCertificate = "<certificate.pem>";
const char* kAlias = "<alias>";

// clang-format off
const char* kUnquotable = "no command is offered for it: the path holds a character that a shell would read as an instruction rather than as part of a name, and a line this program cannot write safely is not written at all";
const char* kMidLine = "no command is offered for it: the file does not end with a line break, so a certificate appended to it would continue its last line, and neither the certificate ending there nor the one appended would be read - end the file with a line break and run this again";
const char* kEndUnseen = "no command is offered for it: a certificate appended to the file starts a line of its own only when the file ends with a line break, and this program could not read the file to see whether it does";
const char* kHomeUnknown = "this program could not establish where this account's own files are, so it assumes the store is shared with every other account";
const char* kShared = "this store is outside this account's own files, so it belongs to every account on the machine";
const char* kBundleCaveat = "whatever maintains this bundle - a package manager, or reinstalling the runtime - rewrites the file and removes the certificate again, and this program does not know what maintains it here";
const char* kDistributionCaveat = "update-ca-certificates and update-ca-trust rebuild this file from the distribution's own directory and drop a certificate appended here - a copy named *.crt in /usr/local/share/ca-certificates, or one in /etc/pki/ca-trust/source/anchors, is what survives the rebuild, and programs that carry a store of their own - java among them - do not read this file";
const char* kUserStoreCaveat = "Windows asks for confirmation in a dialog before it adds a root to this account's store, and services running as other accounts do not read it - the LocalMachine command reaches them too";
const char* kMachineElevation = "the LocalMachine store is read by every account and every service on this machine, so changing it needs administrator rights";
const char* kMachineCaveat = "programs that carry a store of their own - git and java among them - do not read this one, so their rows need their own commands";
const char* kPythonStoreCaveat = "Windows asks for confirmation in a dialog before it adds a root to this account's store, and a Python program reads the stores again each time it makes a TLS context";
const char* kPythonFileCaveat = "every program reading this file trusts the certificate too, and whatever maintains it - update-ca-certificates or update-ca-trust, when it is the distribution's bundle - rewrites the file and drops a certificate appended here";
const char* kPipOwnFile = "no command is offered for it: this pip trusts the one file certifi names, and naming another with cert or REQUESTS_CA_BUNDLE would replace that file rather than add to it - pip 24.2 and later, without --use-deprecated=legacy-certs, read this machine's store as well";
const char* kJavaCaveat = "installing a newer build of this runtime brings its own store and does not carry this certificate across";
const char* kJavaWindows = ", and the line is for the Command Prompt (cmd.exe) - PowerShell runs it only with & and a space put before it";
const char* kNodeSystemCaWindows = "every node started afterwards that reads the variable - v22.19.0 and v24.6.0 onwards, and no v23 - adds the certificates this system trusts to its own list, and setx keeps it for this account and only windows opened afterwards read it, so a node already running, and this window, keep the old value";
const char* kNodeSystemCaPosix = "every node started afterwards that reads the variable - v22.19.0 and v24.6.0 onwards, and no v23 - adds the certificates this system trusts to its own list, and export reaches this shell and what it starts from now on, so the line belongs in the shell's profile to stay, and a node already running keeps the old value";
const char* kNodeExtraWindows = "put the certificate file's full path in place of <certificate.pem> - setx keeps it for this account and only windows opened afterwards read it, so a node already running, and this window, keep the old value";
const char* kNodeExtraPosix = "put the certificate file's full path in place of <certificate.pem> - export reaches this shell and what it starts from now on, so the line belongs in the shell's profile to stay, and a node already running keeps the old value";
const char* kNodeFileCaveat = "node reads this file when it starts, so a node already running does not see the certificate";
// The password the Java runtime ships its cacerts keystore with.
const char* kCacertsPassword = "changeit";
// clang-format on

using Outcome = std::pair<std::optional<report::Fix>, std::string>;

bool isWindows(const Machine& m) {
  return m.OS == "windows";
}

std::string elevationFor(const std::string& path, const Machine& m) {
  if (m.Home.empty()) return kHomeUnknown;
  if (within(path, m.Home, m.OS)) return "";
  return kShared;
}

report::Fix command(std::string line, std::vector<std::string> placeholders, std::string elevation,
                    std::string caveat) {
  report::Fix f;
  f.Command = std::move(line);
  f.Placeholders = std::move(placeholders);
  f.RequiresElevation = !elevation.empty();
  f.Elevation = std::move(elevation);
  f.Caveat = std::move(caveat);
  return f;
}

// The append command for path with the elevation judged on path.
Outcome appendFix(const std::string& path, report::FileEnd end, const Machine& m, const std::string& caveat) {
  auto [line, why] = appendPEM(path, end, m.OS);
  if (!line) return {std::nullopt, why};
  return {command(*line, {kCertificate}, elevationFor(path, m), caveat), ""};
}

Outcome userStore(const Machine& m, const std::string& caveat) {
  return {
      command("certutil -user -addstore Root " + *quoteFor(m.OS, kCertificate), {kCertificate}, "", caveat),
      ""};
}

Outcome platformFix(const Machine& m, const report::TrustStore& s) {
  if (s.StoreForm == report::FormFile && m.OS == "linux") {
    if (s.StorePath.empty()) return {};
    return appendFix(s.StorePath, s.FileEnd, m, kDistributionCaveat);
  }
  if (s.StoreForm != report::FormSystem || !isWindows(m)) return {};
  if (s.Instance == "CurrentUser") return userStore(m, kUserStoreCaveat);
  if (s.Instance == "LocalMachine") {
    return {command("certutil -addstore Root " + *quoteFor(m.OS, kCertificate), {kCertificate},
                    kMachineElevation, kMachineCaveat),
            ""};
  }
  return {};
}

bool absoluteFor(const std::string& path, const Machine& m) {
  if (!isWindows(m)) return path.starts_with("/");
  if (path.starts_with("\\\\")) return true;
  return path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

bool selects(const report::TrustStore& s, std::initializer_list<const char*> names) {
  if (!s.SelectedBy) return false;
  return std::any_of(s.SelectedBy->begin(), s.SelectedBy->end(), [&](const std::string& by) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return by == n; });
  });
}

Outcome nodeFix(const Machine& m, const report::TrustStore& s) {
  if (s.StoreForm != report::FormBuiltin) return {};
  if (s.PlatformListCloses) {
    if (isWindows(m)) return {command("setx NODE_USE_SYSTEM_CA 1", {}, "", kNodeSystemCaWindows), ""};
    return {command("export NODE_USE_SYSTEM_CA=1", {}, "", kNodeSystemCaPosix), ""};
  }
  if (!m.NodeExtraCACerts.empty()) {
    const auto& named = m.NodeExtraCACerts;
    if (!selects(s, {"NODE_EXTRA_CA_CERTS"})) {
      return {std::nullopt,
              fmt::format("no command is offered for it: NODE_EXTRA_CA_CERTS names {}, from which this node "
                          "read no certificate, and setting the variable again would drop the file it names",
                          named)};
    }
    if (!absoluteFor(named, m)) {
      return {std::nullopt, fmt::format("no command is offered for it: NODE_EXTRA_CA_CERTS names {}, a "
                                        "relative path that each node looks up from wherever it starts",
                                        named)};
    }
    return appendFix(named, s.FileEnd, m, kNodeFileCaveat);
  }
  auto quoted = *quoteFor(m.OS, kCertificate);
  if (isWindows(m))
    return {command("setx NODE_EXTRA_CA_CERTS " + quoted, {kCertificate}, "", kNodeExtraWindows), ""};
  return {command("export NODE_EXTRA_CA_CERTS=" + quoted, {kCertificate}, "", kNodeExtraPosix), ""};
}

Outcome pythonFix(const Machine& m, const report::TrustStore& s) {
  if (s.StoreForm == report::FormSystem && isWindows(m)) return userStore(m, kPythonStoreCaveat);
  if (s.StoreForm == report::FormFile && !s.StorePath.empty()) {
    return appendFix(s.StorePath, s.FileEnd, m, kPythonFileCaveat);
  }
  return {};
}

Outcome pipFix(const Machine& m, const report::TrustStore& s) {
  if (s.Variant != "truststore" &&
      !selects(s, {"cert", "PIP_CERT", "CURL_CA_BUNDLE", "REQUESTS_CA_BUNDLE"})) {
    return {std::nullopt, kPipOwnFile};
  }
  return appendFix(s.StorePath, s.FileEnd, m, kPythonFileCaveat);
}

Outcome javaFix(const Machine& m, const report::TrustStore& s) {
  // A backslash separates names only on Windows; elsewhere it is a character a folder's name may hold.
  bool backslashes = isWindows(m);
  std::string root = s.Instance;
  while (!root.empty() && (root.back() == '/' || (backslashes && root.back() == '\\'))) root.pop_back();
  std::string sep = backslashes && s.StorePath.find('\\') != std::string::npos ? "\\" : "/";
  std::string keytool = root + sep + "bin" + sep + "keytool";
  auto tool = quoteFor(m.OS, keytool), store = quoteFor(m.OS, s.StorePath), alias = quoteFor(m.OS, kAlias),
       cert = quoteFor(m.OS, kCertificate);
  if (!tool || !store || !alias || !cert) return {std::nullopt, kUnquotable};
  std::string line = fmt::format("{} -importcert -trustcacerts -keystore {} -storepass {} -alias {} -file {}",
                                 *tool, *store, kCacertsPassword, *alias, *cert);
  std::string caveat = kJavaCaveat;
  if (isWindows(m)) caveat += kJavaWindows;
  return {command(line, {kAlias, kCertificate}, elevationFor(s.StorePath, m), caveat), ""};
}

}  // namespace

std::optional<std::string> quoteFor(const std::string& platform, const std::string& s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return std::nullopt;
  }
  if (platform == "windows") {
    if (s.find_first_of("%\"$`") != std::string::npos) return std::nullopt;
    return "\"" + s + "\"";
  }
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::pair<std::optional<std::string>, std::string> appendPEM(const std::string& path, report::FileEnd end,
                                                             const std::string& platform) {
  auto file = quoteFor(platform, path), cert = quoteFor(platform, kCertificate);
  if (!file || !cert) return {std::nullopt, kUnquotable};
  if (end == report::FileEnd::kNoLineFeed) return {std::nullopt, kMidLine};
  if (end != report::FileEnd::kLineFeed) return {std::nullopt, kEndUnseen};
  if (platform == "windows") return {fmt::format("cmd /c copy /b {}+{} {}", *file, *cert, *file), ""};
  return {fmt::format("cat {} >> {}", *cert, *file), ""};
}

bool within(const std::string& path, const std::string& directory, const std::string& os) {
  auto norm = [&](std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    if (os == "windows") {
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    }
    return s;
  };
  std::string p = norm(path), d = norm(directory);
  while (!d.empty() && d.back() == '/') d.pop_back();
  return p == d || p.starts_with(d + "/");
}

std::pair<std::optional<report::Fix>, std::string> fixFor(bool chainComplete, bool closedElsewhere,
                                                          const Machine& machine,
                                                          const report::TrustStore& store) {
  if (store.TrustFailure != report::FailureUnknownAuthority || !(chainComplete || closedElsewhere)) return {};
  if (store.Runtime == "system-store") return platformFix(machine, store);
  if (store.Runtime == "node") return nodeFix(machine, store);
  if (store.Runtime == "python") return pythonFix(machine, store);
  if (store.StoreForm != report::FormFile || store.StorePath.empty()) return {};
  if (store.Runtime == "git" || store.Runtime == "curl") {
    return appendFix(store.StorePath, store.FileEnd, machine, kBundleCaveat);
  }
  if (store.Runtime == "pip") return pipFix(machine, store);
  if (store.Runtime == "java") return javaFix(machine, store);
  return {};
}

}  // namespace lv::trust
