/*
 * Finds each curl binary on the search path and builds one trust-store row for it, saying which
 * certificate store that build reads and whether it trusts the given chain. StoreFor drives each
 * row. It asks the binary for its TLS backend and leaves the row open for a backend it does not
 * measure. It then does the same if a configuration file curl would read exists, and only after
 * that judges the chain, either by the account's system store or by a CA file. ConfigCandidates
 * lists configuration-file paths from the environment that EnvironmentFrom captures.
 */
#include "adapter/curlprobe/curl.h"

#include <fmt/format.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>

#include "adapter/file/guard.h"
#include "adapter/probe/builds.h"
#include "adapter/probe/paths.h"
#include "adapter/probe/row.h"
#include "adapter/probe/verify.h"

namespace lv::curlprobe {
namespace {

// BackendOf matches these as substrings in this order, so a line naming two of them gets the one
// listed first here.
constexpr std::array<std::string_view, 10> kBackends{"Schannel", "OpenSSL", "LibreSSL",        "BoringSSL",
                                                     "GnuTLS",   "NSS",     "SecureTransport", "wolfSSL",
                                                     "mbedTLS",  "rustls"};
// Lower-cased backend names paired with the curl release that Measured quotes as their removal.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kRemoved{
    {{"nss", "8.3.0"}, {"securetransport", "8.15.0"}}};

// One candidate place: an environment variable looked up in Environment::homes, an optional
// subdirectory under it, and whether the file there is named curlrc with no leading dot.
struct Place {
  std::string_view variable;
  std::string_view sub;
  bool without_dot;
};
// A dot_score of 2 also lists _curlrc beside each .curlrc. Any nonzero score allows a single
// dotless curlrc, after which the score drops to zero, so no later place adds _curlrc or another
// curlrc. beside_binary adds the executable's directory, and account adds the account's home.
struct Order {
  std::vector<Place> places;
  int dot_score;
  bool beside_binary;
  bool account;
};

// The Windows order has eight places and the other has five; both are built once, as function
// statics.
const Order& OrderFor(bool windows) {
  static const Order kWin{{{"CURL_HOME", "", false},
                           {"XDG_CONFIG_HOME", "", true},
                           {"HOME", "", false},
                           {"USERPROFILE", "", false},
                           {"APPDATA", "", false},
                           {"USERPROFILE", "Application Data", false},
                           {"CURL_HOME", ".config", true},
                           {"HOME", ".config", true}},
                          2,
                          true,
                          false};
  static const Order kOther{{{"CURL_HOME", "", false},
                             {"XDG_CONFIG_HOME", "", true},
                             {"HOME", "", false},
                             {"CURL_HOME", ".config", true},
                             {"HOME", ".config", true}},
                            1,
                            false,
                            true};
  return windows ? kWin : kOther;
}

// An empty dir yields the bare name, and a dir already ending in either slash gets no second
// separator. For example, Join("C:\Users\a", ".curlrc", true) gives C:\Users\a\.curlrc.
std::string Join(const std::string& dir, std::string_view name, bool windows) {
  if (dir.empty()) return std::string(name);
  char sep = windows ? '\\' : '/';
  if (dir.back() == '/' || dir.back() == '\\') return dir + std::string(name);
  return dir + sep + std::string(name);
}

std::string DirOf(const std::string& path) {
  auto at = path.find_last_of("/\\");
  // Cuts at the last slash of either kind. A path with no slash gives an empty dir, and a path
  // whose only slash comes first keeps it, so "/curl" gives "/".
  return at == std::string::npos ? std::string() : path.substr(0, at == 0 ? 1 : at);
}

// The first matching name wins. EnvironmentFrom never stores an empty value, so an empty return
// means this place is skipped.
std::string HomeOf(const Environment& env, std::string_view variable) {
  for (const auto& [name, value] : env.homes)
    if (name == variable) return value;
  return {};
}

// The sentence that leaves the row open because of a configuration file, or empty.
std::string ConfigFileStops(const Ports& ports, const Environment& env, const std::string& executable,
                            bool windows) {
  Environment shaped = env;
  // The candidate list follows env.platform. It is overridden when the platform of the judged
  // build differs from the host's, as when a schannel build seen from a Linux host is given
  // Windows names.
  if (windows != (env.platform == "windows")) shaped.platform = windows ? "windows" : "linux";
  for (const auto& candidate : ConfigCandidates(shaped, executable)) {
    // A candidate for which IsRemote holds is never opened, and the row is left open with its path
    // named.
    if (file::IsRemote(candidate))
      return fmt::format(
          "curl would look for its configuration file at {}, which is not on this machine, so whether one waits there was not read",
          candidate);
    // A candidate that cannot be opened, or that yields no first byte, is passed over as absent;
    // the first one that yields a byte stops the row.
    auto reader = ports.source(candidate);
    if (!reader) continue;
    char byte;
    if (!reader->Read(std::span<char>(&byte, 1))) continue;
    return fmt::format(
        "curl reads the configuration file {} on every run, and a line in it can name a CA file or switch a certificate check off - this program does not read it",
        candidate);
  }
  return {};
}

// Whether the leaf names a CRL distribution point or an OCSP server.
Result<bool> NamesRevocation(const trust::Bytes& der) {
  // d2i_X509 advances p. The unique_ptr frees the certificate on every return path, and bytes that
  // do not parse become an error.
  const unsigned char* p = der.data();
  std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())),
                                                   X509_free);
  if (!cert) return Fail("it is not a certificate OpenSSL reads");
  auto* crl = static_cast<STACK_OF(DIST_POINT)*>(
      X509_get_ext_d2i(cert.get(), NID_crl_distribution_points, nullptr, nullptr));
  // The CRL extension counts only if its decoded list holds at least one entry. That stack belongs
  // to this function and is freed with its elements.
  bool named = crl != nullptr && sk_DIST_POINT_num(crl) > 0;
  if (crl) sk_DIST_POINT_pop_free(crl, DIST_POINT_free);
  // X509_get1_ocsp hands over a stack of OCSP URL strings owned by the caller, which
  // X509_email_free releases.
  auto* ocsp = X509_get1_ocsp(cert.get());
  named = named || (ocsp != nullptr && sk_OPENSSL_STRING_num(ocsp) > 0);
  X509_email_free(ocsp);
  return named;
}

