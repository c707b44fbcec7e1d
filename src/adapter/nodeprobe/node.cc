#include "adapter/nodeprobe/node.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "adapter/probe/builds.h"
#include "adapter/probe/files.h"
#include "adapter/probe/jsonfield.h"
#include "adapter/probe/paths.h"
#include "adapter/probe/verify.h"

namespace lv::nodeprobe {
namespace {

using probe::Field;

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
}
process.stdout.write(JSON.stringify(out));
)JS";

constexpr std::array<std::string_view, 3> kCAFlags{"use-system-ca", "use-openssl-ca", "use-bundled-ca"};

struct Answer {
  std::string node, system_ca_path;
  bool cert_store = false, shared_open_ssl = false, has_lists = false;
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
  if (auto* pem = Field(*doc, "pem"); pem && pem->kind == jsontext::Kind::kArray)
    for (const auto& p : pem->items) a.pem.push_back(p.kind == jsontext::Kind::kString ? p.text : "");
  bool bad = a.node.empty();
  if (auto* lists = Field(*doc, "lists"); lists && lists->kind == jsontext::Kind::kObject) {
    a.has_lists = true;
    for (auto [name, into] :
         {std::pair{"default", &a.compiled_in}, {"system", &a.system}, {"extra", &a.extra}})
      if (auto* l = Field(*lists, name); l && l->kind == jsontext::Kind::kArray)
        for (const auto& i : l->items) {
          auto at = i.Uint64();
          if (!at || *at >= a.pem.size())
            bad = true;
          else
            into->push_back(*at);
        }
  }
  if (bad) return Fail("a version or a certificate it points at is missing");
  return a;
}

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
  s.store_form = report::kFormSystem;
  if (!a.cert_store) {
    s.not_assessed =
        "NODE_OPTIONS carries --use-openssl-ca, so node trusts OpenSSL's default store rather than the list it reports";
    return s;
  }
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
  if (!reason.empty()) {
    s.not_assessed = fmt::format("{} - {}", kCertStore, reason);
    return s;
  }
  if (env.platform != "linux") {
    s.not_assessed = kCertStore;
    return s;
  }
  auto binary = s.instance;
  return probe::DeferToThePlatform(ctx, std::move(s), {ports.source, ports.resolve, ports.run},
                                   probe::OpenSSLBuilds(), binary, "nodejs", std::string(kCertStore));
}

report::TrustStore StoreFor(const Context& ctx, const Ports& ports, const Environment& env,
                            const std::string& binary, const std::vector<trust::Bytes>& chain) {
  report::TrustStore s;
  s.runtime = "node";
  s.instance = binary;
  s.selected_by = std::vector<std::string>{"PATH"};
  s.store_form = report::kFormBuiltin;
  auto split = SplitOptions(env.options);
  if (!split) {
    s.not_assessed = fmt::format("{}, which Node refuses to start with, so no list decides anything",
                                 split.error().Text());
    return s;
  }
  auto kept = Mentions(*split);
  std::map<std::string, bool> flags;
  for (const auto& m : kept)
    flags[m.starts_with("--no-") ? m.substr(5) : m.substr(2)] = !m.starts_with("--no-");
  std::vector<std::string> args = kept;
  args.push_back("-e");
  args.emplace_back(kScript);
  auto out = ports.run(ctx, binary, args);
  Result<Answer> a = Fail("");
  if (!out)
    a = Fail(fmt::format("node could not be asked for its certificate lists: {}", out.error().Text()));
  else if (out->truncated)
    a = Fail("node answered with more than this program keeps, so the lists it sent are incomplete");
  else if (out->exit_code != 0 && !kept.empty())
    a = Fail(fmt::format(
        "node exited with {} when started with {}, the CA options NODE_OPTIONS carries, so it does not start that way and no list decides anything",
        out->exit_code, fmt::join(kept, " ")));
  else if (out->exit_code != 0)
    a = Fail(fmt::format("node exited with {} when asked for its certificate lists", out->exit_code));
  else if (auto d = Decode(out->stdout_text); !d)
    a = Fail(fmt::format("node's answer was not the JSON this program asked for: {}", d.error().Text()));
  else
    a = std::move(*d);
  if (!a) {
    s.not_assessed = a.error().Text();
    return s;
  }
  if (a->system_ca_path.empty()) {
    bool openssl = a->cert_store;
    for (const auto& m : kept) {
      if (m == "--use-bundled-ca") openssl = false;
      if (m == "--use-openssl-ca") openssl = true;
    }
    if (openssl) return ByOpenSSL(ctx, std::move(s), ports, env, *a);
  } else {
    s.not_assessed = fmt::format(
        "this node was built to read its system certificates from {}, which this program does not follow",
        a->system_ca_path);
    return s;
  }
  if (!a->has_lists) {
    s.not_assessed = fmt::format(
        "node {} has no tls.getCACertificates, which arrived in v22.15.0 and v23.10.0, so the list it trusts cannot be read",
        a->node);
    return s;
  }
  auto at = ports.clock();
  probe::VerifySelfSignedAnchors(s, Join(*a, a->compiled_in), chain, at);
  if (!a->extra.empty()) s.file_end = probe::ReadEndOf(ports.source, env.extra_ca_certs);
  std::vector<std::string> selected{"PATH"};
  bool system_in = !a->system.empty() && std::ranges::all_of(a->system, [&](std::size_t i) {
    return std::ranges::find(a->compiled_in, i) != a->compiled_in.end();
  });
  if (system_in) {
    if (auto f = flags.find("use-system-ca"); f != flags.end() && f->second)
      selected.push_back("NODE_OPTIONS");
    else if (env.use_system_ca == "1")
      selected.push_back("NODE_USE_SYSTEM_CA");
  }
  if (!a->extra.empty()) selected.push_back("NODE_EXTRA_CA_CERTS");
  s.selected_by = selected;
  if (s.trusts_presented_chain == false && s.trust_failure == report::kFailureUnknownAuthority &&
      !flags.contains("use-system-ca") && env.use_system_ca.empty() && KnowsUseSystemCA(a->node)) {
    report::TrustStore wider;
    auto both = a->compiled_in;
    both.insert(both.end(), a->system.begin(), a->system.end());
    probe::VerifySelfSignedAnchors(wider, Join(*a, both), chain, at);
    s.platform_list_closes = wider.trusts_presented_chain == true;
  }
  return s;
}

}  // namespace

Result<std::vector<std::string>> SplitOptions(std::string_view options) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < options.size(); ++i) {
    char c = options[i];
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

std::vector<std::string> Mentions(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    if (!arg.starts_with("--")) continue;
    auto name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    std::ranges::replace(name, '_', '-');
    bool negated = name.starts_with("no-");
    if (negated) name.erase(0, 3);
    if (std::ranges::find(kCAFlags, name) != kCAFlags.end()) out.push_back((negated ? "--no-" : "--") + name);
  }
  return out;
}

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
  env.cert_file_set = lookup("SSL_CERT_FILE").has_value();
  env.cert_dir_set = lookup("SSL_CERT_DIR").has_value();
  env.platform = std::move(platform);
  return env;
}

trust::Probe Probe(Ports ports, Environment env) {
  return [ports = std::move(ports), env = std::move(env)](
             const Context& ctx,
             const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    std::vector<report::TrustStore> rows;
    for (const auto& hit :
         probe::Binaries(ports.source, ports.resolve, ports.path_dirs, {"node.exe", "node"}))
      rows.push_back(StoreFor(ctx, ports, env, hit.path, chain));
    return rows;
  };
}

}  // namespace lv::nodeprobe
