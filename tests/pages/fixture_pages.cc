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

std::string Hostile(std::size_t& next) {
  return kHostile[next++ % kHostile.size()];
}

// The page fixture with a hostile text in every text a report carries.
Report HostileReport() {
  Report r = terminal::fixture::Full();
  std::size_t n = 0;
  r.run.target = "https://example.org/" + Hostile(n);
  r.verdict.sentence = Hostile(n);
  for (auto& l : r.layers) {
    l.detail = Hostile(n);
    for (auto& f : *l.findings) {
      f.summary = Hostile(n);
      if (f.environment_variable && f.environment_variable->set) f.environment_variable->value = Hostile(n);
      if (f.tcp_connect) f.tcp_connect->address = Hostile(n);
      if (f.name_resolution) f.name_resolution->addresses = {Hostile(n), Hostile(n)};
      if (f.tls_handshake && f.tls_handshake->chain) {
        f.tls_handshake->version = Hostile(n);
        for (auto& c : *f.tls_handshake->chain) {
          c.subject = c.subject.empty() ? "" : Hostile(n);
          c.issuer = Hostile(n);
          c.fingerprint_sh_a256 = Hostile(n);
          if (!c.dns_names.empty()) c.dns_names = {Hostile(n), Hostile(n)};
        }
      }
      if (f.trust_store && f.trust_store->fix) {
        auto& fix = *f.trust_store->fix;
        fix.command = "cp " + Hostile(n) + " " + Hostile(n);
        fix.elevation = Hostile(n);
        fix.caveat = Hostile(n);
        fix.placeholders = std::vector<std::string>{Hostile(n)};
      }
      if (f.signing_authority) {
        auto& a = *f.signing_authority;
        a.issuer = Hostile(n);
        a.caveat = Hostile(n);
        a.trusting_stores = std::vector<std::string>{Hostile(n)};
        a.inspection->product = Hostile(n);
      }
      if (f.proxy_stack) {
        f.proxy_stack->caveats = {Hostile(n)};
        f.proxy_stack->selected->address = Hostile(n);
      }
      if (f.pac_script) {
        f.pac_script->caveats = {Hostile(n)};
        f.pac_script->asked = std::vector<std::string>{Hostile(n), Hostile(n)};
      }
      if (f.proxy_challenge) f.proxy_challenge->caveats = {Hostile(n), Hostile(n)};
    }
  }
  for (auto& note : r.notes) {
    note.detail = Hostile(n);
    note.field = Hostile(n);
  }
  return r;
}

// What the checker looks for: the layers that have a section, each written finding's visible
// summary and value, and the visible layer details in table order.
std::string Expectations(const Report& r) {
  std::string out;
  jsonwrite::Writer w(out, jsonwrite::Style{});
  w.BeginObject();
  w.Key("title");
  w.String(display::Visible(fmt::format("{} {} - {}", r.tool.name, r.tool.version, r.run.target)));
  w.Key("layers");
  w.BeginArray();
  for (const auto& l : r.layers) {
    w.BeginObject();
    w.Key("id");
    w.String(l.id.String());
    w.Key("name");
    w.String(l.id.Name());
    w.Key("detail");
    w.String(display::Visible(l.detail));
    w.Key("section");
    w.Bool(l.findings && !l.findings->empty());
    w.Key("unset");
    w.Bool(l.findings && std::any_of(l.findings->begin(), l.findings->end(), display::IsUnsetVariable));
    w.Key("findings");
    w.BeginArray();
    for (const auto& f : l.findings ? *l.findings : std::vector<report::Finding>{}) {
      if (display::IsUnsetVariable(f)) continue;
      w.BeginObject();
      w.Key("summary");
      w.String(display::Visible(f.summary));
      w.Key("value");
      w.String(display::Visible(display::FindingValue(f).value_or("")));
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("notes");
  w.Int(static_cast<std::int64_t>(r.notes.size()));
  w.EndObject();
  return out;
}

bool Write(const std::string& path, const std::string& bytes) {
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
      {"encoder", render::fixture::Full()},
      {"hostile", HostileReport()},
  };
  for (const auto& [name, r] : reports) {
    std::string base = dir + "/" + name;
    if (!Write(base + ".md", render::Markdown().Page(r)) || !Write(base + ".html", render::HTML().Page(r)) ||
        !Write(base + ".expect.json", Expectations(r))) {
      std::cerr << "fixture_pages: could not write into " << dir << "\n";
      return 1;
    }
  }
  return 0;
}