// Judges a schannel build. An empty chain or an unreadable leaf leaves the row not assessed.
// Otherwise the row defers to the CurrentUser system store, and the outcome turns on whether the
// leaf names a revocation address.
void JudgedByAccount(report::TrustStore& s, const std::vector<trust::Bytes>& chain) {
  if (chain.empty() || chain[0].empty()) {
    s.not_assessed = "no chain was presented, so there was nothing for this build to judge";
    return;
  }
  auto named = NamesRevocation(chain[0]);
  if (!named) {
    s.not_assessed = fmt::format(
        "the server's certificate could not be read to see whether it names a revocation address: {}",
        named.error().Text());
    return;
  }
  s.defers_to = report::StoreRef{"system-store", "CurrentUser"};
  // When an address is named, the row stays not assessed and simply defers to that store.
  if (*named) {
    s.not_assessed = "this build uses schannel, which judges by system-store CurrentUser";
    return;
  }
  // With neither a CRL nor an OCSP address, the chain is recorded as untrusted for lack of
  // revocation information.
  s.trusts_presented_chain = false;
  s.trust_failure = report::kFailureNoRevocationInfo;
}

// clang-format off
constexpr std::string_view kDefaultFile = "this build reads a CA file and none of CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR is set, so the bundle it reads is its build-time default";
constexpr std::string_view kWindowsDefault = "this build reads a CA file and none of CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR is set, so it reads a curl-ca-bundle.crt it finds - beside itself and, unless it was built to look only there, in the directory it runs in, in Windows's own directories and along PATH - or else its build-time default";
// clang-format on

