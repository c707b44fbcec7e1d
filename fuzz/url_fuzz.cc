// Any text the URL reader takes writes back to text that reads as the same parts, and the masking
// of a shown target finds the same host in it as the reader did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/redact/redaction.h"
#include "core/url/url.h"

std::vector<std::string> LvFuzzSeeds() {
  return {"https://user:p%23ss@h.invalid/",
          "https://us%2Fer:pw@h.invalid:8443/a?b=c#d",
          "http://[::1]:9/",
          "https://u:p@ss@h:1/",
          "https://::1/",
          "https://[fe80::1%25eth0]/",
          "//h/x",
          "mailto:a@b",
          "https://b%C3%BCcher.example/",
          "https://h:/?"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto u = lv::url::Parse(in);
  if (!u) return 0;
  const std::string written = u->String();
  if (written.empty()) return 0;  // "#" alone: nothing to write back, and no target
  auto again = lv::url::Parse(written);
  if (!again || again->String() != written || again->Hostname() != u->Hostname() ||
      again->Port() != u->Port() || again->scheme != u->scheme || again->raw_path != u->raw_path ||
      again->user.has_value() != u->user.has_value()) {
    std::abort();
  }
  if (u->user && (again->user->username != u->user->username || again->user->password != u->user->password)) {
    std::abort();
  }
  if (u->scheme.empty() || !u->opaque.empty() || u->host.empty()) return 0;
  // The shown target keeps the host the reader found, behind masked user information.
  lv::url::URL bare = *u;
  bare.user.reset();
  bare.raw_path.clear();
  bare.raw_query.clear();
  bare.force_query = false;
  bare.raw_fragment.clear();
  std::string host = bare.String().substr(u->scheme.size() + 3);
  std::string want = u->scheme + "://" + (u->user ? "[redacted]@" : "") + host;
  lv::redact::Redaction r;
  auto shown = r.Target(written).text;
  if (shown.compare(0, want.size(), want) != 0) std::abort();
  return 0;
}
