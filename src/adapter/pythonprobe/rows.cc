/*
 * Builds the python and pip rows of the trust report from the JSON answer one interpreter printed,
 * judging the presented chain against what each of them would load. PythonRow takes the
 * certificates the ssl module reported plus any hashed anchor directories, and Judge picks a
 * verification mode from the reported verify flags and OpenSSL version. PipRow places pip's
 * version, picks the certifi or truststore variant, applies any file that replaces pip's own, and
 * then hands off to CertifiRow or TruststoreRow. Any step that cannot be settled leaves the row
 * open with a reason in not_assessed (through Open or probe::LeftOpen) rather than giving a
 * verdict.
 */
#include "adapter/pythonprobe/rows.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "adapter/launch/launch.h"
#include "adapter/probe/paths.h"
#include "adapter/probe/row.h"
#include "adapter/probe/verify.h"

namespace lv::pythonprobe {
namespace {

std::string PEMOf(const trust::Bytes& der) {
  // Base64 needs 4 characters per started 3 bytes, plus one for the NUL EVP_EncodeBlock writes;
  // 100 bytes gives 4*34+1 = 137.
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), der.data(), static_cast<int>(der.size()));
  // n counts the characters without the NUL, so this drops it; a negative result leaves the text
  // empty.
  b64.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::string out = "-----BEGIN CERTIFICATE-----\n";
  // Splits the base64 into 64-character lines.
  for (std::size_t i = 0; i < b64.size(); i += 64) out += b64.substr(i, 64) + "\n";
  return out + "-----END CERTIFICATE-----\n";
}

// Every certificate once, by its DER.
std::string Bundle(const std::vector<std::string>& pems) {
  std::set<trust::Bytes> seen;
  std::string out;
  for (const auto& pem : pems)
    for (const auto& der : probe::PEMCertificates(pem))
      if (der.empty() || seen.insert(der).second) out += der.empty() ? pem : PEMOf(der);
  return out;
}

std::string ReportedPEM(const Answer& a) {
  std::string out;
  // The script already sends each certificate as base64 DER, so it is only wrapped into
  // 64-character lines, with no decoding.
  for (const auto& b64 : a.der) {
    out += "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t i = 0; i < b64.size(); i += 64) out += b64.substr(i, 64) + "\n";
    out += "-----END CERTIFICATE-----\n";
  }
  return out;
}

// Clears every verdict field so the row reads as not assessed; each caller then sets not_assessed
// itself.
void Open(report::TrustStore& s) {
  s.trusts_presented_chain.reset();
  s.trust_failure = {};
  s.refusal_detail.clear();
  s.trust_anchor_count = 0;
  s.unreadable_count = 0;
}

void Judge(report::TrustStore& s, const std::string& anchors, const std::vector<trust::Bytes>& chain,
           report::Instant at, std::int64_t flags, const std::vector<std::int64_t>& openssl) {
  auto f = static_cast<probe::OpenSSLFlags>(flags);
  // Only the major version is compared; an empty list counts as not OpenSSL 3.
  bool v3 = !openssl.empty() && openssl[0] == 3;
  // The strict check needs both the strict flag and OpenSSL 3. Otherwise partial-chain flags use
  // the ordinary check, and anything else trusts self-signed anchors alone.
  if ((f & probe::kFlagX509Strict) && v3)
    probe::VerifyStrictly(s, anchors, chain, at, f);
  else if (f & probe::kFlagPartialChain)
    probe::Verify(s, anchors, chain, at);
  else
    probe::VerifySelfSignedAnchors(s, anchors, chain, at);
  // With the strict flag on a non-3 OpenSSL, only a trusting verdict is withdrawn; a refusal from
  // the looser check stands. For openssl {1,1,1,20,15} the text reads "1.1.1.20.15".
  if ((f & probe::kFlagX509Strict) && !v3 && s.trusts_presented_chain == true) {
    std::vector<std::string> parts;
    for (auto n : openssl) parts.push_back(std::to_string(n));
    auto which = openssl.empty() ? std::string("an OpenSSL whose version it did not report")
                                 : "an OpenSSL reporting version " + fmt::format("{}", fmt::join(parts, "."));
    Open(s);
    s.not_assessed = fmt::format(
        "this {} checks a chain against the strict rules (VERIFY_X509_STRICT) of {}, and this program applies those of OpenSSL 3 alone",
        s.runtime, which);
  }
}

