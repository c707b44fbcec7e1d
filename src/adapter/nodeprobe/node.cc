/*
 * Finds each node on PATH and decides, row by row, which certificate authorities it trusts when
 * checking a presented chain. NODE_OPTIONS is split and its CA flags picked out. Node is then run
 * with those flags and a script that prints its build settings and CA lists as JSON, which is
 * decoded into one list of PEM texts with index lists pointing into it. Depending on the build and
 * the flags, a row is handed to OpenSSL's default store, left open with a reason, or judged by
 * verifying the chain against the lists node reports. Binaries are asked in parallel, each writing
 * only its own row.
 */
#include "adapter/nodeprobe/node.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "adapter/file/errors.h"
#include "adapter/probe/builds.h"
#include "adapter/probe/files.h"
#include "adapter/probe/jsonfield.h"
#include "adapter/probe/paths.h"
#include "adapter/probe/row.h"
#include "adapter/probe/verify.h"
#include "core/fanout/fanout.h"

namespace lv::nodeprobe {
namespace {

using probe::Field;

// Run through -e. The Map stores each PEM text once, so the three lists hold indices; a
// certificate in both default and system gets one pem entry and the same index in each. Without
// getCACertificates the script falls back to rootCertificates as the default list and sets
// bundled_only; with neither, lists stays null.
constexpr std::string_view kScript = R"JS(
const tls = require('tls');
const c = process.config || {}, v = c.variables || {}, t = c.target_defaults || {};
const defs = [].concat(t.defines || [], v.defines || []);
const out = {node: process.version, cert_store: defs.includes('NODE_OPENSSL_CERT_STORE'),
  shared_openssl: v.node_shared_openssl === true || v.node_shared_openssl === 'true',
  system_ca_path: String(v.openssl_system_ca_path || ''), lists: null, pem: []};
if (typeof tls.getCACertificates === 'function') {
  const at = new Map();
  const list = (k) => tls.getCACertificates(k).map((p) => {
    if (!at.has(p)) { at.set(p, out.pem.length); out.pem.push(p); }
    return at.get(p);
  });
  out.lists = {default: list('default'), system: list('system'), extra: list('extra')};
} else if (Array.isArray(tls.rootCertificates)) {
  out.pem = tls.rootCertificates.slice();
  out.lists = {default: out.pem.map((p, i) => i), system: [], extra: []};
  out.bundled_only = true;
}
process.stdout.write(JSON.stringify(out));
)JS";

// Compared against names Mentions has already stripped of "--", of a leading "no-", and of
// underscores.
constexpr std::array<std::string_view, 3> kCAFlags{"use-system-ca", "use-openssl-ca", "use-bundled-ca"};

// compiled_in holds the indices of node's "default" list; has_lists records whether the answer
// carried a lists object at all.
struct Answer {
  std::string node, system_ca_path;
  bool cert_store = false, shared_open_ssl = false, has_lists = false;
  // A node before tls.getCACertificates reports only the list it bundles (tls.rootCertificates).
  bool bundled_only = false;
  std::vector<std::size_t> compiled_in, system, extra;
  std::vector<std::string> pem;
};

Result<Answer> Decode(std::string_view json) {
  auto doc = probe::ParseObject(json);
  if (!doc) return Fail(doc.error());
  Answer a;
  a.node = probe::TextField(*doc, "node").value_or("");
  a.system_ca_path = probe::TextField(*doc, "system_ca_path").value_or("");
  a.cert_store = probe::FlagField(*doc, "cert_store");
  a.shared_open_ssl = probe::FlagField(*doc, "shared_openssl");
  a.bundled_only = probe::FlagField(*doc, "bundled_only");
  // A non-string entry becomes empty text rather than shifting the indices of the entries after
  // it.
  if (auto* pem = Field(*doc, "pem"); pem && pem->kind == jsontext::Kind::kArray)
    for (const auto& p : pem->items) a.pem.push_back(p.kind == jsontext::Kind::kString ? p.text : "");
  // An answer without a version counts as bad even when its lists decode.
  bool bad = a.node.empty();
  if (auto* lists = Field(*doc, "lists"); lists && lists->kind == jsontext::Kind::kObject) {
    a.has_lists = true;
    for (auto [name, into] :
         {std::pair{"default", &a.compiled_in}, {"system", &a.system}, {"extra", &a.extra}})
      if (auto* l = Field(*lists, name); l && l->kind == jsontext::Kind::kArray)
        for (const auto& i : l->items) {
          auto at = i.Uint64();
          // Join indexes pem without checks, so this test is what keeps every stored index in
          // range.
          if (!at || *at >= a.pem.size())
            bad = true;
          else
            into->push_back(*at);
        }
  }
  if (bad) return Fail("a version or a certificate it points at is missing");
  return a;
}

// Concatenates the PEM texts a list points at, each once, in first-seen order with a newline after
// each: [2, 0, 2] gives pem[2] then pem[0].
std::string Join(const Answer& a, const std::vector<std::size_t>& list) {
  std::string out;
  std::vector<std::size_t> seen;
  for (auto i : list)
    if (std::ranges::find(seen, i) == seen.end()) seen.push_back(i), out += a.pem[i] + "\n";
  return out;
}

// clang-format off
constexpr std::string_view kCertStore = "this node was built with NODE_OPENSSL_CERT_STORE to trust OpenSSL's default store rather than its own lists, the way distributions build it";
// clang-format on

report::TrustStore ByOpenSSL(const Context& ctx, report::TrustStore s, const Ports& ports,
                             const Environment& env, const Answer& a) {
  // Set before any return, so a row left open still shows the system form.
  s.store_form = report::kFormSystem;
  // Reaching here with no cert_store build means TrustsOpenSSL was swayed by --use-openssl-ca
  // alone.
  if (!a.cert_store)
    return probe::LeftOpen(
        std::move(s),
        "NODE_OPTIONS carries --use-openssl-ca, so node trusts OpenSSL's default store rather than the list it reports");
  // The first matching cause wins, in the order: private OpenSSL, SSL_CERT_FILE, SSL_CERT_DIR,
  // NODE_EXTRA_CA_CERTS.
  std::string reason;
  if (!a.shared_open_ssl)
    reason =
        "it carries an OpenSSL of its own rather than the distribution's, and which default file that one reads is not known";
  else if (env.cert_file_set)
    reason = "SSL_CERT_FILE is set, and OpenSSL reads the file it names in place of its default one";
  else if (env.cert_dir_set)
    reason = "SSL_CERT_DIR is set, and OpenSSL looks in the directories it names in place of its default one";
  else if (!env.extra_ca_certs.empty())
    reason = "NODE_EXTRA_CA_CERTS adds the certificates of another file to that store";
  if (!reason.empty()) return probe::LeftOpen(std::move(s), fmt::format("{} - {}", kCertStore, reason));
  if (env.platform != "linux") return probe::LeftOpen(std::move(s), std::string(kCertStore));
  // Copied before s is moved into the call, since the order in which arguments are evaluated is
  // unspecified.
  auto binary = s.instance;
  return probe::DeferToThePlatform(ctx, std::move(s), {ports.source, ports.resolve, ports.run},
                                   probe::OpenSSLBuilds(), binary, "nodejs", std::string(kCertStore));
}

// The CA options NODE_OPTIONS carries, as node is started with them, and which of them are on.
struct CAOptions {
  // kept holds the CA flags in the order given, already normalised; on holds the last setting of
  // each name, since a later assignment overwrites an earlier one.
  std::vector<std::string> kept;
  std::map<std::string, bool> on;

