#include "adapter/render/json_bodies.h"

namespace lv::render {
namespace {

using report::Finding;

void EnvironmentVariable(JSONOut& o, const report::EnvironmentVariable& b) {
  o.Text("name", b.name);
  if (b.set) {
    o.Text("value", b.value);
  } else {
    o.Null("value");
  }
  o.Bool("set", b.set);
  o.Bool("carried_credentials", b.carried_credentials);
}

void NameResolution(JSONOut& o, const report::NameResolution& b) {
  o.Text("name", b.name);
  o.Text("view", b.view.String());
  o.TextOrNull("resolver", b.resolver);
  o.TextOrNull("query_type", b.query_type);
  o.TextOrNull("response_code", b.response_code);
  o.TextOrNull("no_answer", b.no_answer.String());
  o.Texts("addresses", b.addresses);
  o.Int("duration_ms", b.duration_ms);
  o.TextOrNull("divergence", b.divergence.String());
}

void TcpConnect(JSONOut& o, const report::TCPConnect& b) {
  o.Text("address", b.address);
  o.Int("port", b.port);
  o.Text("outcome", b.outcome.String());
  o.Int("duration_ms", b.duration_ms);
}

void Certificate(JSONOut& o, const report::Certificate& c) {
  o.Writer().BeginObject();
  o.Text("subject", c.subject);
  o.Text("issuer", c.issuer);
  o.Texts("dns_names", c.dns_names);
  o.Text("not_before", CertificateDate(c.not_before));
  o.Text("not_after", CertificateDate(c.not_after));
  o.Text("fingerprint_sha256", c.fingerprint_sh_a256);
  o.Bool("is_ca", c.is_ca);
  o.Writer().EndObject();
}

// What a handshake that did not complete negotiated is not an answer, whatever the model holds.
void TlsHandshake(JSONOut& o, const report::TLSHandshake& b) {
  bool done = b.completed;
  bool chain = done && b.chain.has_value();
  o.Text("address", b.address);
  o.Int("port", b.port);
  o.Bool("completed", b.completed);
  o.TextOrNull("not_completed", b.not_completed);
  o.TextOrNull("version", done ? b.version : "");
  if (done) {
    o.Int("cipher_suite", b.cipher_suite);
  } else {
    o.Null("cipher_suite");
  }
  o.TextOrNull("cipher_suite_name", done ? b.cipher_suite_name : "");
  o.TextOrNull("server_name", done ? b.server_name : "");
  o.TextOrNull("alpn", done ? b.alpn : "");
  o.BoolOrNull("client_certificate_requested",
               done ? std::optional(b.client_certificate_requested) : std::nullopt);
  o.TextOrNull("leaf_fingerprint_sha256", done ? b.leaf_fingerprint_sh_a256 : "");
  o.BoolOrNull("chain_complete", chain ? std::optional(b.chain_complete) : std::nullopt);
  o.BoolOrNull("matches_first_address", b.matches_first_address);
  o.BoolOrNull("name_covered", b.name_covered);
  if (!chain) {
    o.Null("chain");
    return;
  }
  o.BeginArray("chain");
  for (const auto& c : *b.chain) Certificate(o, c);
  o.Writer().EndArray();
}

void Fix(JSONOut& o, const report::Fix& f) {
  o.BeginObject("fix");
  o.Text("command", f.command);
  o.Texts("placeholders", f.placeholders);
  o.Bool("requires_elevation", f.requires_elevation);
  o.TextOrNull("elevation", f.elevation);
  o.TextOrNull("caveat", f.caveat);
  o.Writer().EndObject();
}

void TrustStore(JSONOut& o, const report::TrustStore& b) {
  o.Text("runtime", b.runtime);
  o.Text("instance", b.instance);
  o.Text("variant", b.variant);
  o.Text("architecture", b.architecture);
  o.Text("store_path", b.store_path);
  o.Text("store_form", b.store_form.String());
  o.Text("backend", b.backend);
  if (b.defers_to) {
    o.BeginObject("defers_to");
    o.Text("runtime", b.defers_to->runtime);
    o.Text("instance", b.defers_to->instance);
    o.Writer().EndObject();
  } else {
    o.Null("defers_to");
  }
  o.Int("trust_anchor_count", b.trust_anchor_count);
  o.BoolOrNull("trusts_presented_chain", b.trusts_presented_chain);
  o.TextOrNull("not_assessed", b.not_assessed);
  o.Texts("selected_by", b.selected_by);
  o.TextOrNull("trust_failure", b.trust_failure.String());
  if (b.fix) {
    Fix(o, *b.fix);
  } else {
    o.Null("fix");
  }
}

void SigningAuthority(JSONOut& o, const report::SigningAuthority& b) {
  o.Text("issuer", b.issuer);
  o.Text("leaf_fingerprint_sha256", b.leaf_fingerprint);
  o.Text("held_by", b.held_by.String());
  o.Texts("trusting_stores", b.trusting_stores);
  o.Texts("refusing_stores", b.refusing_stores);
  o.Text("caveat", b.caveat);
  if (b.inspection) {
    o.BeginObject("inspection");
    o.Text("product", b.inspection->product);
    o.Text("matched_attribute", b.inspection->matched_attribute);
    o.Writer().EndObject();
  } else {
    o.Null("inspection");
  }
}

void Server(JSONOut& o, const report::ProxyServer& s) {
  o.Writer().BeginObject();
  o.Text("protocol", s.protocol);
  o.Text("scheme", s.scheme);
  o.Text("address", s.address);
  o.Bool("carried_credentials", s.carried_credentials);
  o.Writer().EndObject();
}

void BypassRule(JSONOut& o, const report::ProxyBypassRule& r) {
  o.Writer().BeginObject();
  o.Text("rule", r.rule);
  o.Bool("bypasses", r.bypasses);
  o.Writer().EndObject();
}

void Directive(JSONOut& o, const report::PACDirective& d) {
  o.Writer().BeginObject();
  o.Text("kind", d.kind);
  o.Text("endpoint", d.endpoint);
  o.Bool("recognised", d.recognised);
  o.Writer().EndObject();
}

void AuthScheme(JSONOut& o, const report::ProxyAuthScheme& s) {
  o.Writer().BeginObject();
  o.Text("scheme", s.scheme);
  o.Text("realm", s.realm);
  o.Writer().EndObject();
}

// A list of objects: null when absent, else one object per entry.
template <class T>
void ObjectsOrNull(JSONOut& o, std::string_view key, const report::OptionalList<T>& list,
                   void (*each)(JSONOut&, const T&)) {
  if (!list) {
    o.Null(key);
    return;
  }
  o.BeginArray(key);
  for (const auto& item : *list) each(o, item);
  o.Writer().EndArray();
}

template <class T>
void ObjectOrNull(JSONOut& o, std::string_view key, const std::optional<T>& v,
                  void (*each)(JSONOut&, const T&)) {
  o.Writer().Key(key);
  if (v) {
    each(o, *v);
  } else {
    o.Writer().Null();
  }
}

void ProxyStack(JSONOut& o, const report::ProxyStack& b) {
  o.Text("stack", b.stack);
  o.Bool("read", b.read);
  o.TextOrNull("detail", b.detail);
  ObjectsOrNull(o, "servers", b.servers, Server);
  ObjectOrNull(o, "selected", b.selected, Server);
  o.Text("bypass", b.bypass);
  o.Bool("bypass_set", b.bypass_set);
  ObjectsOrNull(o, "bypass_rules", b.bypass_rules, BypassRule);
  o.Text("pac_url", b.pacurl);
  o.Tristate("auto_detect", b.auto_detect);
  o.Texts("caveats", b.caveats);
}

void StackDivergence(JSONOut& o, const report::StackDivergence& b) {
  o.Text("class", b.divergence_class);
  o.Texts("stacks", b.stacks);
}

void PacScript(JSONOut& o, const report::PACScript& b) {
  o.Text("url", b.url);
  o.Texts("named_by", b.named_by);
  o.Bool("fetched", b.fetched);
  o.TextOrNull("detail", b.detail);
  o.Text("outcome", b.outcome);
  o.Text("answer", b.answer);
  ObjectsOrNull(o, "directives", b.directives, Directive);
  ObjectOrNull(o, "selected", b.selected, Directive);
  o.TextsOrNull("asked", b.asked);
  o.Texts("caveats", b.caveats);
}

void ProxyChallenge(JSONOut& o, const report::ProxyChallenge& b) {
  o.Text("endpoint", b.endpoint);
  o.Texts("named_by", b.named_by);
  o.Bool("asked", b.asked);
  o.TextOrNull("detail", b.detail);
  o.Text("query", b.query);
  o.Int("status", b.status);
  o.BeginArray("schemes");
  for (const auto& s : b.schemes) AuthScheme(o, s);
  o.Writer().EndArray();
  o.Bool("carried_credentials", b.carried_credentials);
  o.Texts("caveats", b.caveats);
}

// A body key: the body as an object when it is the one the finding's kind names, else null, so a
// stray body of another kind never reaches the document.
template <class T>
void Body(JSONOut& o, const Finding& f, const report::FindingKind& kind, const std::optional<T>& b,
          void (*members)(JSONOut&, const T&)) {
  std::string_view key = kind.String();
  if (!b || f.kind != kind) {
    o.Null(key);
    return;
  }
  o.BeginObject(key);
  members(o, *b);
  o.Writer().EndObject();
}

}  // namespace

void WriteFinding(JSONOut& o, const Finding& f) {
  o.Writer().BeginObject();
  o.Text("kind", f.kind.String());
  o.Text("summary", f.summary);
  o.Text("source", f.source.String());
  Body(o, f, report::kKindEnvironmentVariable, f.environment_variable, EnvironmentVariable);
  Body(o, f, report::kKindNameResolution, f.name_resolution, NameResolution);
  Body(o, f, report::kKindTcpConnect, f.tcp_connect, TcpConnect);
  Body(o, f, report::kKindTlsHandshake, f.tls_handshake, TlsHandshake);
  Body(o, f, report::kKindTrustStore, f.trust_store, TrustStore);
  Body(o, f, report::kKindSigningAuthority, f.signing_authority, SigningAuthority);
  Body(o, f, report::kKindProxyStack, f.proxy_stack, ProxyStack);
  Body(o, f, report::kKindStackDivergence, f.stack_divergence, StackDivergence);
  Body(o, f, report::kKindPacScript, f.pac_script, PacScript);
  Body(o, f, report::kKindProxyChallenge, f.proxy_challenge, ProxyChallenge);
  o.Writer().EndObject();
}

}  // namespace lv::render