// The platform bundle's own spelling of a file with the same identity.
std::string Spelled(const Ports& ports, const std::string& path) {
  // Only the first Linux bundle that opens is compared: the path is spelled as that bundle when
  // both share an identity, and is kept as given otherwise.
  if (ports.platform != "linux") return path;
  auto key = probe::IdentityKey(ports.resolve, path);
  for (auto bundle : probe::kLinuxBundles) {
    std::string b(bundle);
    if (ports.source(b)) return probe::IdentityKey(ports.resolve, b) == key ? b : path;
  }
  return path;
}

Result<std::string> ReadAll(const Ports& ports, const std::string& path) {
  auto reader = ports.source(path);
  if (!reader) return Fail(reader.error());
  return file::ReadAll(*reader);
}

// Parses the first count dot-separated integers and returns empty when there are fewer. For
// "24.2.1" with count 2 this gives {24,2}. "24" gives empty, because the loop stops after one
// number. An empty part, as in "" or "1..2", also fails, while "2b1" reads as 2.
std::vector<int> Numbers(const std::string& version, std::size_t count) {
  std::vector<int> out;
  std::size_t at = 0;
  while (out.size() < count && at <= version.size()) {
    auto end = version.find('.', at);
    if (end == std::string::npos) end = version.size();
    int n = 0;
    auto part = std::string_view(version).substr(at, end - at);
    auto [p, err] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (err != std::errc() || p == part.data()) return {};
    out.push_back(n);
    at = end + 1;
  }
  return out.size() == count ? out : std::vector<int>{};
}

// The row left open because a directory this runtime reads beside its file could not be read.
void DirectoryUnread(report::TrustStore& s, const std::string& dir, const Error& error) {
  Open(s);
  s.not_assessed = fmt::format(
      "this {} also reads the directory {}, which could not be read in full ({}), so what it makes of the chain is undetermined",
      s.runtime, dir, error.Text());
}

bool Has(const std::vector<std::string>& list, std::string_view word) {
  return std::ranges::find(list, word) != list.end();
}

// Whether this pip is 24.2 or later, where pip began to read this machine's store; fails with why
// the row stays open when that cannot be told or does not decide what it reads.
Result<bool> Modern(const PipAnswer& p) {
  if (!p.failed.empty())
    return Fail(fmt::format(
        "this interpreter has pip, and pip's own code could not say what it reads - the step {}", p.failed));
  // Only major and minor are placed: "24.1" is before and "25.0" is after.
  auto v = Numbers(p.version, 2);
  if (v.empty())
    return Fail(fmt::format(
        "this pip reports the version \"{}\", which this program cannot place before or after 24.2, where pip began to read this machine's store",
        p.version));
  bool modern = v[0] > 24 || (v[0] == 24 && v[1] >= 2);
  // A pre-24.2 pip that has enabled the truststore feature is left open rather than treated as on
  // certifi.
  if (!modern && Has(p.features, "truststore"))
    return Fail(
        "this pip reads this machine's store only because --use-feature=truststore asks it to, which this program has not measured");
  return modern;
}

// The file pip verifies with in place of its own, and what names it; both empty when none does.
struct Override {
  std::string selector, path;
};

