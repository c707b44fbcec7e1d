#include "adapter/pythonprobe/answer.h"

#include <rapidjson/document.h>

#include <rapidjson/error/en.h>
#include "adapter/probe/jsonfield.h"

#include <cctype>

namespace lv::pythonprobe {
namespace {

using probe::Field;

using Value = rapidjson::Value;

std::optional<std::string> Text(const Value& obj, std::string_view name) {
  auto* v = Field(obj, name);
  if (!v || !v->IsString()) return std::nullopt;
  return std::string(v->GetString(), v->GetStringLength());
}
std::optional<std::int64_t> Int(const Value& obj, std::string_view name) {
  auto* v = Field(obj, name);
  return v && v->IsInt64() ? std::optional(v->GetInt64()) : std::nullopt;
}
bool Bool(const Value& obj, std::string_view name) {
  auto* v = Field(obj, name);
  return v && v->IsBool() && v->GetBool();
}
std::vector<std::string> Texts(const Value& obj, std::string_view name) {
  std::vector<std::string> out;
  if (auto* v = Field(obj, name); v && v->IsArray())
    for (const auto& e : v->GetArray())
      if (e.IsString()) out.emplace_back(e.GetString(), e.GetStringLength());
  return out;
}

PipAnswer PipFrom(const Value& p) {
  PipAnswer a;
  a.failed = Text(p, "failed").value_or("");
  a.version = Text(p, "version").value_or("");
  a.certifi = Text(p, "certifi").value_or("");
  a.cert = Text(p, "cert");
  a.pip_cert = Text(p, "pip_cert");
  a.requests_ca_bundle = Text(p, "requests_ca_bundle");
  a.curl_ca_bundle = Text(p, "curl_ca_bundle");
  a.urllib3 = Text(p, "urllib3");
  a.deprecated = Texts(p, "deprecated");
  a.features = Texts(p, "features");
  a.proxy = Bool(p, "proxy");
  a.no_proxy_env = Bool(p, "no_proxy_env");
  a.truststore = Bool(p, "truststore");
  a.legacy_flags = Int(p, "legacy_flags");
  if (auto* loads = Field(p, "truststore_loads"); loads && loads->IsArray()) {
    a.truststore_loads.emplace();
    for (const auto& e : loads->GetArray())
      a.truststore_loads->push_back(e.IsString() ? std::optional<std::string>(e.GetString()) : std::nullopt);
  }
  return a;
}

}  // namespace

Result<Answer> Decode(std::string_view json) {
  rapidjson::Document doc;
  if (auto parsed = probe::ParseObject(doc, json); !parsed) return Fail(parsed.error());
  Answer a;
  a.version = Text(doc, "version").value_or("");
  a.executable = Text(doc, "executable").value_or("");
  a.dir_default = Text(doc, "dir_default").value_or("");
  a.flags = Int(doc, "flags");
  a.ca_file = Text(doc, "cafile");
  a.dir_env = Text(doc, "dir_env");
  a.der = Texts(doc, "der");
  if (auto* v = Field(doc, "openssl"); v && v->IsArray())
    for (const auto& e : v->GetArray())
      if (e.IsInt64()) a.open_ssl.push_back(e.GetInt64());
  if (auto* p = Field(doc, "pip"); p && p->IsObject()) a.pip = PipFrom(*p);
  return a;
}

}  // namespace lv::pythonprobe
