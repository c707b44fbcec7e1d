/*
 * Works out, for one store that refused the presented chain as unknown authority, a command that
 * would add the missing root, or a sentence saying why none is offered. FixFor picks a builder by
 * runtime and store form. The builders quote every path for the machine's shell with QuoteFor, and
 * append PEM text through AppendPem only to a file known to end in a line break. A command is
 * marked as needing elevation when its target lies outside the account's home, tested with Within.
 * Each builder returns an Outcome: a fix, a reason, or both empty when nothing applies.
 */
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "core/trust/internal.h"

namespace lv::trust {
namespace {

// Placeholders the user replaces; each Fix lists those its command holds. None holds a control
// character or any of % " $ `, so QuoteFor always accepts them and the unchecked dereferences
// below hold.
const char* k_certificate = "<certificate.pem>";
const char* k_alias = "<alias>";
const char* k_store_password = "<store-password>";

// clang-format off
const char* k_unquotable = "no command is offered for it: the path holds a character that a shell would read as an instruction rather than as part of a name, and a line this program cannot write safely is not written at all";
const char* k_mid_line = "no command is offered for it: the file does not end with a line break, so a certificate appended to it would continue its last line, and neither the certificate ending there nor the one appended would be read - end the file with a line break and run this again";
const char* k_end_unseen = "no command is offered for it: a certificate appended to the file starts a line of its own only when the file ends with a line break, and this program could not read the file to see whether it does";
const char* k_home_unknown = "this program could not establish where this account's own files are, so it assumes the store is shared with every other account";
const char* k_shared = "this store is outside this account's own files, so it belongs to every account on the machine";
const char* k_bundle_caveat = "whatever maintains this bundle - a package manager, or reinstalling the runtime - rewrites the file and removes the certificate again, and this program does not know what maintains it here";
const char* k_distribution_caveat = "update-ca-certificates and update-ca-trust rebuild this file from the distribution's own directory and drop a certificate appended here - a copy named *.crt in /usr/local/share/ca-certificates, or one in /etc/pki/ca-trust/source/anchors, is what survives the rebuild, and programs that carry a store of their own - java among them - do not read this file";
const char* k_user_store_caveat = "Windows asks for confirmation in a dialog before it adds a root to this account's store, and services running as other accounts do not read it - the LocalMachine command reaches them too";
const char* k_machine_elevation = "the LocalMachine store is read by every account and every service on this machine, so changing it needs administrator rights";
const char* k_machine_caveat = "programs that carry a store of their own - git and java among them - do not read this one, so their rows need their own commands";
const char* k_python_store_caveat = "Windows asks for confirmation in a dialog before it adds a root to this account's store, and a Python program reads the stores again each time it makes a TLS context";
const char* k_python_file_caveat = "every program reading this file trusts the certificate too, and whatever maintains it - update-ca-certificates or update-ca-trust, when it is the distribution's bundle - rewrites the file and drops a certificate appended here";
const char* k_pip_own_file = "no command is offered for it: this pip trusts the one file certifi names, and naming another with cert or REQUESTS_CA_BUNDLE would replace that file rather than add to it - pip 24.2 and later, without --use-deprecated=legacy-certs, read this machine's store as well";
const char* k_java_caveat = "installing a newer build of this runtime brings its own store and does not carry this certificate across";
const char* k_java_named_caveat = "this is the store javax.net.ssl.trustStore names in the Java options, so put its password in place of <store-password> - this program never shows the one the options give";
const char* k_java_windows = ", and the line is for the Command Prompt (cmd.exe) - PowerShell runs it only with & and a space put before it";
const char* k_node_system_ca_windows = "every node started afterwards that reads the variable - v22.19.0 and v24.6.0 onwards, and no v23 - adds the certificates this system trusts to its own list, and setx keeps it for this account and only windows opened afterwards read it, so a node already running, and this window, keep the old value";
const char* k_node_system_ca_posix = "every node started afterwards that reads the variable - v22.19.0 and v24.6.0 onwards, and no v23 - adds the certificates this system trusts to its own list, and export reaches this shell and what it starts from now on, so the line belongs in the shell's profile to stay, and a node already running keeps the old value";
const char* k_node_extra_windows = "put the certificate file's full path in place of <certificate.pem> - setx keeps it for this account and only windows opened afterwards read it, so a node already running, and this window, keep the old value";
const char* k_node_extra_posix = "put the certificate file's full path in place of <certificate.pem> - export reaches this shell and what it starts from now on, so the line belongs in the shell's profile to stay, and a node already running keeps the old value";
const char* k_node_file_caveat = "node reads this file when it starts, so a node already running does not see the certificate";
// The password the Java runtime ships its cacerts keystore with.
const char* k_cacerts_password = "changeit";
// clang-format on

using Outcome = std::pair<std::optional<report::Fix>, std::string>;

bool IsWindows(const Machine& m) {
  return m.os == "windows";
}

// An empty text means no elevation. A path inside the account's home needs none, a path outside it
// is shared, and an unknown home is treated as shared.
std::string ElevationFor(const std::string& path, const Machine& m) {
  if (!m.home) return k_home_unknown;
  if (Within(path, *m.home, m.os)) return "";
  return k_shared;
}

// requires_elevation is derived from the elevation text alone.
report::Fix Command(std::string line, std::vector<std::string> placeholders, std::string elevation,
                    std::string caveat) {
  report::Fix f;
  f.command = std::move(line);
  f.placeholders = std::move(placeholders);
  f.requires_elevation = !elevation.empty();
  f.elevation = std::move(elevation);
  f.caveat = std::move(caveat);
  return f;
}

// The append command for path with the elevation judged on path.
Outcome AppendFix(const std::string& path, report::FileEnd end, const Machine& m, const std::string& caveat) {
  auto [line, why] = AppendPem(path, end, m.os);
  // AppendPem's reason is passed on unchanged when it writes no line.
  if (!line) return {std::nullopt, why};
  return {Command(*line, {k_certificate}, ElevationFor(path, m), caveat), ""};
}

Outcome UserStore(const Machine& m, const std::string& caveat) {
  return {
      Command("certutil -user -addstore Root " + *QuoteFor(m.os, k_certificate), {k_certificate}, "", caveat),
      ""};
}

// Linux file stores get an append with the distribution caveat. Windows system stores get certutil
// for CurrentUser, or for LocalMachine with administrator rights. Any other form, instance or OS,
// or a file store without a path, gets nothing.
Outcome PlatformFix(const Machine& m, const report::TrustStore& s) {
  if (s.store_form == report::kFormFile && m.os == "linux") {
    if (s.store_path.empty()) return {};
    return AppendFix(s.store_path, s.file_end, m, k_distribution_caveat);
  }
  if (s.store_form != report::kFormSystem || !IsWindows(m)) return {};
  if (s.instance == "CurrentUser") return UserStore(m, k_user_store_caveat);
  if (s.instance == "LocalMachine") {
    return {Command("certutil -addstore Root " + *QuoteFor(m.os, k_certificate), {k_certificate},
                    k_machine_elevation, k_machine_caveat),
            ""};
  }
  return {};
}

// On Windows, a UNC path or a drive letter, colon and slash counts: C:\certs\a.pem passes, while
// C:certs and certs\a.pem do not. Elsewhere only a leading slash counts. The size check guards
// path[2].
bool AbsoluteFor(const std::string& path, const Machine& m) {
  if (!IsWindows(m)) return path.starts_with("/");
  if (path.starts_with("\\\\")) return true;
  return path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

// True when any selected_by entry equals any of names exactly; an unset selected_by selects
// nothing.
bool Selects(const report::TrustStore& s, std::initializer_list<const char*> names) {
  if (!s.selected_by) return false;
  return std::any_of(s.selected_by->begin(), s.selected_by->end(), [&](const std::string& by) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return by == n; });
  });
}

