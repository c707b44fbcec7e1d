#include "adapter/render/json_schema.h"

namespace lv::render {
namespace {

using Node = std::shared_ptr<const SchemaNode>;
using Keys = std::vector<SchemaKey>;

Node leaf(JSONType t, bool nullable) {
  return std::make_shared<const SchemaNode>(SchemaNode{t, nullable, {}, {}});
}
Node str() {
  return leaf(JSONType::String, false);
}
Node strOrNull() {
  return leaf(JSONType::String, true);
}
Node num() {
  return leaf(JSONType::Number, false);
}
Node numOrNull() {
  return leaf(JSONType::Number, true);
}
Node boolean() {
  return leaf(JSONType::Boolean, false);
}
Node boolOrNull() {
  return leaf(JSONType::Boolean, true);
}
Node object(Keys keys, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::Object, nullable, std::move(keys), {}});
}
Node objectOrNull(Keys keys) {
  return object(std::move(keys), true);
}
Node list(Node item, bool nullable = false) {
  return std::make_shared<const SchemaNode>(SchemaNode{JSONType::Array, nullable, {}, std::move(item)});
}
Node listOrNull(Node item) {
  return list(std::move(item), true);
}

Node certificate() {
  return object({{"subject", str()},
                 {"issuer", str()},
                 {"dns_names", list(str())},
                 {"not_before", str()},
                 {"not_after", str()},
                 {"fingerprint_sha256", str()},
                 {"is_ca", boolean()}});
}

Node tlsHandshake() {
  return objectOrNull({{"address", str()},
                       {"port", num()},
                       {"completed", boolean()},
                       {"not_completed", strOrNull()},
                       {"version", strOrNull()},
                       {"cipher_suite", numOrNull()},
                       {"cipher_suite_name", strOrNull()},
                       {"server_name", strOrNull()},
                       {"alpn", strOrNull()},
                       {"client_certificate_requested", boolOrNull()},
                       {"leaf_fingerprint_sha256", strOrNull()},
                       {"chain_complete", boolOrNull()},
                       {"matches_first_address", boolOrNull()},
                       {"name_covered", boolOrNull()},
                       {"chain", listOrNull(certificate())}});
}

Node trustStore() {
  Node fix = objectOrNull({{"command", str()},
                           {"placeholders", list(str())},
                           {"requires_elevation", boolean()},
                           {"elevation", strOrNull()},
                           {"caveat", strOrNull()}});
  return objectOrNull({{"runtime", str()},
                       {"instance", str()},
                       {"variant", str()},
                       {"architecture", str()},
                       {"store_path", str()},
                       {"store_form", str()},
                       {"backend", str()},
                       {"defers_to", objectOrNull({{"runtime", str()}, {"instance", str()}})},
                       {"trust_anchor_count", num()},
                       {"trusts_presented_chain", boolOrNull()},
                       {"not_assessed", strOrNull()},
                       {"selected_by", list(str())},
                       {"trust_failure", strOrNull()},
                       {"fix", fix}});
}

Node proxyStack() {
  Keys server{{"protocol", str()}, {"scheme", str()}, {"address", str()}, {"carried_credentials", boolean()}};
  return objectOrNull({{"stack", str()},
                       {"read", boolean()},
                       {"detail", strOrNull()},
                       {"servers", listOrNull(object(server))},
                       {"selected", objectOrNull(server)},
                       {"bypass", str()},
                       {"bypass_set", boolean()},
                       {"bypass_rules", listOrNull(object({{"rule", str()}, {"bypasses", boolean()}}))},
                       {"pac_url", str()},
                       {"auto_detect", boolOrNull()},
                       {"caveats", list(str())}});
}

Node pacScript() {
  Keys directive{{"kind", str()}, {"endpoint", str()}, {"recognised", boolean()}};
  return objectOrNull({{"url", str()},
                       {"named_by", list(str())},
                       {"fetched", boolean()},
                       {"detail", strOrNull()},
                       {"outcome", str()},
                       {"answer", str()},
                       {"directives", listOrNull(object(directive))},
                       {"selected", objectOrNull(directive)},
                       {"asked", listOrNull(str())},
                       {"caveats", list(str())}});
}

Node finding() {
  return object({
      {"kind", str()},
      {"summary", str()},
      {"source", str()},
      {"environment_variable", objectOrNull({{"name", str()},
                                             {"value", strOrNull()},
                                             {"set", boolean()},
                                             {"carried_credentials", boolean()}})},
      {"name_resolution", objectOrNull({{"name", str()},
                                        {"view", str()},
                                        {"resolver", strOrNull()},
                                        {"query_type", strOrNull()},
                                        {"response_code", strOrNull()},
                                        {"no_answer", strOrNull()},
                                        {"addresses", list(str())},
                                        {"duration_ms", num()},
                                        {"divergence", strOrNull()}})},
      {"tcp_connect",
       objectOrNull({{"address", str()}, {"port", num()}, {"outcome", str()}, {"duration_ms", num()}})},
      {"tls_handshake", tlsHandshake()},
      {"trust_store", trustStore()},
      {"signing_authority",
       objectOrNull({{"issuer", str()},
                     {"leaf_fingerprint_sha256", str()},
                     {"held_by", str()},
                     {"trusting_stores", list(str())},
                     {"refusing_stores", list(str())},
                     {"caveat", str()},
                     {"inspection", objectOrNull({{"product", str()}, {"matched_attribute", str()}})}})},
      {"proxy_stack", proxyStack()},
      {"stack_divergence", objectOrNull({{"class", str()}, {"stacks", list(str())}})},
      {"pac_script", pacScript()},
      {"proxy_challenge", objectOrNull({{"endpoint", str()},
                                        {"named_by", list(str())},
                                        {"asked", boolean()},
                                        {"detail", strOrNull()},
                                        {"query", str()},
                                        {"status", num()},
                                        {"schemes", list(object({{"scheme", str()}, {"realm", str()}}))},
                                        {"carried_credentials", boolean()},
                                        {"caveats", list(str())}})},
  });
}

Node report() {
  Node layer = object({{"id", str()},
                       {"name", str()},
                       {"status", str()},
                       {"reason", strOrNull()},
                       {"detail", strOrNull()},
                       {"findings", listOrNull(finding())}});
  Node note = object({{"kind", str()},
                      {"layer", strOrNull()},
                      {"field", strOrNull()},
                      {"reason", strOrNull()},
                      {"detail", str()}});
  Node platform = object({{"os", str()}, {"arch", str()}, {"container", boolOrNull()}});
  return object(
      {{"schema_version", str()},
       {"tool", object({{"name", str()}, {"version", str()}})},
       {"run", object({{"started_at", str()},
                       {"duration_ms", num()},
                       {"target", str()},
                       {"privilege_level", str()},
                       {"platform", platform},
                       {"redacted", boolean()},
                       {"budget_exceeded", boolean()}})},
       {"verdict",
        object({{"status", str()}, {"sentence", str()}, {"layer", strOrNull()}, {"exit_code", num()}})},
       {"layers", list(layer)},
       {"notes", list(note)}});
}

}  // namespace

const SchemaNode& ReportSchema() {
  static const Node root = report();
  return *root;
}

}  // namespace lv::render
