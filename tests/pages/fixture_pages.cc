// Writes the Markdown and HTML pages of the fixture reports into a folder, each beside a list of what
// its checker must find in it, so that real parsers and a real browser can be held to them.
//
//   fixture_pages <folder>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "adapter/render/json_fixture_test.h"
#include "adapter/render/pages.h"
#include "adapter/terminal/fixture_test.h"
#include "core/display/escape.h"
#include "core/display/value.h"
#include "core/jsonwrite/writer.h"

namespace {

using namespace lv;
using report::Report;

// Texts that would be markup, script, a link, a line break or a disguise if any page took them as
// they are.
const std::vector<std::string> kHostile = {
    "<script>alert(1)</script>",
    "</style><img src=x onerror=alert(2)>",
    "<img src=x onerror=alert(3)> | cell | break",
    "javascript:alert(4)",
    "[click](javascript:alert(5)) <a href=\"javascript:alert(6)\">x</a>",
    "``two`` and `one` ```three```",
    "*star* _under_ **strong** ~~gone~~",
    "line\nbreak\r\nthere\rend",
    "\xE2\x80\xAE"
    "evil right-to-left",
    "\xEF\xBF\xBD replacement of a lone surrogate",
    "\"quoted\" 'single' &amp; &lt;b&gt; \\ backslash",
    "# heading",
    "1. ordered",
    "- dash",
    "<!-- comment --> <![CDATA[x]]> <?php x ?>",
    "\x1b[31mred\x07",
};

std::string hostile(std::size_t& next) {
  return kHostile[next++ % kHostile.size()];
}

// The page fixture with a hostile text in every text a report carries.
Report hostileReport() {
  Report r = terminal::fixture::Full();
  std::size_t n = 0;
  r.Run.Target = "https://example.org/" + hostile(n);
  r.Verdict.Sentence = hostile(n);
  for (auto& l : r.Layers) {
    l.Detail = hostile(n);
    for (auto& f : *l.Findings) {
      f.Summary = hostile(n);
      if (f.EnvironmentVariable && f.EnvironmentVariable->Set) f.EnvironmentVariable->Value = hostile(n);
      if (f.TCPConnect) f.TCPConnect->Address = hostile(n);
      if (f.NameResolution) f.NameResolution->Addresses = {hostile(n), hostile(n)};
      if (f.TLSHandshake && f.TLSHandshake->Chain) {
        f.TLSHandshake->Version = hostile(n);
        for (auto& c : *f.TLSHandshake->Chain) {
          c.Subject = c.Subject.empty() ? "" : hostile(n);
          c.Issuer = hostile(n);
          c.FingerprintSHA256 = hostile(n);
          if (!c.DNSNames.empty()) c.DNSNames = {hostile(n), hostile(n)};
        }
      }
      if (f.TrustStore && f.TrustStore->Fix) {
        auto& fix = *f.TrustStore->Fix;
        fix.Command = "cp " + hostile(n) + " " + hostile(n);
        fix.Elevation = hostile(n);
        fix.Caveat = hostile(n);
        fix.Placeholders = std::vector<std::string>{hostile(n)};
      }
      if (f.SigningAuthority) {
        auto& a = *f.SigningAuthority;
        a.Issuer = hostile(n);
        a.Caveat = hostile(n);
        a.TrustingStores = std::vector<std::string>{hostile(n)};
        a.Inspection->Product = hostile(n);
      }
      if (f.ProxyStack) {
        f.ProxyStack->Caveats = {hostile(n)};
        f.ProxyStack->Selected->Address = hostile(n);
      }
      if (f.PACScript) {
        f.PACScript->Caveats = {hostile(n)};
        f.PACScript->Asked = std::vector<std::string>{hostile(n), hostile(n)};
      }
      if (f.ProxyChallenge) f.ProxyChallenge->Caveats = {hostile(n), hostile(n)};
    }
  }
  for (auto& note : r.Notes) {
    note.Detail = hostile(n);
    note.Field = hostile(n);
  }
  return r;
}

// What the checker looks for: the layers that have a section, each written finding's visible
// summary and value, and the visible layer details in table order.
std::string expectations(const Report& r) {
  std::string out;
  jsonwrite::Writer w(out, jsonwrite::Style{});
  w.BeginObject();
  w.Key("title");
  w.String(display::Visible(fmt::format("{} {} - {}", r.Tool.Name, r.Tool.Version, r.Run.Target)));
  w.Key("layers");
  w.BeginArray();
  for (const auto& l : r.Layers) {
    w.BeginObject();
    w.Key("id");
    w.String(l.ID.String());
    w.Key("name");
    w.String(l.ID.Name());
    w.Key("detail");
    w.String(display::Visible(l.Detail));
    w.Key("section");
    w.Bool(l.Findings && !l.Findings->empty());
    w.Key("unset");
    w.Bool(l.Findings && std::any_of(l.Findings->begin(), l.Findings->end(), display::IsUnsetVariable));
    w.Key("findings");
    w.BeginArray();
    for (const auto& f : l.Findings ? *l.Findings : std::vector<report::Finding>{}) {
      if (display::IsUnsetVariable(f)) continue;
      w.BeginObject();
      w.Key("summary");
      w.String(display::Visible(f.Summary));
      w.Key("value");
      w.String(display::Visible(display::FindingValue(f)));
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("notes");
  w.Int(static_cast<std::int64_t>(r.Notes.size()));
  w.EndObject();
  return out;
}

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fixture_pages <folder>\n";
    return 2;
  }
  std::string dir = argv[1];
  const std::pair<const char*, Report> reports[] = {
      {"page", terminal::fixture::Full()},
      {"encoder", render::fixture::full()},
      {"hostile", hostileReport()},
  };
  for (const auto& [name, r] : reports) {
    std::string base = dir + "/" + name;
    if (!write(base + ".md", render::Markdown().Page(r)) || !write(base + ".html", render::HTML().Page(r)) ||
        !write(base + ".expect.json", expectations(r))) {
      std::cerr << "fixture_pages: could not write into " << dir << "\n";
      return 1;
    }
  }
  return 0;
}