// Only a node on its compiled-in list gets a fix, and platform_list_closes leads to enabling
// NODE_USE_SYSTEM_CA. Otherwise, if NODE_EXTRA_CA_CERTS is already set, its file is appended to
// only when this node read it and the path is absolute. If the variable is unset, setting it to
// the placeholder is offered.
Outcome NodeFix(const Machine& m, const report::TrustStore& s) {
  if (s.store_form != report::kFormBuiltin) return {};
  if (s.platform_list_closes) {
    if (IsWindows(m)) return {Command("setx NODE_USE_SYSTEM_CA 1", {}, "", k_node_system_ca_windows), ""};
    return {Command("export NODE_USE_SYSTEM_CA=1", {}, "", k_node_system_ca_posix), ""};
  }
  if (m.node_extra_ca_certs) {
    const auto& named = *m.node_extra_ca_certs;
    if (!Selects(s, {"NODE_EXTRA_CA_CERTS"})) {
      return {
          std::nullopt,
          fmt::format(
              "no command is offered for it: NODE_EXTRA_CA_CERTS names {}, from which this node read no certificate, and setting the variable again would drop the file it names",
              named)};
    }
    if (!AbsoluteFor(named, m)) {
      return {
          std::nullopt,
          fmt::format(
              "no command is offered for it: NODE_EXTRA_CA_CERTS names {}, a relative path that each node looks up from wherever it starts",
              named)};
    }
    return AppendFix(named, s.file_end, m, k_node_file_caveat);
  }
  auto quoted = *QuoteFor(m.os, k_certificate);
  if (IsWindows(m))
    return {Command("setx NODE_EXTRA_CA_CERTS " + quoted, {k_certificate}, "", k_node_extra_windows), ""};
  return {Command("export NODE_EXTRA_CA_CERTS=" + quoted, {k_certificate}, "", k_node_extra_posix), ""};
}