Override OverrideOf(const PipAnswer& p, bool modern) {
  // Before 24.2 the two CA variables always count. From 24.2 they count only when neither a proxy
  // nor no_proxy_env is set. An empty variable counts as unset.
  bool trust_env = !modern || (!p.proxy && !p.no_proxy_env);
  auto set = [](const std::optional<std::string>& o) { return o && !o->empty(); };
  // Checked in order: REQUESTS_CA_BUNDLE, then CURL_CA_BUNDLE, then pip's cert option. The
  // selector names PIP_CERT when that variable is set, and "cert" (configuration) otherwise.
  if (trust_env && set(p.requests_ca_bundle)) return {"REQUESTS_CA_BUNDLE", *p.requests_ca_bundle};
  if (trust_env && set(p.curl_ca_bundle)) return {"CURL_CA_BUNDLE", *p.curl_ca_bundle};
  // requests lets these variables override the session's own file, which is where pip puts cert.
  if (set(p.cert)) return {set(p.pip_cert) ? "PIP_CERT" : "cert", *p.cert};
  return {};
}

Result<void> Absolute(const Override& o) {
  // Passes when nothing overrides pip's file.
  if (o.selector.empty() || launch::IsAbsolute(o.path)) return {};
  return Fail(fmt::format(
      "{} names {}, a relative path pip looks up from wherever it starts, so what this pip makes of the chain is undetermined",
      o.selector, o.path));
}

// Why what a pip on truststore makes of a target named by its IP address is not told; nothing when
// it is.
Result<void> ReachesAddress(const PipAnswer& p) {
  if (!p.urllib3)
    return Fail(
        "this pip runs on truststore and did not say which urllib3 it connects through, and before urllib3 2 an https connection to an IP address is refused before any certificate is read, so what this pip makes of this target is undetermined");
  // Only urllib3's major version decides: "1.26.18" fails below and "2.2.1" passes.
  auto u = Numbers(*p.urllib3, 1);
  if (u.empty())
    return Fail(fmt::format(
        "this pip connects through urllib3 \"{}\", which this program cannot place before or after 2, and before 2 an https connection to an IP address is refused before any certificate is read, so what this pip makes of this target is undetermined",
        *p.urllib3));
  if (u[0] < 2)
    return Fail(fmt::format(
        "this pip runs on truststore with urllib3 {}, which opens https to an IP address without the server's name, and truststore refuses that before any certificate is read - so this pip cannot reach this target whatever it trusts. pip 26.1 or later, a host name in place of the address, or --use-deprecated=legacy-certs reaches it",
        *p.urllib3));
  return {};
}

// The text of a file pip reads, or why what it makes of the chain is undetermined.
Result<std::string> PipReads(const std::string& file, Result<std::string> text) {
  if (!text)
    return Fail(fmt::format(
        "this pip reads {}, which could not be read ({}), so what it makes of the chain is undetermined",
        file, text.error().Text()));
  return text;
}

// A pip on certifi judges by one file, as the interpreter's OpenSSL with pip's own flags.
report::TrustStore CertifiRow(report::TrustStore s, const Ports& ports, const Answer& reply,
                              const std::string& verify, const std::vector<trust::Bytes>& chain,
                              report::Instant at) {
  const PipAnswer& p = *reply.pip;
  // legacy_flags are the verify flags of urllib3's own context, which this row judges with in
  // place of the ssl module's defaults.
  if (!p.legacy_flags)
    return probe::LeftOpen(
        std::move(s),
        "this pip did not report the flags its connections verify with, so what it makes of the chain is undetermined");
  // The override replaces certifi's file. A relative name becomes a read failure, so it is
  // reported through the same PipReads text.
  auto file = verify.empty() ? p.certifi : verify;
  auto text =
      PipReads(file, launch::IsAbsolute(file)
                         ? ReadAll(ports, file)
                         : Result<std::string>(Fail(fmt::format("\"{}\" is not an absolute path", file))));
  if (!text) return probe::LeftOpen(std::move(s), text.error());
  s.store_form = report::kFormFile;
  // The path is spelled before ReadEndOf, so the end is read at the spelling the row reports.
  s.store_path = Spelled(ports, file);
  s.file_end = probe::ReadEndOf(ports.source, s.store_path);
  Judge(s, *text, chain, at, *p.legacy_flags, reply.open_ssl);
  return s;
}