report::TrustStore JudgedByFile(const Context& ctx, report::TrustStore s, const Ports& ports,
                                const Environment& env, const std::vector<trust::Bytes>& chain) {
  std::string variable, named;
  // CURL_CA_BUNDLE wins over SSL_CERT_DIR, which wins over SSL_CERT_FILE. A set SSL_CERT_DIR ends
  // the judgment here, before any file is read.
  if (!env.ca_bundle.empty()) {
    variable = "CURL_CA_BUNDLE", named = env.ca_bundle;
  } else if (!env.cert_dir.empty()) {
    s.not_assessed = fmt::format(
        "SSL_CERT_DIR names the directory {}, which this build reads beside its CA file, and whether a certificate there counts depends on its hashed file name, which this program does not check",
        env.cert_dir);
    return s;
  } else if (!env.cert_file.empty()) {
    variable = "SSL_CERT_FILE", named = env.cert_file;
  }
  if (named.empty()) {
    // With none of the three set, a Linux host hands the row to the platform probe with the
    // libcurl builds it knows. Any other platform leaves the row open with a sentence about the
    // default.
    if (env.platform == "linux") {
      // The instance is copied out before s is moved into the call.
      auto binary = s.instance;
      return probe::DeferToThePlatform(ctx, std::move(s), {ports.source, ports.resolve, ports.run},
                                       probe::LibcurlBuilds(), binary, "curl", std::string(kDefaultFile));
    }
    s.not_assessed = env.platform == "windows" ? kWindowsDefault : kDefaultFile;
    return s;
  }
  s.store_form = report::kFormFile;
  s.store_path = named;
  auto reader = ports.source(named);
  // A reader that could not be opened passes its error into the same not-read path as a failed
  // read.
  Result<std::string> text = reader ? file::ReadAll(*reader) : Result<std::string>(Fail(reader.error()));
  if (!text) {
    s.not_assessed =
        fmt::format("the bundle named by {} could not be read: {}", variable, text.error().Text());
    return s;
  }
  // An empty bundle counts as ending in a line feed.
  s.file_end =
      text->empty() || text->back() == '\n' ? report::FileEnd::kLineFeed : report::FileEnd::kNoLineFeed;
  // Verify and WeighDirectories share one clock reading, so both judge validity at the same
  // moment.
  auto at = ports.clock();
  probe::Verify(s, *text, chain, at);
  // The directory sentences name the variable the bundle came from, in case a certificate in a CA
  // directory closes the chain when the file does not.
  probe::WeighDirectories(s, ports.source, ports.files, probe::CADirectoriesOn(env.platform), *text, chain,
                          at, LibcurlDirectorySentences(variable, "curl"));
  return s;
}

// The TLS backend this build of curl reports, in lower case.
Result<std::string> BackendOfBuild(const Context& ctx, const Ports& ports, const std::string& executable) {
  auto out = ports.run(ctx, executable, {"--version"});
  // A nonzero exit becomes a failure, so a failed run and a refused --version reach the caller
  // through the same message.
  if (out && out->exit_code != 0) out = Fail("curl did not report its version");
  if (!out) return Fail(fmt::format("the backend could not be established: {}", out.error().Text()));
  // Only the first output line is searched. For "curl (built with Schannel) libcurl OpenSSL",
  // BackendOf drops the part in parentheses and returns "openssl".
  auto backend = BackendOf(out->stdout_text.substr(0, out->stdout_text.find('\n')));
  if (!backend)
    return Fail(
        "this build reports a TLS backend this program does not recognise, so which store it reads is undetermined");
  return *backend;
}

// Why a backend other than schannel and the OpenSSL family is not judged; nothing for those.
Result<void> Measured(const std::string& backend) {
  // schannel and the OpenSSL family pass. A removed backend is named with its release; any other
  // recognised backend is left open as not measured.
  if (backend == "schannel" || backend == "openssl" || backend == "libressl" || backend == "boringssl")
    return {};
  for (const auto& [name, release] : kRemoved)
    if (name == backend)
      return Fail(fmt::format(
          "this build uses {}, which curl removed in {}, and which store it reads was not established", name,
          release));
  return Fail(fmt::format(
      "this build uses {}, which reads the CA file curl hands it - the one CURL_CA_BUNDLE, SSL_CERT_FILE or SSL_CERT_DIR names, or its build-time default - and how {} judges a chain against that file was not measured",
      backend, backend));
}

report::TrustStore StoreFor(const Context& ctx, const Ports& ports, const Environment& env,
                            const std::string& executable, const std::vector<trust::Bytes>& chain) {
  // Steps run in order: an unknown or unmeasured backend is reported before configuration files
  // are looked for, and a configuration file found stops the row before any chain is judged.
  report::TrustStore s = probe::Row("curl", executable, report::kFormSystem);
  // The binary was found by a search along PATH, so PATH is recorded as what selected this row.
  s.selected_by = std::vector<std::string>{"PATH"};
  auto backend = BackendOfBuild(ctx, ports, executable);
  if (!backend) return probe::LeftOpen(std::move(s), backend.error());
  s.backend = *backend;
  if (auto measured = Measured(s.backend); !measured) return probe::LeftOpen(std::move(s), measured.error());
  bool schannel = s.backend == "schannel";
  // Windows file names are used for a schannel build or on a Windows host.
  if (auto stop = ConfigFileStops(ports, env, executable, schannel || env.platform == "windows");
      !stop.empty())
    return probe::LeftOpen(std::move(s), stop);
  if (schannel) {
    JudgedByAccount(s, chain);
    return s;
  }
  return JudgedByFile(ctx, std::move(s), ports, env, chain);
}

}  // namespace