  bool On(const std::string& name) const {
    auto f = on.find(name);
    return f != on.end() && f->second;
  }
};

Result<CAOptions> CAOptionsOf(const Environment& env) {
  auto split = SplitOptions(env.options);
  // A NODE_OPTIONS that cannot be split would keep node from starting at all.
  if (!split)
    return Fail(fmt::format("{}, which Node refuses to start with, so no list decides anything",
                            split.error().Text()));
  CAOptions options{Mentions(*split), {}};
  for (const auto& m : options.kept)
    options.on[m.starts_with("--no-") ? m.substr(5) : m.substr(2)] = !m.starts_with("--no-");
  return options;
}

// What node, started with the CA options, says of its lists.
Result<Answer> Ask(const Context& ctx, const Ports& ports, const std::string& binary,
                   const std::vector<std::string>& kept) {
  // The CA flags go before -e, so node starts under the settings NODE_OPTIONS would give it.
  std::vector<std::string> args = kept;
  args.push_back("-e");
  args.emplace_back(kScript);
  auto out = ports.run(ctx, binary, args);
  if (!out)
    return Fail(fmt::format("node could not be asked for its certificate lists: {}", out.error().Text()));
  // A cut-off answer would understate what node trusts, so it is refused rather than decoded.
  if (out->truncated)
    return Fail("node answered with more than this program keeps, so the lists it sent are incomplete");
  // With flags present, a failed start is put down to them; without flags it is reported as a
  // plain failure.
  if (out->exit_code != 0 && !kept.empty())
    return Fail(fmt::format(
        "node exited with {} when started with {}, the CA options NODE_OPTIONS carries, so it does not start that way and no list decides anything",
        out->exit_code, fmt::join(kept, " ")));
  if (out->exit_code != 0)
    return Fail(fmt::format("node exited with {} when asked for its certificate lists", out->exit_code));
  auto decoded = Decode(out->stdout_text);
  if (!decoded)
    return Fail(
        fmt::format("node's answer was not the JSON this program asked for: {}", decoded.error().Text()));
  return decoded;
}

// Whether node trusts OpenSSL's default store rather than the lists it reports: the last of the
// options that says so wins over how it was built.
bool TrustsOpenSSL(const Answer& a, const std::vector<std::string>& kept) {
  bool openssl = a.cert_store;
  // Later flags override earlier ones and the build: cert_store with "--use-bundled-ca" gives
  // false, and adding "--use-openssl-ca" after it gives true again.
  for (const auto& m : kept) {
    if (m == "--use-bundled-ca") openssl = false;
    if (m == "--use-openssl-ca") openssl = true;
  }
  return openssl;
}

// Why the lists node reports cannot be judged; nothing when they can. A node that reports only its
// bundled list and still started with --use-system-ca (23.8 and 23.9) trusts a store it cannot report.
Result<void> ListsReadable(const Answer& a, const CAOptions& options) {
  // Checked first, since such a build makes every reported list beside the point.
  if (!a.system_ca_path.empty())
    return Fail(fmt::format(
        "this node was built to read its system certificates from {}, which this program does not follow",
        a.system_ca_path));
  // has_lists is false only when node had neither getCACertificates nor rootCertificates.
  if (!a.has_lists || (a.bundled_only && options.On("use-system-ca")))
    return Fail(fmt::format(
        "node {} has no tls.getCACertificates, which arrived in v22.15.0 and v23.10.0, so the list it trusts cannot be read",
        a.node));
  return {};
}

std::vector<std::string> SelectedBy(const Environment& env, const Answer& a, const CAOptions& options) {
  std::vector<std::string> selected{"PATH"};
  // all_of on an empty range is true, hence the separate emptiness test: an empty system list
  // never credits a system-CA setting.
  bool system_in = !a.system.empty() && std::ranges::all_of(a.system, [&](std::size_t i) {
    return std::ranges::find(a.compiled_in, i) != a.compiled_in.end();
  });
  if (system_in) {
    // The flag is credited ahead of the variable when both are present.
    if (options.On("use-system-ca"))
      selected.push_back("NODE_OPTIONS");
    else if (env.use_system_ca == "1")
      selected.push_back("NODE_USE_SYSTEM_CA");
  }
  if (!a.extra.empty()) selected.push_back("NODE_EXTRA_CA_CERTS");
  return selected;
}

// A node that reports only its bundled list adds the file NODE_EXTRA_CA_CERTS names when it starts,
// so the file is read here; a file node cannot open it warns about and goes on without. The file stands
// as one entry of the lists: the verifier reads every certificate in it.
Result<void> AddExtraFile(Answer& a, const file::Source& source, const std::string& path) {
  if (path.empty()) return {};
  auto reader = source(path);
  auto text = reader ? file::ReadAll(*reader) : Result<std::string>(Fail(reader.error()));
  // Node warns about a missing or unreadable file and starts anyway, so nothing is added and
  // nothing fails.
  if (!text && (text.error().Is(file::kErrNotExist) || text.error().Is(file::kErrPermission))) return {};
  if (!text)
    return Fail(fmt::format(
        "the file NODE_EXTRA_CA_CERTS names could not be read here ({}), so what node adds from it is not known",
        text.error().Text()));
  // A file holding no certificates adds nothing to what node trusts.
  if (probe::PEMCertificates(*text).empty()) return {};
  // pem.size() before the push is the new entry's index: with 140 texts the file becomes index 140
  // in both lists.
  a.extra.push_back(a.pem.size());
  a.compiled_in.push_back(a.pem.size());
  a.pem.push_back(std::move(*text));
  return {};
}

// A refusal for want of an authority by a node that ignores NODE_USE_SYSTEM_CA=1 says so, since the
// platform's store the variable asks for is not among what it trusts.
void SayIgnoredSystemCA(report::TrustStore& s, const Environment& env, const Answer& a) {
  // Speaks only for a refusal for want of an authority, a variable set to exactly "1", a node too
  // old to know it, and a row with no detail written yet.
  if (env.use_system_ca != "1" || KnowsUseSystemCA(a.node) || s.trusts_presented_chain != false ||
      s.trust_failure != report::kFailureUnknownAuthority || !s.refusal_detail.empty())
    return;
  s.refusal_detail = fmt::format(
      "NODE_USE_SYSTEM_CA=1 is set, but node {} ignores it (it arrived in v22.19.0 and v24.6.0), so the platform's store is not among the certificates it trusts",
      a.node);
}

// The row judged against the list node trusts; where that refuses for want of an authority and the
// platform's list could be switched on, whether adding it would close the chain.
report::TrustStore JudgedByLists(report::TrustStore s, const Ports& ports, const Environment& env,
                                 const Answer& a, const CAOptions& options,
                                 const std::vector<trust::Bytes>& chain) {
  // One clock reading, so both verifications judge validity at the same moment.
  auto at = ports.clock();
  probe::VerifySelfSignedAnchors(s, Join(a, a.compiled_in), chain, at);
  // File end is recorded only when node reported extra certificates.
  if (!a.extra.empty()) s.file_end = probe::ReadEndOf(ports.source, env.extra_ca_certs);
  s.selected_by = SelectedBy(env, a, options);
  // options.on.contains also catches "--no-use-system-ca", so an explicit refusal of the
  // platform's list is never second-guessed.
  if (s.trusts_presented_chain == false && s.trust_failure == report::kFailureUnknownAuthority &&
      !options.on.contains("use-system-ca") && env.use_system_ca.empty() && KnowsUseSystemCA(a.node)) {
    // A separate row, so the verdict already in s is untouched; only platform_list_closes records
    // the wider result.
    report::TrustStore wider;
    auto both = a.compiled_in;
    both.insert(both.end(), a.system.begin(), a.system.end());
    probe::VerifySelfSignedAnchors(wider, Join(a, both), chain, at);
    s.platform_list_closes = wider.trusts_presented_chain == true;
  }
  return s;
}

report::TrustStore StoreFor(const Context& ctx, const Ports& ports, const Environment& env,
                            const std::string& binary, const std::vector<trust::Bytes>& chain) {
  // Starts as a built-in row found on PATH; later steps may change the form or the selection.
  report::TrustStore s = probe::Row("node", binary, report::kFormBuiltin);
  s.selected_by = std::vector<std::string>{"PATH"};
  auto options = CAOptionsOf(env);
  if (!options) return probe::LeftOpen(std::move(s), options.error());
  auto a = Ask(ctx, ports, binary, options->kept);
  if (!a) return probe::LeftOpen(std::move(s), a.error());
  // A build naming its own system CA path is left to ListsReadable, which refuses it.
  if (a->system_ca_path.empty() && TrustsOpenSSL(*a, options->kept))
    return ByOpenSSL(ctx, std::move(s), ports, env, *a);
  if (auto readable = ListsReadable(*a, *options); !readable)
    return probe::LeftOpen(std::move(s), readable.error());
  // Newer nodes report NODE_EXTRA_CA_CERTS in their own extra list, so only bundled-only answers
  // read the file here.
  if (!a->bundled_only) return JudgedByLists(std::move(s), ports, env, *a, *options, chain);
  if (auto added = AddExtraFile(*a, ports.source, env.extra_ca_certs); !added)
    return probe::LeftOpen(std::move(s), added.error());
  s = JudgedByLists(std::move(s), ports, env, *a, *options, chain);
  // Runs after judging because it reads the verdict JudgedByLists wrote.
  SayIgnoredSystemCA(s, env, *a);
  return s;
}

}  // namespace