// Why this build does not read what a pip on truststore loads; nothing when it does.
Result<void> TruststoreReadable(const Ports& ports, const PipAnswer& p) {
  // The platform is checked first, so truststore_loads is required only on platforms other than
  // macOS and Windows.
  if (ports.platform == "darwin")
    return Fail(
        "this pip asks macOS through truststore, which this program does not read, so what it makes of the chain is undetermined");
  if (ports.platform == "windows")
    return Fail(
        "this pip asks Windows through truststore, and reading its own list beside that store is not done by this build, so what it makes of the chain is undetermined");
  if (!p.truststore_loads)
    return Fail(
        "this pip's truststore did not say which files it loads, so what it makes of the chain is undetermined");
  return {};
}

// What truststore loads: a file it names, or else the interpreter's OpenSSL defaults, file and
// directory.
struct Loaded {
  std::string file;
  probe::CADirectories dirs;
};

Loaded LoadedBy(const Answer& reply) {
  // LinuxCADirectories supplies the directory settings. Its paths are cleared so only what
  // truststore loads is searched.
  Loaded loaded{"", probe::LinuxCADirectories()};
  loaded.dirs.paths.clear();
  for (const auto& load : *reply.pip->truststore_loads) {
    // A named cafile replaces any file set earlier, so the last load wins; directories from
    // several default-path loads accumulate.
    if (load) {
      loaded.file = *load;
      continue;
    }
    // A default-paths load takes OpenSSL's default file, and the SSL_CERT_DIR value, taken whole,
    // wins over the default directory.
    loaded.file = reply.ca_file.value_or("");
    if (reply.dir_env)
      loaded.dirs.paths.push_back(*reply.dir_env);
    else if (!reply.dir_default.empty())
      loaded.dirs.paths.push_back(reply.dir_default);
  }
  return loaded;
}

// A pip on truststore judges by what it loads, certifi's file and any file named in its place, as
// OpenSSL with self-signed anchors alone.
report::TrustStore TruststoreRow(report::TrustStore s, const Ports& ports, const Answer& reply,
                                 const std::string& verify, const std::vector<trust::Bytes>& chain,
                                 report::Instant at) {
  if (auto readable = TruststoreReadable(ports, *reply.pip); !readable)
    return probe::LeftOpen(std::move(s), readable.error());
  auto loaded = LoadedBy(reply);
  std::vector<std::string> pems;
  // Up to three files are read, with empty names skipped; any unreadable one leaves the row open,
  // and shared certificates are deduplicated later by Bundle.
  for (const auto& f : {loaded.file, reply.pip->certifi, verify}) {
    if (f.empty()) continue;
    auto text = PipReads(f, ReadAll(ports, f));
    if (!text) return probe::LeftOpen(std::move(s), text.error());
    pems.push_back(*text);
  }
  std::string failed_dir;
  auto hashed = probe::HashedAnchors(ports.source, ports.files, loaded.dirs, &failed_dir);
  // An unreadable directory adds nothing here. It reopens the row only when the chain is still not
  // trusted, since a trust found without it stands.
  pems.push_back(hashed.value_or(""));
  probe::VerifySelfSignedAnchors(s, Bundle(pems), chain, at);
  if (s.trusts_presented_chain != true && !hashed) DirectoryUnread(s, failed_dir, hashed.error());
  // The row names a file only when one was named; otherwise it keeps the system form set by
  // PipRow.
  if (!verify.empty() || !loaded.file.empty()) {
    s.store_form = report::kFormFile;
    s.store_path = Spelled(ports, verify.empty() ? loaded.file : verify);
    s.file_end = probe::ReadEndOf(ports.source, s.store_path);
  }
  return s;
}

}  // namespace

