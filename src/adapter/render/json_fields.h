// The report document described once: for every record it holds, from the document itself down to
// the records inside a finding's body, its keys in the order they are written, the member each one
// maps to, and when it is null. The encoder, the reader of saved reports and the declared schema
// all walk these tables, so a key exists in all three or in none.
#pragma once

#include <chrono>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "adapter/render/json.h"
#include "core/report/finding.h"
#include "core/report/model.h"

namespace lv::render::fields {

// A word of a closed vocabulary: written as its text, read back from any text.
template <class M>
concept WordLike = std::constructible_from<M, std::string> && requires(const M& m) {
  { m.String() } -> std::convertible_to<std::string_view>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Whether a guarded key is shown for the record; it is null whenever the guard does not hold.
template <class T>
using Guard = bool (*)(const T&);

template <class T, class M>
struct Field {
  using Member = M;

  std::string_view name;
  M T::*member;
  // An empty text or word, or an absent list, record or answer, is written as null. Without it an
  // absent list of texts is written as [].
  bool empty_is_null = false;
  Guard<T> shown = nullptr;

  constexpr bool Nullable() const { return empty_is_null || shown != nullptr; }
  constexpr bool Shown(const T& record) const { return shown == nullptr || shown(record); }
};

// A key whose text the record does not hold but implies, such as a layer's name beside its id:
// written from the record and declared as a text, passed over by the reader (writing the report
// again checks it).
template <class T>
struct Derived {
  using Member = std::string;

  std::string_view name;
  std::string_view (*text)(const T&);

  constexpr bool Nullable() const { return false; }
  constexpr bool Shown(const T&) const { return true; }
};

// A key whose value a member of the record holds, as opposed to a Derived one.
template <class F>
concept Held = requires(const F& f) {
  f.member;
};

// A member whose absence only null can say: an optional answer, an optional record, a tristate.
template <class M>
inline constexpr bool kNullSaysAbsent = std::is_same_v<M, report::Tristate> ||
                                        (IsOptional<M>::value &&
                                         !std::is_same_v<M, report::OptionalList<std::string>>);

// A key that always holds a value.
template <class T, class M>
constexpr Field<T, M> Key(std::string_view name, M T::*member) {
  static_assert(!kNullSaysAbsent<M>, "a member that may hold nothing is an OptionalKey");
  return {name, member};
}

// A key that is null when the member holds nothing, or when shown is given and does not hold.
template <class T, class M>
constexpr Field<T, M> OptionalKey(std::string_view name, M T::*member,
                                  Guard<std::type_identity_t<T>> shown = nullptr) {
  return {name, member, true, shown};
}

// A key that is null exactly when shown does not hold, and the member's value otherwise.
template <class T, class M>
constexpr Field<T, M> KeyWhen(std::string_view name, M T::*member, Guard<std::type_identity_t<T>> shown) {
  static_assert(!kNullSaysAbsent<M>, "a member that may hold nothing is an OptionalKey");
  return {name, member, false, shown};
}

// The table of a record, as a tuple of Fields; empty for a type that is not written as an object.
template <class T>
inline constexpr auto kFields = std::tuple<>{};

// A record: a type written as an object, with a table of its own.
template <class T>
concept Record = (std::tuple_size_v<std::remove_cvref_t<decltype(kFields<T>)>> != 0);

// Calls each(field) for every field of T's table, in order.
template <Record T, class F>
constexpr void ForEachField(F&& each) {
  std::apply([&](const auto&... field) { (each(field), ...); }, kFields<T>);
}

// A body of a finding: its key, which is also the kind of finding that carries it, and where the
// finding holds it. It is a key of the finding like any other, null when the finding holds none.
template <class B>
struct Body {
  using Member = std::optional<B>;
  static constexpr bool empty_is_null = true;

  std::string_view name;
  std::optional<B> report::Finding::*member;

  constexpr bool Nullable() const { return true; }
  // Only the body the finding's kind names reaches the document; a stray body of another kind is
  // written as null like every other.
  bool Shown(const report::Finding& f) const { return f.kind.String() == name; }
};

template <class B>
constexpr Body<B> BodyOf(std::string_view name, std::optional<B> report::Finding::*member) {
  return {name, member};
}

inline bool Set(const report::EnvironmentVariable& b) {
  return b.set;
}
// What a handshake that did not complete negotiated is not an answer, whatever the model holds.
inline bool Completed(const report::TLSHandshake& b) {
  return b.completed;
}
inline bool ChainShown(const report::TLSHandshake& b) {
  return b.completed && b.chain.has_value();
}

template <>
inline constexpr auto kFields<report::EnvironmentVariable> = std::tuple{
    Key("name", &report::EnvironmentVariable::name),
    KeyWhen("value", &report::EnvironmentVariable::value, Set),
    Key("set", &report::EnvironmentVariable::set),
    Key("carried_credentials", &report::EnvironmentVariable::carried_credentials),
};

template <>
inline constexpr auto kFields<report::NameResolution> = std::tuple{
    Key("name", &report::NameResolution::name),
    Key("view", &report::NameResolution::view),
    OptionalKey("resolver", &report::NameResolution::resolver),
    OptionalKey("query_type", &report::NameResolution::query_type),
    OptionalKey("response_code", &report::NameResolution::response_code),
    OptionalKey("no_answer", &report::NameResolution::no_answer),
    Key("addresses", &report::NameResolution::addresses),
    Key("duration_ms", &report::NameResolution::duration_ms),
    OptionalKey("divergence", &report::NameResolution::divergence),
};

template <>
inline constexpr auto kFields<report::TCPConnect> = std::tuple{
    Key("address", &report::TCPConnect::address),
    Key("port", &report::TCPConnect::port),
    Key("outcome", &report::TCPConnect::outcome),
    Key("duration_ms", &report::TCPConnect::duration_ms),
};

template <>
inline constexpr auto kFields<report::Certificate> = std::tuple{
    Key("subject", &report::Certificate::subject),
    Key("issuer", &report::Certificate::issuer),
    Key("dns_names", &report::Certificate::dns_names),
    Key("not_before", &report::Certificate::not_before),
    Key("not_after", &report::Certificate::not_after),
    Key("fingerprint_sha256", &report::Certificate::fingerprint_sh_a256),
    Key("is_ca", &report::Certificate::is_ca),
};

template <>
inline constexpr auto kFields<report::TLSHandshake> = std::tuple{
    Key("address", &report::TLSHandshake::address),
    Key("port", &report::TLSHandshake::port),
    Key("completed", &report::TLSHandshake::completed),
    OptionalKey("not_completed", &report::TLSHandshake::not_completed),
    OptionalKey("version", &report::TLSHandshake::version, Completed),
    KeyWhen("cipher_suite", &report::TLSHandshake::cipher_suite, Completed),
    OptionalKey("cipher_suite_name", &report::TLSHandshake::cipher_suite_name, Completed),
    OptionalKey("server_name", &report::TLSHandshake::server_name, Completed),
    OptionalKey("alpn", &report::TLSHandshake::alpn, Completed),
    KeyWhen("client_certificate_requested", &report::TLSHandshake::client_certificate_requested, Completed),
    OptionalKey("leaf_fingerprint_sha256", &report::TLSHandshake::leaf_fingerprint_sh_a256, Completed),
    KeyWhen("chain_complete", &report::TLSHandshake::chain_complete, ChainShown),
    OptionalKey("matches_first_address", &report::TLSHandshake::matches_first_address),
    OptionalKey("name_covered", &report::TLSHandshake::name_covered),
    OptionalKey("chain", &report::TLSHandshake::chain, Completed),
};

template <>
inline constexpr auto kFields<report::StoreRef> = std::tuple{
    Key("runtime", &report::StoreRef::runtime),
    Key("instance", &report::StoreRef::instance),
};

template <>
inline constexpr auto kFields<report::Fix> = std::tuple{
    Key("command", &report::Fix::command),
    Key("placeholders", &report::Fix::placeholders),
    Key("requires_elevation", &report::Fix::requires_elevation),
    OptionalKey("elevation", &report::Fix::elevation),
    OptionalKey("caveat", &report::Fix::caveat),
};

template <>
inline constexpr auto kFields<report::TrustStore> = std::tuple{
    Key("runtime", &report::TrustStore::runtime),
    Key("instance", &report::TrustStore::instance),
    Key("variant", &report::TrustStore::variant),
    Key("architecture", &report::TrustStore::architecture),
    Key("store_path", &report::TrustStore::store_path),
    Key("store_form", &report::TrustStore::store_form),
    Key("backend", &report::TrustStore::backend),
    OptionalKey("defers_to", &report::TrustStore::defers_to),
    Key("trust_anchor_count", &report::TrustStore::trust_anchor_count),
    OptionalKey("trusts_presented_chain", &report::TrustStore::trusts_presented_chain),
    OptionalKey("not_assessed", &report::TrustStore::not_assessed),
    Key("selected_by", &report::TrustStore::selected_by),
    OptionalKey("trust_failure", &report::TrustStore::trust_failure),
    OptionalKey("fix", &report::TrustStore::fix),
};

template <>
inline constexpr auto kFields<report::Inspection> = std::tuple{
    Key("product", &report::Inspection::product),
    Key("matched_attribute", &report::Inspection::matched_attribute),
};

template <>
inline constexpr auto kFields<report::SigningAuthority> = std::tuple{
    Key("issuer", &report::SigningAuthority::issuer),
    Key("leaf_fingerprint_sha256", &report::SigningAuthority::leaf_fingerprint),
    Key("held_by", &report::SigningAuthority::held_by),
    Key("trusting_stores", &report::SigningAuthority::trusting_stores),
    Key("refusing_stores", &report::SigningAuthority::refusing_stores),
    Key("caveat", &report::SigningAuthority::caveat),
    OptionalKey("inspection", &report::SigningAuthority::inspection),
};

template <>
inline constexpr auto kFields<report::ProxyServer> = std::tuple{
    Key("protocol", &report::ProxyServer::protocol),
    Key("scheme", &report::ProxyServer::scheme),
    Key("address", &report::ProxyServer::address),
    Key("carried_credentials", &report::ProxyServer::carried_credentials),
};

template <>
inline constexpr auto kFields<report::ProxyBypassRule> = std::tuple{
    Key("rule", &report::ProxyBypassRule::rule),
    Key("bypasses", &report::ProxyBypassRule::bypasses),
};

template <>
inline constexpr auto kFields<report::ProxyStack> = std::tuple{
    Key("stack", &report::ProxyStack::stack),
    Key("read", &report::ProxyStack::read),
    OptionalKey("detail", &report::ProxyStack::detail),
    OptionalKey("servers", &report::ProxyStack::servers),
    OptionalKey("selected", &report::ProxyStack::selected),
    Key("bypass", &report::ProxyStack::bypass),
    Key("bypass_set", &report::ProxyStack::bypass_set),
    OptionalKey("bypass_rules", &report::ProxyStack::bypass_rules),
    Key("pac_url", &report::ProxyStack::pacurl),
    OptionalKey("auto_detect", &report::ProxyStack::auto_detect),
    Key("caveats", &report::ProxyStack::caveats),
};

template <>
inline constexpr auto kFields<report::StackDivergence> = std::tuple{
    Key("class", &report::StackDivergence::divergence_class),
    Key("stacks", &report::StackDivergence::stacks),
};

template <>
inline constexpr auto kFields<report::PACDirective> = std::tuple{
    Key("kind", &report::PACDirective::kind),
    Key("endpoint", &report::PACDirective::endpoint),
    Key("recognised", &report::PACDirective::recognised),
};

template <>
inline constexpr auto kFields<report::PACScript> = std::tuple{
    Key("url", &report::PACScript::url),
    Key("named_by", &report::PACScript::named_by),
    Key("fetched", &report::PACScript::fetched),
    OptionalKey("detail", &report::PACScript::detail),
    Key("outcome", &report::PACScript::outcome),
    Key("answer", &report::PACScript::answer),
    OptionalKey("directives", &report::PACScript::directives),
    OptionalKey("selected", &report::PACScript::selected),
    OptionalKey("asked", &report::PACScript::asked),
    Key("caveats", &report::PACScript::caveats),
};

template <>
inline constexpr auto kFields<report::ProxyAuthScheme> = std::tuple{
    Key("scheme", &report::ProxyAuthScheme::scheme),
    Key("realm", &report::ProxyAuthScheme::realm),
};

template <>
inline constexpr auto kFields<report::ProxyChallenge> = std::tuple{
    Key("endpoint", &report::ProxyChallenge::endpoint),
    Key("named_by", &report::ProxyChallenge::named_by),
    Key("asked", &report::ProxyChallenge::asked),
    OptionalKey("detail", &report::ProxyChallenge::detail),
    Key("query", &report::ProxyChallenge::query),
    Key("status", &report::ProxyChallenge::status),
    Key("schemes", &report::ProxyChallenge::schemes),
    Key("carried_credentials", &report::ProxyChallenge::carried_credentials),
    Key("caveats", &report::ProxyChallenge::caveats),
};

// The ten bodies in the order of the finding kinds, which is the order they are written in.
inline constexpr auto kBodies = std::tuple{
    BodyOf("environment_variable", &report::Finding::environment_variable),
    BodyOf("name_resolution", &report::Finding::name_resolution),
    BodyOf("tcp_connect", &report::Finding::tcp_connect),
    BodyOf("tls_handshake", &report::Finding::tls_handshake),
    BodyOf("trust_store", &report::Finding::trust_store),
    BodyOf("signing_authority", &report::Finding::signing_authority),
    BodyOf("proxy_stack", &report::Finding::proxy_stack),
    BodyOf("stack_divergence", &report::Finding::stack_divergence),
    BodyOf("pac_script", &report::Finding::pac_script),
    BodyOf("proxy_challenge", &report::Finding::proxy_challenge),
};

// Calls each(body) for every body, in order.
template <class F>
constexpr void ForEachBody(F&& each) {
  std::apply([&](const auto&... body) { (each(body), ...); }, kBodies);
}

// The keys around the bodies, from a finding up to the document.

inline constexpr std::string_view kSchemaVersionKey = "schema_version";

inline std::string_view SchemaVersion(const report::Report&) {
  return kSchemaVersion;
}
inline std::string_view LayerName(const report::LayerResult& l) {
  return l.id.Name();
}

// Three common keys, then all ten bodies.
template <>
inline constexpr auto kFields<report::Finding> = std::tuple_cat(
    std::tuple{
        Key("kind", &report::Finding::kind),
        Key("summary", &report::Finding::summary),
        Key("source", &report::Finding::source),
    },
    kBodies);

template <>
inline constexpr auto kFields<report::LayerResult> = std::tuple{
    Key("id", &report::LayerResult::id),
    Derived<report::LayerResult>{"name", LayerName},
    Key("status", &report::LayerResult::status),
    OptionalKey("reason", &report::LayerResult::reason),
    OptionalKey("detail", &report::LayerResult::detail),
    OptionalKey("findings", &report::LayerResult::findings),
};

template <>
inline constexpr auto kFields<report::Note> = std::tuple{
    Key("kind", &report::Note::kind),
    OptionalKey("layer", &report::Note::layer),
    OptionalKey("field", &report::Note::field),  // the path of keys the note is about
    OptionalKey("reason", &report::Note::reason),
    Key("detail", &report::Note::detail),
};

template <>
inline constexpr auto kFields<report::Tool> = std::tuple{
    Key("name", &report::Tool::name),
    Key("version", &report::Tool::version),
};

template <>
inline constexpr auto kFields<report::Platform> = std::tuple{
    Key("os", &report::Platform::os),
    Key("arch", &report::Platform::arch),
    OptionalKey("container", &report::Platform::container),
};

template <>
inline constexpr auto kFields<report::Run> = std::tuple{
    Key("started_at", &report::Run::started_at),
    Key("duration_ms", &report::Run::duration),
    Key("target", &report::Run::target),
    Key("privilege_level", &report::Run::privilege_level),
    Key("platform", &report::Run::platform),
    Key("redacted", &report::Run::redacted),
    Key("budget_exceeded", &report::Run::budget_exceeded),
};

template <>
inline constexpr auto kFields<report::Verdict> = std::tuple{
    Key("status", &report::Verdict::status),
    Key("sentence", &report::Verdict::sentence),
    OptionalKey("layer", &report::Verdict::layer),
    Key("exit_code", &report::Verdict::exit_code),
};

template <>
inline constexpr auto kFields<report::Report> = std::tuple{
    Derived<report::Report>{kSchemaVersionKey, SchemaVersion},
    Key("tool", &report::Report::tool),
    Key("run", &report::Report::run),
    Key("verdict", &report::Report::verdict),
    Key("layers", &report::Report::layers),
    Key("notes", &report::Report::notes),
};

}  // namespace lv::render::fields