// Splits on spaces outside double quotes; inside quotes a backslash takes the next character as it
// stands. Quotes mark a word, so `a "" b` gives a, an empty word and b, while two spaces in a row
// give no empty word; `--x="a b"` gives `--x=a b`.
Result<std::vector<std::string>> SplitOptions(std::string_view options) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < options.size(); ++i) {
    char c = options[i];
    // Outside quotes a backslash stays as text.
    if (quoted && c == '\\') {
      if (++i >= options.size()) return Fail("NODE_OPTIONS ends with a backslash inside a quoted string");
      cur += options[i];
      continue;
    }
    if (c == '"') {
      quoted = !quoted, any = true;
      continue;
    }
    if (c == ' ' && !quoted) {
      // any keeps a word that was only quotes, such as "", from being dropped.
      if (!cur.empty() || any) out.push_back(cur);
      cur.clear(), any = false;
      continue;
    }
    cur += c;
  }
  if (quoted) return Fail("NODE_OPTIONS ends inside a quoted string");
  if (!cur.empty() || any) out.push_back(cur);
  return out;
}

// Keeps only the CA flags, in order and with repeats: "--no_use_system_ca=1" becomes
// "--no-use-system-ca", while arguments without a leading "--" are skipped.
std::vector<std::string> Mentions(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    if (!arg.starts_with("--")) continue;
    // Takes the text between "--" and the first "=", or the whole rest when there is none.
    auto name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    std::ranges::replace(name, '_', '-');
    bool negated = name.starts_with("no-");
    if (negated) name.erase(0, 3);
    if (std::ranges::find(kCAFlags, name) != kCAFlags.end()) out.push_back((negated ? "--no-" : "--") + name);
  }
  return out;
}

