#include "adapter/render/json_schema.h"

namespace lv::render {
namespace {

using Node = std::shared_ptr<const SchemaNode>;
using Keys = std::vector<SchemaKey>;

Node Leaf(JSONType t, bool nullable) {
  return std::make_shared<const SchemaNode>(SchemaNode{t, nullable, {}, {}});
}
Node Str() {
  return Leaf(JSONType::kString, false);
}
Node StrOrNull() {
  return Leaf(JSONType::kString, true);
}
Node Num() {
  return Leaf(JSONType::kNumber, false);
}
Node NumOrNull() {
  return Leaf(JSONType::kNumber, true);
}
Node Boolean() {
  return Leaf(JSONType::kBoolean, false);
}
Node BoolOrNull() {
  return Leaf(JSONType::kBoolean, true);
}
Node Object(Keys keys, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::kObject, nullable, std::move(keys), {}});
}
Node ObjectOrNull(Keys keys) {
  return Object(std::move(keys), true);
}
Node List(Node item, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::kArray, nullable, {}, std::move(item)});
}
Node ListOrNull(Node item) {
  return List(std::move(item), true);
}

Node Certificate() {
  return Object({{"subject", Str()},
                 {"issuer", Str()},
                 {"dns_names", List(Str())},
                 {"not_before", Str()},
                 {"not_after", Str()},
                 {"fingerprint_sha256", Str()},
                 {"is_ca", Boolean()}});
}

Node TlsHandshake() {
  return ObjectOrNull({{"address", Str()},
                       {"port", Num()},
                       {"completed", Boolean()},
                       {"not_completed", StrOrNull()},
                       {"version", StrOrNull()},
                       {"cipher_suite", NumOrNull()},
                       {"cipher_suite_name", StrOrNull()},
                       {"server_name", StrOrNull()},
                       {"alpn", StrOrNull()},
                       {"client_certificate_requested", BoolOrNull()},
                       {"leaf_fingerprint_sha256", StrOrNull()},
                       {"chain_complete", BoolOrNull()},
                       {"matches_first_address", BoolOrNull()},
                       {"name_covered", BoolOrNull()},
                       {"chain", ListOrNull(Certificate())}});
}

Node TrustStore() {
  Node fix = ObjectOrNull({{"command", Str()},
                           {"placeholders", List(Str())},
                           {"requires_elevation", Boolean()},
                           {"elevation", StrOrNull()},
                           {"caveat", StrOrNull()}});
  return ObjectOrNull({{"runtime", Str()},
                       {"instance", Str()},
                       {"variant", Str()},
                       {"architecture", Str()},
                       {"store_path", Str()},
                       {"store_form", Str()},
                       {"backend", Str()},
                       {"defers_to", ObjectOrNull({{"runtime", Str()}, {"instance", Str()}})},
                       {"trust_anchor_count", Num()},
                       {"trusts_presented_chain", BoolOrNull()},
                       {"not_assessed", StrOrNull()},
                       {"selected_by", List(Str())},
                       {"trust_failure", StrOrNull()},
                       {"fix", fix}});
}

Node ProxyStack() {
  Keys server{{"protocol", Str()}, {"scheme", Str()}, {"address", Str()}, {"carried_credentials", Boolean()}};
  return ObjectOrNull({{"stack", Str()},
                       {"read", Boolean()},
                       {"detail", StrOrNull()},
                       {"servers", ListOrNull(Object(server))},
                       {"selected", ObjectOrNull(server)},
                       {"bypass", Str()},
                       {"bypass_set", Boolean()},
                       {"bypass_rules", ListOrNull(Object({{"rule", Str()}, {"bypasses", Boolean()}}))},
                       {"pac_url", Str()},
                       {"auto_detect", BoolOrNull()},
                       {"caveats", List(Str())}});
}

Node PacScript() {
  Keys directive{{"kind", Str()}, {"endpoint", Str()}, {"recognised", Boolean()}};
  return ObjectOrNull({{"url", Str()},
                       {"named_by", List(Str())},
                       {"fetched", Boolean()},
                       {"detail", StrOrNull()},
                       {"outcome", Str()},
                       {"answer", Str()},
                       {"directives", ListOrNull(Object(directive))},
                       {"selected", ObjectOrNull(directive)},
                       {"asked", ListOrNull(Str())},
                       {"caveats", List(Str())}});
}

Node Finding() {
  return Object({
      {"kind", Str()},
      {"summary", Str()},
      {"source", Str()},
      {"environment_variable", ObjectOrNull({{"name", Str()},
                                             {"value", StrOrNull()},
                                             {"set", Boolean()},
                                             {"carried_credentials", Boolean()}})},
      {"name_resolution", ObjectOrNull({{"name", Str()},
                                        {"view", Str()},
                                        {"resolver", StrOrNull()},
                                        {"query_type", StrOrNull()},
                                        {"response_code", StrOrNull()},
                                        {"no_answer", StrOrNull()},
                                        {"addresses", List(Str())},
                                        {"duration_ms", Num()},
                                        {"divergence", StrOrNull()}})},
      {"tcp_connect",
       ObjectOrNull({{"address", Str()}, {"port", Num()}, {"outcome", Str()}, {"duration_ms", Num()}})},
      {"tls_handshake", TlsHandshake()},
      {"trust_store", TrustStore()},
      {"signing_authority",
       ObjectOrNull({{"issuer", Str()},
                     {"leaf_fingerprint_sha256", Str()},
                     {"held_by", Str()},
                     {"trusting_stores", List(Str())},
                     {"refusing_stores", List(Str())},
                     {"caveat", Str()},
                     {"inspection", ObjectOrNull({{"product", Str()}, {"matched_attribute", Str()}})}})},
      {"proxy_stack", ProxyStack()},
      {"stack_divergence", ObjectOrNull({{"class", Str()}, {"stacks", List(Str())}})},
      {"pac_script", PacScript()},
      {"proxy_challenge", ObjectOrNull({{"endpoint", Str()},
                                        {"named_by", List(Str())},
                                        {"asked", Boolean()},
                                        {"detail", StrOrNull()},
                                        {"query", Str()},
                                        {"status", Num()},
                                        {"schemes", List(Object({{"scheme", Str()}, {"realm", Str()}}))},
                                        {"carried_credentials", Boolean()},
                                        {"caveats", List(Str())}})},
  });
}

Node Report() {
  Node layer = Object({{"id", Str()},
                       {"name", Str()},
                       {"status", Str()},
                       {"reason", StrOrNull()},
                       {"detail", StrOrNull()},
                       {"findings", ListOrNull(Finding())}});
  Node note = Object({{"kind", Str()},
                      {"layer", StrOrNull()},
                      {"field", StrOrNull()},
                      {"reason", StrOrNull()},
                      {"detail", Str()}});
  Node platform = Object({{"os", Str()}, {"arch", Str()}, {"container", BoolOrNull()}});
  return Object(
      {{"schema_version", Str()},
       {"tool", Object({{"name", Str()}, {"version", Str()}})},
       {"run", Object({{"started_at", Str()},
                       {"duration_ms", Num()},
                       {"target", Str()},
                       {"privilege_level", Str()},
                       {"platform", platform},
                       {"redacted", Boolean()},
                       {"budget_exceeded", Boolean()}})},
       {"verdict",
        Object({{"status", Str()}, {"sentence", Str()}, {"layer", StrOrNull()}, {"exit_code", Num()}})},
       {"layers", List(layer)},
       {"notes", List(note)}});
}

}  // namespace

const SchemaNode& ReportSchema() {
  static const Node kRoot = Report();
  return *kRoot;
}

}  // namespace lv::render