// Windows system stores go to this account's store, and file stores with a known path get an
// append; anything else gets nothing.
Outcome PythonFix(const Machine& m, const report::TrustStore& s) {
  if (s.store_form == report::kFormSystem && IsWindows(m)) return UserStore(m, k_python_store_caveat);
  if (s.store_form == report::kFormFile && !s.store_path.empty()) {
    return AppendFix(s.store_path, s.file_end, m, k_python_file_caveat);
  }
  return {};
}

// Builds an append only for the truststore variant, or when one of these settings chose the file;
// otherwise the reason is returned. FixFor has already required a file store with a path.
Outcome PipFix(const Machine& m, const report::TrustStore& s) {
  if (s.variant != "truststore" &&
      !Selects(s, {"cert", "PIP_CERT", "CURL_CA_BUNDLE", "REQUESTS_CA_BUNDLE"})) {
    return {std::nullopt, k_pip_own_file};
  }
  return AppendFix(s.store_path, s.file_end, m, k_python_file_caveat);
}

Outcome JavaFix(const Machine& m, const report::TrustStore& s) {
  // A backslash separates names only on Windows; elsewhere it is a character a folder's name may hold.
  bool backslashes = IsWindows(m);
  std::string root = s.instance;
  while (!root.empty() && (root.back() == '/' || (backslashes && root.back() == '\\'))) root.pop_back();
  std::string sep = backslashes && s.store_path.find('\\') != std::string::npos ? "\\" : "/";
  std::string keytool = root + sep + "bin" + sep + "keytool";
  auto tool = QuoteFor(m.os, keytool), store = QuoteFor(m.os, s.store_path), alias = QuoteFor(m.os, k_alias),
       cert = QuoteFor(m.os, k_certificate);
  if (!tool || !store || !alias || !cert) return {std::nullopt, k_unquotable};
  // A store the options name has a password of its own, which is a secret: the line asks for it.
  bool named = Selects(s, {"JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS"});
  std::string type;
  // A store type is passed only for a store the options name, and only when the machine reports
  // one.
  if (named && !m.java_store_type.empty()) {
    auto quoted = QuoteFor(m.os, m.java_store_type);
    if (!quoted) return {std::nullopt, k_unquotable};
    type = " -storetype " + *quoted;
  }
  // A named store gets the password placeholder, which then heads the placeholder list; otherwise
  // the default cacerts password is written in.
  std::string password = named ? *QuoteFor(m.os, k_store_password) : k_cacerts_password;
  std::string line =
      fmt::format("{} -importcert -trustcacerts -keystore {}{} -storepass {} -alias {} -file {}", *tool,
                  *store, type, password, *alias, *cert);
  std::string caveat = named ? k_java_named_caveat : k_java_caveat;
  // k_java_windows starts with a comma, so it continues either caveat as one sentence.
  if (IsWindows(m)) caveat += k_java_windows;
  std::vector<std::string> placeholders{k_alias, k_certificate};
  if (named) placeholders.insert(placeholders.begin(), k_store_password);
  return {Command(line, std::move(placeholders), ElevationFor(s.store_path, m), caveat), ""};
}

}  // namespace

