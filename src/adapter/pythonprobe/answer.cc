#include "adapter/pythonprobe/answer.h"

#include <rapidjson/document.h>

#include "adapter/probe/jsonfield.h"
#include <rapidjson/error/en.h>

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
  a.Failed = Text(p, "failed").value_or("");
  a.Version = Text(p, "version").value_or("");
  a.Certifi = Text(p, "certifi").value_or("");
  a.Cert = Text(p, "cert");
  a.PipCert = Text(p, "pip_cert");
  a.RequestsCABundle = Text(p, "requests_ca_bundle");
  a.CurlCABundle = Text(p, "curl_ca_bundle");
  a.Urllib3 = Text(p, "urllib3");
  a.Deprecated = Texts(p, "deprecated");
  a.Features = Texts(p, "features");
  a.Proxy = Bool(p, "proxy");
  a.NoProxyEnv = Bool(p, "no_proxy_env");
  a.Truststore = Bool(p, "truststore");
  a.LegacyFlags = Int(p, "legacy_flags");
  if (auto* loads = Field(p, "truststore_loads"); loads && loads->IsArray()) {
    a.TruststoreLoads.emplace();
    for (const auto& e : loads->GetArray())
      a.TruststoreLoads->push_back(e.IsString() ? std::optional<std::string>(e.GetString()) : std::nullopt);
  }
  return a;
}

}  // namespace

Result<Answer> Decode(std::string_view json) {
  rapidjson::Document doc;
  if (auto parsed = probe::ParseObject(doc, json); !parsed) return Fail(parsed.error());
  Answer a;
  a.Version = Text(doc, "version").value_or("");
  a.Executable = Text(doc, "executable").value_or("");
  a.DirDefault = Text(doc, "dir_default").value_or("");
  a.Flags = Int(doc, "flags");
  a.CAFile = Text(doc, "cafile");
  a.DirEnv = Text(doc, "dir_env");
  a.DER = Texts(doc, "der");
  if (auto* v = Field(doc, "openssl"); v && v->IsArray())
    for (const auto& e : v->GetArray())
      if (e.IsInt64()) a.OpenSSL.push_back(e.GetInt64());
  if (auto* p = Field(doc, "pip"); p && p->IsObject()) a.Pip = PipFrom(*p);
  return a;
}

}  // namespace lv::pythonprobe