// "v22.19.0" and "v25.0.0" pass, while "v24.5.1" and any v23 fail; a version without "v", a dot
// after the major part or digits after the dot counts as not knowing.
bool KnowsUseSystemCA(std::string_view version) {
  if (!version.starts_with("v")) return false;
  version.remove_prefix(1);
  int major = 0, minor = 0;
  auto [p, e] = std::from_chars(version.data(), version.data() + version.size(), major);
  if (e != std::errc() || p == version.data() + version.size() || *p != '.') return false;
  auto [q, e2] = std::from_chars(p + 1, version.data() + version.size(), minor);
  if (e2 != std::errc() || q == p + 1) return false;
  return (major == 22 && minor >= 19) || (major == 24 && minor >= 6) || major > 24;
}

Environment EnvironmentFrom(const std::function<std::optional<std::string>(const std::string&)>& lookup,
                            std::string platform) {
  Environment env;
  env.options = lookup("NODE_OPTIONS").value_or("");
  env.use_system_ca = lookup("NODE_USE_SYSTEM_CA").value_or("");
  env.extra_ca_certs = lookup("NODE_EXTRA_CA_CERTS").value_or("");
  // Only presence matters, so an empty SSL_CERT_FILE still counts as set.
  env.cert_file_set = lookup("SSL_CERT_FILE").has_value();
  env.cert_dir_set = lookup("SSL_CERT_DIR").has_value();
  env.platform = std::move(platform);
  return env;
}

trust::Probe Probe(Ports ports, Environment env) {
  // Ports and environment are moved into the probe, so it outlives the arguments it was built
  // from.
  return [ports = std::move(ports), env = std::move(env)](
             const Context& ctx,
             const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    // Each node is a process of its own, and starting it is most of the probe's time, so they are asked
    // side by side; the rows keep the order PATH found them in. Asked one after another, the lines a
    // machine keeps side by side outlast the layer's limit on a busy machine.
    auto found = probe::Binaries(ports.source, ports.resolve, ports.path_dirs, {"node.exe", "node"});
    // Sized in advance, so each task writes only its own slot and the rows keep PATH's order
    // without locking.
    std::vector<report::TrustStore> rows(found.size());
    auto asked = fanout::Over(static_cast<int>(found.size()), [&](int i) {
      auto at = static_cast<std::size_t>(i);
      rows[at] = StoreFor(ctx, ports, env, found[at].path, chain);
    });
    // A failure of the fan-out itself fails the whole probe, not a single row.
    if (!asked) return Fail(asked.error());
    return rows;
  };
}

}  // namespace lv::nodeprobe