// Any control character or DEL yields nothing on every platform. On Windows the string goes in
// double quotes, and %, ", $ and ` are refused rather than escaped. Elsewhere it goes in single
// quotes with each ' written as '\'', so it's becomes 'it'\''s'.
std::optional<std::string> QuoteFor(const std::string& platform, const std::string& s) {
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

// Checks run in order, and each failing one gives a reason: an unquotable path or placeholder,
// then a file known to lack a final line break, then a file whose end is unknown. Windows copies
// file and certificate back onto the file with copy /b. Elsewhere cat appends, e.g. cat
// '<certificate.pem>' >> '/etc/ssl/cert.pem'.
std::pair<std::optional<std::string>, std::string> AppendPem(const std::string& path, report::FileEnd end,
                                                             const std::string& platform) {
  auto file = QuoteFor(platform, path), cert = QuoteFor(platform, k_certificate);
  if (!file || !cert) return {std::nullopt, k_unquotable};
  if (end == report::FileEnd::kNoLineFeed) return {std::nullopt, k_mid_line};
  if (end != report::FileEnd::kLineFeed) return {std::nullopt, k_end_unseen};
  if (platform == "windows") return {fmt::format("cmd /c copy /b {}+{} {}", *file, *cert, *file), ""};
  return {fmt::format("cat {} >> {}", *cert, *file), ""};
}

// Backslashes become slashes on every OS, and Windows compares without case. Trailing slashes are
// removed from the directory, and a match needs equality or a following slash. So /home/a/x is
// within /home/a/, /home/ab/x is not, and a directory of / holds every absolute path.
bool Within(const std::string& path, const std::string& directory, const std::string& os) {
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

// Only an unknown-authority refusal gets anything, and only with a complete chain or a gap closed
// elsewhere; otherwise both parts are empty. system-store, node and python are dispatched before
// the file check because their builders handle other forms. git, curl, pip and java need a file
// store with a path, and other runtimes get nothing.
std::pair<std::optional<report::Fix>, std::string> FixFor(bool chain_complete, bool closed_elsewhere,
                                                          const Machine& machine,
                                                          const report::TrustStore& store) {
  if (store.trust_failure != report::kFailureUnknownAuthority || !(chain_complete || closed_elsewhere))
    return {};
  if (store.runtime == "system-store") return PlatformFix(machine, store);
  if (store.runtime == "node") return NodeFix(machine, store);
  if (store.runtime == "python") return PythonFix(machine, store);
  if (store.store_form != report::kFormFile || store.store_path.empty()) return {};
  if (store.runtime == "git" || store.runtime == "curl") {
    return AppendFix(store.store_path, store.file_end, machine, k_bundle_caveat);
  }
  if (store.runtime == "pip") return PipFix(machine, store);
  if (store.runtime == "java") return JavaFix(machine, store);
  return {};
}

}  // namespace lv::trust