// The sentences keep {} placeholders: the first for the directory, the second for the directory
// and its read error, the third for the directory. named is what names the file, which
// JudgedByFile passes as the variable.
probe::DirectorySentences LibcurlDirectorySentences(const std::string& named, const std::string& tool) {
  auto head = "the file " + named + " names does not close this chain and ";
  return {
      head + "a certificate in {} does - a " + tool +
          " built to read that directory as well trusts it, so what this one makes of the chain is undetermined",
      head + "{} could not be read in full ({}), so whether a certificate there closes it is undetermined",
      head +
          "{} holds more than this program reads, so whether a certificate there closes it is undetermined"};
}

// lookup runs once for each of the three CA variables and the five home variables. Unset and empty
// values are both dropped, so an empty CURL_CA_BUNDLE counts as unset.
Environment EnvironmentFrom(const std::function<std::optional<std::string>(const std::string&)>& lookup,
                            std::string platform, std::optional<std::string> account) {
  Environment env;
  env.platform = std::move(platform);
  env.ca_bundle = lookup("CURL_CA_BUNDLE").value_or("");
  env.cert_file = lookup("SSL_CERT_FILE").value_or("");
  env.cert_dir = lookup("SSL_CERT_DIR").value_or("");
  // homes keeps this fixed order, and HomeOf takes the first match.
  for (const char* name : {"CURL_HOME", "XDG_CONFIG_HOME", "HOME", "USERPROFILE", "APPDATA"})
    if (auto value = lookup(name); value && !value->empty()) env.homes.emplace_back(name, *value);
  // An empty account name is treated as no account at all.
  if (account && !account->empty()) env.account = std::move(account);
  return env;
}

// Text inside parentheses, nested or not, is dropped before matching. A ')' at depth zero is kept
// as text, and an unclosed '(' drops the rest of the line.
std::optional<std::string> BackendOf(std::string_view line) {
  std::string kept;
  int depth = 0;
  for (char c : line) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      kept += c;
    }
  }
  for (auto name : kBackends)
    if (kept.find(name) != std::string::npos) {
      std::string lower(name);
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return lower;
    }
  return std::nullopt;
}

// For example, on Linux with only HOME=/h set, the HOME place gives /h/.curlrc and the HOME
// .config place gives /h/.config/curlrc. With an account of /a, /a/.curlrc follows.
std::vector<std::string> ConfigCandidates(const Environment& env, const std::string& executable) {
  bool windows = env.platform == "windows";
  const Order& order = OrderFor(windows);
  int dot = order.dot_score;
  std::vector<std::string> out;
  for (const auto& place : order.places) {
    auto value = HomeOf(env, place.variable);
    if (value.empty()) continue;
    // sub is joined under the variable's value, for example .config under HOME.
    auto dir = place.sub.empty() ? value : Join(value, place.sub, windows);
    if (!place.without_dot) {
      out.push_back(Join(dir, ".curlrc", windows));
      if (dot == 2) out.push_back(Join(dir, "_curlrc", windows));
    } else if (dot != 0) {
      out.push_back(Join(dir, "curlrc", windows));
      // After the first dotless curlrc, later dotless places are skipped, and on Windows no later
      // place adds _curlrc.
      dot = 0;
    }
  }
  if (order.account && env.account) out.push_back(Join(*env.account, ".curlrc", windows));
  if (order.beside_binary) {
    // A bare executable name gives an empty dir, so the last two candidates are then the relative
    // names .curlrc and _curlrc.
    auto dir = DirOf(executable);
    out.push_back(Join(dir, ".curlrc", windows));
    out.push_back(Join(dir, "_curlrc", windows));
  }
  return out;
}

// The returned probe owns copies of ports and env and yields one row per binary, in the order
// Binaries returns them. A row that cannot be judged is left open rather than failing the probe.
trust::Probe Probe(Ports ports, Environment env) {
  return [ports = std::move(ports), env = std::move(env)](
             const Context& ctx,
             const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    std::vector<report::TrustStore> rows;
    // Both curl.exe and curl are searched for on every platform.
    for (const auto& hit :
         probe::Binaries(ports.source, ports.resolve, ports.path_dirs, {"curl.exe", "curl"}))
      rows.push_back(StoreFor(ctx, ports, env, hit.path, chain));
    return rows;
  };
}

}  // namespace lv::curlprobe