report::TrustStore PythonRow(const Ports& ports, const std::string& path,
                             const std::vector<std::string>& selected_by, const Result<Answer>& reply,
                             const std::vector<trust::Bytes>& chain, report::Instant at) {
  report::TrustStore s;
  s.runtime = "python";
  s.instance = path;
  s.selected_by = selected_by;
  s.store_form = report::kFormSystem;
  // A failed reply becomes the row's reason, with no verdict.
  if (!reply) {
    s.not_assessed = reply.error().Text();
    return s;
  }
  const Answer& a = *reply;
  if (a.ca_file && !a.ca_file->empty()) {
    s.store_path = *a.ca_file;
    // On Windows the default file is recorded as the row's path but the row stays in system form
    // and no file end is read.
    if (ports.platform != "windows") {
      s.store_form = report::kFormFile;
      s.store_path = Spelled(ports, s.store_path);
      s.file_end = probe::ReadEndOf(ports.source, s.store_path);
    }
  }
  probe::CADirectories dirs = probe::LinuxCADirectories();
  dirs.paths.clear();
  std::string relative;
  std::vector<std::string> named;
  if (a.dir_env) {
    // For "/a::b" the parts are "/a", "" and "b". The empty part is skipped, and "b" is kept as
    // the first relative directory.
    char sep = ports.platform == "windows" ? ';' : ':';
    std::size_t at = 0;
    while (at <= a.dir_env->size()) {
      auto end = a.dir_env->find(sep, at);
      if (end == std::string::npos) end = a.dir_env->size();
      named.push_back(a.dir_env->substr(at, end - at));
      at = end + 1;
    }
  } else {
    // The default directory is used only when the variable is absent; a variable set to "" yields
    // one empty part, which is skipped, so no directory is searched.
    named.push_back(a.dir_default);
  }
  for (const auto& d : named) {
    if (d.empty()) continue;
    if (launch::IsAbsolute(d))
      dirs.paths.push_back(d);
    else if (relative.empty())
      relative = d;
  }
  std::string failed_dir;
  auto hashed = probe::HashedAnchors(ports.source, ports.files, dirs, &failed_dir);
  // a.flags is dereferenced with no check, so the answer must carry flags.
  Judge(s, Bundle({ReportedPEM(a), hashed.value_or("")}), chain, at, *a.flags, a.open_ssl);
  if (s.trusts_presented_chain != true) {
    // A relative directory is reported in preference to an unreadable one, and both only when the
    // chain was not trusted.
    if (!relative.empty()) {
      Open(s);
      s.not_assessed = fmt::format(
          "SSL_CERT_DIR names {}, a relative directory each program looks up from wherever it starts, so what this {} makes of the chain is undetermined",
          relative, s.runtime);
    } else if (!hashed) {
      DirectoryUnread(s, failed_dir, hashed.error());
    }
  }
  return s;
}

report::TrustStore PipRow(const Ports& ports, const std::string& path,
                          const std::vector<std::string>& selected_by, const Answer& reply,
                          const std::vector<trust::Bytes>& chain, report::Instant at) {
  // The caller must pass an answer whose pip is present.
  const PipAnswer& p = *reply.pip;
  report::TrustStore s = probe::Row("pip", path, report::kFormSystem);
  s.selected_by = selected_by;
  auto modern = Modern(p);
  if (!modern) return probe::LeftOpen(std::move(s), modern.error());
  // Truststore is used only by a 24.2-or-later pip that has not chosen legacy-certs and could
  // import truststore; every other pip uses certifi.
  s.variant = *modern && !Has(p.deprecated, "legacy-certs") && p.truststore ? "truststore" : "certifi";
  auto verify = OverrideOf(p, *modern);
  // The override's name joins how this pip was selected, even if Absolute then leaves the row
  // open.
  if (!verify.selector.empty()) s.selected_by->push_back(verify.selector);
  if (auto absolute = Absolute(verify); !absolute) return probe::LeftOpen(std::move(s), absolute.error());
  // The IP-address check applies only to the truststore variant on an addressed target.
  if (s.variant == "truststore" && ports.addressed) {
    if (auto reaches = ReachesAddress(p); !reaches) return probe::LeftOpen(std::move(s), reaches.error());
  }
  if (s.variant == "certifi") return CertifiRow(std::move(s), ports, reply, verify.path, chain, at);
  return TruststoreRow(std::move(s), ports, reply, verify.path, chain, at);
}

}  // namespace lv::pythonprobe
