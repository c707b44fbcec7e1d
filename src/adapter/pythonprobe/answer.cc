/*
 * Decodes the interpreter's JSON object into an Answer, with an optional pip section. A missing or
 * wrongly typed member leaves its default: "" for the plain text fields, nullopt for the optional
 * ones and an empty vector for lists. Array elements of the wrong kind are dropped, except in
 * truststore_loads, where they stay as nullopt to keep their positions. Decoding fails only when
 * probe::ParseObject rejects the document.
 */
#include "adapter/pythonprobe/answer.h"

#include "adapter/probe/jsonfield.h"

namespace lv::pythonprobe {
namespace {

using jsontext::Kind;
using jsontext::Value;
using probe::Field;
using probe::FlagField;
using probe::TextField;

std::optional<std::int64_t> Int(const Value& obj, std::string_view name) {
  auto* v = Field(obj, name);
  // The result is nullopt when the member is missing; otherwise it is whatever Int64 yields for
  // it.
  return v ? v->Int64() : std::nullopt;
}
// The items of an array member, or none when it is missing or not an array.
const std::vector<Value>& Items(const Value& obj, std::string_view name) {
  // A static empty vector lets the missing case return a reference that outlives the call.
  static const std::vector<Value> kNone;
  auto* v = Field(obj, name);
  // The returned reference points into obj and is valid only while obj lives.
  return v && v->kind == Kind::kArray ? v->items : kNone;
}
std::vector<std::string> Texts(const Value& obj, std::string_view name) {
  std::vector<std::string> out;
  for (const auto& e : Items(obj, name))
    if (e.kind == Kind::kString) out.push_back(e.text);
  return out;
}

PipAnswer PipFrom(const Value& p) {
  PipAnswer a;
  a.failed = TextField(p, "failed").value_or("");
  a.version = TextField(p, "version").value_or("");
  a.certifi = TextField(p, "certifi").value_or("");
  a.cert = TextField(p, "cert");
  a.pip_cert = TextField(p, "pip_cert");
  a.requests_ca_bundle = TextField(p, "requests_ca_bundle");
  a.curl_ca_bundle = TextField(p, "curl_ca_bundle");
  a.urllib3 = TextField(p, "urllib3");
  a.deprecated = Texts(p, "deprecated");
  a.features = Texts(p, "features");
  a.proxy = FlagField(p, "proxy");
  a.no_proxy_env = FlagField(p, "no_proxy_env");
  a.truststore = FlagField(p, "truststore");
  a.legacy_flags = Int(p, "legacy_flags");
  // An absent member or a non-array leaves truststore_loads as nullopt, which is distinct from an
  // empty array.
  if (auto* loads = Field(p, "truststore_loads"); loads && loads->kind == Kind::kArray) {
    a.truststore_loads.emplace();
    for (const auto& e : loads->items)
      a.truststore_loads->push_back(e.kind == Kind::kString ? std::optional(e.text) : std::nullopt);
  }
  return a;
}

}  // namespace

Result<Answer> Decode(std::string_view json) {
  auto doc = probe::ParseObject(json);
  if (!doc) return Fail(doc.error());
  Answer a;
  a.version = TextField(*doc, "version").value_or("");
  a.executable = TextField(*doc, "executable").value_or("");
  a.dir_default = TextField(*doc, "dir_default").value_or("");
  a.flags = Int(*doc, "flags");
  a.ca_file = TextField(*doc, "cafile");
  a.dir_env = TextField(*doc, "dir_env");
  a.der = Texts(*doc, "der");
  for (const auto& e : Items(*doc, "openssl"))
    if (auto n = e.Int64()) a.open_ssl.push_back(*n);
  // A pip member that is not an object leaves pip as nullopt.
  if (auto* p = Field(*doc, "pip"); p && p->kind == Kind::kObject) a.pip = PipFrom(*p);
  return a;
}

}  // namespace lv::pythonprobe
