#include "adapter/render/json_bodies.h"

namespace lv::render {
namespace {

using report::Finding;

void environmentVariable(JSONOut& o, const report::EnvironmentVariable& b) {
  o.Text("name", b.Name);
  if (b.Set) {
    o.Text("value", b.Value);
  } else {
    o.Null("value");
  }
  o.Bool("set", b.Set);
  o.Bool("carried_credentials", b.CarriedCredentials);
}

void nameResolution(JSONOut& o, const report::NameResolution& b) {
  o.Text("name", b.Name);
  o.Text("view", b.View.String());
  o.TextOrNull("resolver", b.Resolver);
  o.TextOrNull("query_type", b.QueryType);
  o.TextOrNull("response_code", b.ResponseCode);
  o.TextOrNull("no_answer", b.NoAnswer.String());
  o.Texts("addresses", b.Addresses);
  o.Int("duration_ms", b.DurationMS);
  o.TextOrNull("divergence", b.Divergence.String());
}

void tcpConnect(JSONOut& o, const report::TCPConnect& b) {
  o.Text("address", b.Address);
  o.Int("port", b.Port);
  o.Text("outcome", b.Outcome.String());
  o.Int("duration_ms", b.DurationMS);
}

void certificate(JSONOut& o, const report::Certificate& c) {
  o.Writer().BeginObject();
  o.Text("subject", c.Subject);
  o.Text("issuer", c.Issuer);
  o.Texts("dns_names", c.DNSNames);
  o.Text("not_before", CertificateDate(c.NotBefore));
  o.Text("not_after", CertificateDate(c.NotAfter));
  o.Text("fingerprint_sha256", c.FingerprintSHA256);
  o.Bool("is_ca", c.IsCA);
  o.Writer().EndObject();
}

// What a handshake that did not complete negotiated is not an answer, whatever the model holds.
void tlsHandshake(JSONOut& o, const report::TLSHandshake& b) {
  bool done = b.Completed;
  bool chain = done && b.Chain.has_value();
  o.Text("address", b.Address);
  o.Int("port", b.Port);
  o.Bool("completed", b.Completed);
  o.TextOrNull("not_completed", b.NotCompleted);
  o.TextOrNull("version", done ? b.Version : "");
  if (done) {
    o.Int("cipher_suite", b.CipherSuite);
  } else {
    o.Null("cipher_suite");
  }
  o.TextOrNull("cipher_suite_name", done ? b.CipherSuiteName : "");
  o.TextOrNull("server_name", done ? b.ServerName : "");
  o.TextOrNull("alpn", done ? b.ALPN : "");
  o.BoolOrNull("client_certificate_requested",
               done ? std::optional(b.ClientCertificateRequested) : std::nullopt);
  o.TextOrNull("leaf_fingerprint_sha256", done ? b.LeafFingerprintSHA256 : "");
  o.BoolOrNull("chain_complete", chain ? std::optional(b.ChainComplete) : std::nullopt);
  o.BoolOrNull("matches_first_address", b.MatchesFirstAddress);
  o.BoolOrNull("name_covered", b.NameCovered);
  if (!chain) {
    o.Null("chain");
    return;
  }
  o.BeginArray("chain");
  for (const auto& c : *b.Chain) certificate(o, c);
  o.Writer().EndArray();
}

void fix(JSONOut& o, const report::Fix& f) {
  o.BeginObject("fix");
  o.Text("command", f.Command);
  o.Texts("placeholders", f.Placeholders);
  o.Bool("requires_elevation", f.RequiresElevation);
  o.TextOrNull("elevation", f.Elevation);
  o.TextOrNull("caveat", f.Caveat);
  o.Writer().EndObject();
}

void trustStore(JSONOut& o, const report::TrustStore& b) {
  o.Text("runtime", b.Runtime);
  o.Text("instance", b.Instance);
  o.Text("variant", b.Variant);
  o.Text("architecture", b.Architecture);
  o.Text("store_path", b.StorePath);
  o.Text("store_form", b.StoreForm.String());
  o.Text("backend", b.Backend);
  if (b.DefersTo) {
    o.BeginObject("defers_to");
    o.Text("runtime", b.DefersTo->Runtime);
    o.Text("instance", b.DefersTo->Instance);
    o.Writer().EndObject();
  } else {
    o.Null("defers_to");
  }
  o.Int("trust_anchor_count", b.TrustAnchorCount);
  o.BoolOrNull("trusts_presented_chain", b.TrustsPresentedChain);
  o.TextOrNull("not_assessed", b.NotAssessed);
  o.Texts("selected_by", b.SelectedBy);
  o.TextOrNull("trust_failure", b.TrustFailure.String());
  if (b.Fix) {
    fix(o, *b.Fix);
  } else {
    o.Null("fix");
  }
}

void signingAuthority(JSONOut& o, const report::SigningAuthority& b) {
  o.Text("issuer", b.Issuer);
  o.Text("leaf_fingerprint_sha256", b.LeafFingerprint);
  o.Text("held_by", b.HeldBy.String());
  o.Texts("trusting_stores", b.TrustingStores);
  o.Texts("refusing_stores", b.RefusingStores);
  o.Text("caveat", b.Caveat);
  if (b.Inspection) {
    o.BeginObject("inspection");
    o.Text("product", b.Inspection->Product);
    o.Text("matched_attribute", b.Inspection->MatchedAttribute);
    o.Writer().EndObject();
  } else {
    o.Null("inspection");
  }
}

void server(JSONOut& o, const report::ProxyServer& s) {
  o.Writer().BeginObject();
  o.Text("protocol", s.Protocol);
  o.Text("scheme", s.Scheme);
  o.Text("address", s.Address);
  o.Bool("carried_credentials", s.CarriedCredentials);
  o.Writer().EndObject();
}

void bypassRule(JSONOut& o, const report::ProxyBypassRule& r) {
  o.Writer().BeginObject();
  o.Text("rule", r.Rule);
  o.Bool("bypasses", r.Bypasses);
  o.Writer().EndObject();
}

void directive(JSONOut& o, const report::PACDirective& d) {
  o.Writer().BeginObject();
  o.Text("kind", d.Kind);
  o.Text("endpoint", d.Endpoint);
  o.Bool("recognised", d.Recognised);
  o.Writer().EndObject();
}

void authScheme(JSONOut& o, const report::ProxyAuthScheme& s) {
  o.Writer().BeginObject();
  o.Text("scheme", s.Scheme);
  o.Text("realm", s.Realm);
  o.Writer().EndObject();
}

// A list of objects: null when absent, else one object per entry.
template <class T>
void objectsOrNull(JSONOut& o, std::string_view key, const report::OptionalList<T>& list,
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
void objectOrNull(JSONOut& o, std::string_view key, const std::optional<T>& v,
                  void (*each)(JSONOut&, const T&)) {
  o.Writer().Key(key);
  if (v) {
    each(o, *v);
  } else {
    o.Writer().Null();
  }
}

void proxyStack(JSONOut& o, const report::ProxyStack& b) {
  o.Text("stack", b.Stack);
  o.Bool("read", b.Read);
  o.TextOrNull("detail", b.Detail);
  objectsOrNull(o, "servers", b.Servers, server);
  objectOrNull(o, "selected", b.Selected, server);
  o.Text("bypass", b.Bypass);
  o.Bool("bypass_set", b.BypassSet);
  objectsOrNull(o, "bypass_rules", b.BypassRules, bypassRule);
  o.Text("pac_url", b.PACURL);
  o.Tristate("auto_detect", b.AutoDetect);
  o.Texts("caveats", b.Caveats);
}

void stackDivergence(JSONOut& o, const report::StackDivergence& b) {
  o.Text("class", b.Class);
  o.Texts("stacks", b.Stacks);
}

void pacScript(JSONOut& o, const report::PACScript& b) {
  o.Text("url", b.URL);
  o.Texts("named_by", b.NamedBy);
  o.Bool("fetched", b.Fetched);
  o.TextOrNull("detail", b.Detail);
  o.Text("outcome", b.Outcome);
  o.Text("answer", b.Answer);
  objectsOrNull(o, "directives", b.Directives, directive);
  objectOrNull(o, "selected", b.Selected, directive);
  o.TextsOrNull("asked", b.Asked);
  o.Texts("caveats", b.Caveats);
}

void proxyChallenge(JSONOut& o, const report::ProxyChallenge& b) {
  o.Text("endpoint", b.Endpoint);
  o.Texts("named_by", b.NamedBy);
  o.Bool("asked", b.Asked);
  o.TextOrNull("detail", b.Detail);
  o.Text("query", b.Query);
  o.Int("status", b.Status);
  o.BeginArray("schemes");
  for (const auto& s : b.Schemes) authScheme(o, s);
  o.Writer().EndArray();
  o.Bool("carried_credentials", b.CarriedCredentials);
  o.Texts("caveats", b.Caveats);
}

// A body key: the body as an object when it is the one the finding's kind names, else null, so a
// stray body of another kind never reaches the document.
template <class T>
void body(JSONOut& o, const Finding& f, const report::FindingKind& kind, const std::optional<T>& b,
          void (*members)(JSONOut&, const T&)) {
  std::string_view key = kind.String();
  if (!b || f.Kind != kind) {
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
  o.Text("kind", f.Kind.String());
  o.Text("summary", f.Summary);
  o.Text("source", f.Source.String());
  body(o, f, report::KindEnvironmentVariable, f.EnvironmentVariable, environmentVariable);
  body(o, f, report::KindNameResolution, f.NameResolution, nameResolution);
  body(o, f, report::KindTCPConnect, f.TCPConnect, tcpConnect);
  body(o, f, report::KindTLSHandshake, f.TLSHandshake, tlsHandshake);
  body(o, f, report::KindTrustStore, f.TrustStore, trustStore);
  body(o, f, report::KindSigningAuthority, f.SigningAuthority, signingAuthority);
  body(o, f, report::KindProxyStack, f.ProxyStack, proxyStack);
  body(o, f, report::KindStackDivergence, f.StackDivergence, stackDivergence);
  body(o, f, report::KindPACScript, f.PACScript, pacScript);
  body(o, f, report::KindProxyChallenge, f.ProxyChallenge, proxyChallenge);
  o.Writer().EndObject();
}

}  // namespace lv::render
