#include "cmd/linkvetter/diagnose.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "adapter/dial/zone.h"
#include "adapter/file/errors.h"
#include "adapter/render/json.h"
#include "cmd/linkvetter/captured_test.h"
#include "cmd/linkvetter/frame.h"
#include "cmd/linkvetter/parse.h"

namespace lv::cmd {
namespace {

// An environment with no network ports at all: every layer past L0 must say so itself.
struct Offline : Captured {
  std::map<std::string, std::string> written;
  Offline() {
    env.now = [] { return report::Instant{} + std::chrono::hours(500000); };
    env.platform = report::Platform{"linux", "amd64", report::Tristate()};
    env.privilege = report::kPrivilegeUser;
    env.lookup_env = [](std::string_view name) -> std::optional<std::string> {
      if (name == "HTTPS_PROXY") return "http://alice:s3cret@proxy.example:3128";
      return std::nullopt;
    };
    env.write_file = [this](const std::string& path, std::string_view bytes) -> Result<void> {
      written[path] = std::string(bytes);
      return {};
    };
  }
  int Run(std::vector<std::string> args) { return Guarded(Context(), args, env); }
};

TEST(Diagnose, OfflineRunReportsEveryLayerHonestly) {
  Offline o;
  EXPECT_EQ(o.Run({"--json", "https://example.org/"}), 5);
  EXPECT_EQ(o.err, "");
  ASSERT_TRUE(render::ValidateDocument(o.out)) << o.out;
  EXPECT_NE(o.out.find("\"detail\": \"read 25 environment variables that decide trust and proxying\""),
            std::string::npos);
  EXPECT_EQ(o.out.find("s3cret"), std::string::npos);  // the proxy password never reaches the report
  EXPECT_NE(o.out.find("\"exit_code\": 5"), std::string::npos);
  for (const char* note : {"\"field\": \"run.platform.container\"", "\"field\": \"layers\"",
                           "\"field\": \"schema_version\"", "\"field\": \"trust_matrix\""}) {
    EXPECT_NE(o.out.find(note), std::string::npos) << note;
  }
}

TEST(Diagnose, TerminalPageToAFileIsPlainAndAnnounced) {
  Offline o;
  o.env.capability = [](bool) {
    return terminal::Capability{terminal::ColorMode::kANSI, terminal::GlyphMode::kUnicode};
  };
  EXPECT_EQ(o.Run({"--out", "r.txt", "https://example.org/"}), 5);
  ASSERT_TRUE(o.written.contains("r.txt"));
  const std::string& page = o.written["r.txt"];
  EXPECT_EQ(page.find('\x1b'), std::string::npos);  // no colour in a file
  EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << "a file gets ASCII marks";
  EXPECT_EQ(o.err, "linkvetter: report written to r.txt, " + std::to_string(page.size()) + " bytes\n");
  EXPECT_EQ(o.out, "");
}

TEST(Diagnose, UserInfoIsMaskedAndTheTargetNotedAsReduced) {
  Offline o;
  EXPECT_EQ(o.Run({"--json", "https://bob:pw@example.org/a?x=1"}), 5);
  EXPECT_EQ(o.out.find("bob:pw"), std::string::npos);
  EXPECT_NE(o.out.find("\"field\": \"run.target\""), std::string::npos);
}

TEST(Diagnose, FailuresEndWithTheirCodes) {
  Offline o;
  EXPECT_EQ(o.Run({"ftp://x/"}), 2);
  EXPECT_TRUE(o.err.starts_with("linkvetter: \"ftp://x/\" uses the ftp scheme"));

  Offline unwritable;
  unwritable.env.write_file = [](const std::string&, std::string_view) -> Result<void> {
    return Fail("r.json could not be written: the disk is full");
  };
  EXPECT_EQ(unwritable.Run({"--json", "--out", "r.json", "https://example.org/"}), 6);
  EXPECT_EQ(unwritable.err, "linkvetter: r.json could not be written: the disk is full\n");

  Offline no_writer;  // a port this build lacks is its own failure, not an unwritable destination
  no_writer.env.write_file = nullptr;
  EXPECT_EQ(no_writer.Run({"--out", "r.txt", "https://example.org/"}), 1);
  EXPECT_EQ(no_writer.err, "linkvetter: this build has no way to write a report file\n");

  Offline no_clock;
  no_clock.env.now = nullptr;
  EXPECT_EQ(no_clock.Run({"https://example.org/"}), 1);
  EXPECT_EQ(no_clock.err, "linkvetter: no clock was supplied to the run\n");
}

TEST(Diagnose, InterruptedBeforeTheRunFinished) {
  Offline o;
  ScopedContext ctx{Context()};
  ctx.Cancel();
  EXPECT_EQ(Guarded(ctx, {"https://example.org/"}, o.env), 130);
  EXPECT_EQ(o.err, "linkvetter: interrupted before the run finished\n");
  EXPECT_EQ(o.out, "");
}

// The logging switches change nothing today; the report says so for the one given, and for neither
// says nothing.
TEST(Diagnose, LoggingSwitchesSayTheyHaveNoEffect) {
  const std::string quiet =
      "--quiet was accepted and changes nothing: this build keeps no log on standard error, so there is nothing to keep down to failures";
  const std::string verbose =
      "--verbose was accepted and changes nothing: this build keeps no log on standard error, so there is nothing more it could say there";
  struct Case {
    std::optional<std::string> given;
    std::vector<std::string> said;
  } cases[] = {{std::nullopt, {}}, {"--quiet", {quiet}}, {"--verbose", {verbose}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.value_or("neither"));
    Offline o;
    std::vector<std::string> args{"--json", "https://example.org/"};
    if (c.given) args.insert(args.begin(), *c.given);
    EXPECT_EQ(o.Run(args), 5);
    EXPECT_EQ(o.err, "");
    auto r = render::Decode(o.out);
    ASSERT_TRUE(r) << r.error().Text();
    std::vector<std::string> said;
    for (const auto& n : r->notes) {
      if (n.kind == report::kNoteNoEffect) said.push_back(n.detail);
    }
    EXPECT_EQ(said, c.said);
  }
}

// What the network ports were given: the name asked about and the allowed sets they dial under.
struct Ports : Offline {
  std::string asked;
  std::shared_ptr<const allowed::Targets> seen_by_system, seen_by_connect;
  Ports() {
    env.query_id = [] { return std::uint16_t{7}; };
    env.exchange = [](std::shared_ptr<const allowed::Targets>) -> resolve::Exchange {
      return [](const Context&, const std::string&, std::span<const std::uint8_t>) -> Result<dnsmsg::Bytes> {
        return Fail("no resolver answers in this test");
      };
    };
    env.system = [this](std::shared_ptr<const allowed::Targets> t) -> resolve::SystemLookup {
      seen_by_system = t;
      return [this](const Context&, const std::string& name) {
        asked = name;
        return resolve::SystemAnswer{{"192.0.2.7"}, true, {}};
      };
    };
    env.connect = [this](std::shared_ptr<const allowed::Targets> t) -> tcp::Connect {
      seen_by_connect = t;
      return [](const Context&, const std::string&, int) -> Result<std::unique_ptr<tcp::Conn>> {
        return Fail("nothing listens in this test");
      };
    };
  }
};

TEST(Diagnose, UnicodeHostIsContactedInASCIIAndShownAsTyped) {
  Ports p;
  p.Run({"--json",
         "https://B\xc3\xbc"
         "cher.example:8443/"});
  EXPECT_EQ(p.asked, "xn--bcher-kva.example") << p.out;
  ASSERT_TRUE(p.seen_by_system && p.seen_by_connect);
  EXPECT_EQ(p.seen_by_connect->Permits("xn--bcher-kva.example:8443"), allowed::kTarget);
  EXPECT_NE(p.out.find("b\xc3\xbc"
                       "cher.example:8443"),
            std::string::npos)
      << p.out;
  // The resolved address is authorised for the connect port at the target's port, never for the
  // frozen copy the system lookup was given before the run.
  EXPECT_EQ(p.seen_by_connect->Permits("192.0.2.7:8443"), allowed::kResolvedAddress);
  EXPECT_FALSE(p.seen_by_system->Permits("192.0.2.7:8443"));
  EXPECT_TRUE(p.seen_by_system->IsFrozen());
}

// A zoned address is dialled with its zone, shown with it in the target and the connection rows, and
// kept out of the name the handshake checks; a zone no interface answers to stops the run first.
TEST(Diagnose, ZonedAddressIsDialledThroughItsZone) {
  struct Open : tcp::Conn {
    void Close() override {}
  };
  Ports p;
  std::vector<std::string> dialled, shaken_for;
  p.env.zone_index = [](const std::string& zone) -> Result<unsigned> {
    if (zone == "eth0") return 5u;
    return Fail(Error::Of(dial::kErrNoSuchZone, "no such interface in this test"));
  };
  p.env.connect = [&](std::shared_ptr<const allowed::Targets> t) -> tcp::Connect {
    p.seen_by_connect = t;
    return [&](const Context&, const std::string& address, int) -> Result<std::unique_ptr<tcp::Conn>> {
      dialled.push_back(address);
      return std::make_unique<Open>();
    };
  };
  p.env.shake = [&](std::shared_ptr<const allowed::Targets>) -> handshake::Shake {
    return [&](const Context&, const std::string&, int,
               const std::string& name) -> Result<handshake::Presented> {
      shaken_for.push_back(name);
      return Fail("no server answers in this test");
    };
  };
  p.Run({"--json", "https://[FE80::1%eth0]:8443/"});
  EXPECT_EQ(p.asked, "");  // an address is not looked up
  EXPECT_EQ(dialled, std::vector<std::string>{"fe80::1%eth0"});
  EXPECT_EQ(shaken_for, std::vector<std::string>{"fe80::1"});
  ASSERT_TRUE(p.seen_by_connect);
  EXPECT_EQ(p.seen_by_connect->Permits("[fe80::1%eth0]:8443"), allowed::kTarget);
  auto r = render::Decode(p.out);
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->run.target, "https://[fe80::1%25eth0]:8443/");
  const auto& reach = r->layers.at(3);
  ASSERT_TRUE(reach.findings && reach.findings->size() == 1) << p.out;
  EXPECT_EQ(reach.findings->front().tcp_connect->address, "fe80::1%eth0");

  Ports unknown;
  unknown.env.zone_index = p.env.zone_index;
  EXPECT_EQ(unknown.Run({"https://[fe80::1%25eth9]/"}), 2);
  EXPECT_EQ(
      unknown.err,
      "linkvetter: \"https://[fe80::1%25eth9]/\" names the zone \"eth9\" after its IPv6 address, and no network interface of this machine has that name or number. Write the zone as the name or the index of the interface the address is reached through, for example https://[fe80::1%25eth0]/\n");
  EXPECT_EQ(unknown.out, "");
}

// A server every layer reaches, so the walk gets as far as the trust matrix, whose one probe is
// interrupted while it runs.
struct InterruptedInTheTrustMatrix : Ports {
  struct Open : tcp::Conn {
    void Close() override {}
  };
  ScopedContext ctx{Context()};
  bool asked_trust = false;
  InterruptedInTheTrustMatrix() {
    env.connect = [](std::shared_ptr<const allowed::Targets>) -> tcp::Connect {
      return [](const Context&, const std::string&, int) -> Result<std::unique_ptr<tcp::Conn>> {
        return std::make_unique<Open>();
      };
    };
    env.shake = [](std::shared_ptr<const allowed::Targets>) -> handshake::Shake {
      return [](const Context&, const std::string&, int,
                const std::string& name) -> Result<handshake::Presented> {
        handshake::Certificate leaf;
        leaf.subject = "CN=" + name;
        leaf.issuer = "CN=Example Issuing CA";
        leaf.fingerprint_sh_a256 = std::string(64, 'a');
        leaf.dns_names = {name};
        leaf.raw = {0x30, 0x03, 0x02, 0x01, 0x01};
        handshake::Presented p;
        p.completed = true;
        p.version = "TLS 1.3";
        p.cipher_suite = 0x1301;
        p.cipher_suite_name = "TLS_AES_128_GCM_SHA256";
        p.server_name = name;
        p.chain = {leaf};
        p.name = handshake::kNameCovered;
        return p;
      };
    };
    env.trust_probes = [this](bool) {
      trust::Probe interrupted =
          [this](const Context& probe_ctx,
                 const std::vector<trust::Bytes>&) -> Result<std::vector<report::TrustStore>> {
        asked_trust = true;
        ctx.Cancel();
        // The probe's own context ends with the run's, as a probe child's does.
        return Fail(probe_ctx.Err().value_or(Error("the probe's context outlived the run's")));
      };
      return std::map<std::string, trust::Probe>{{"system-store", interrupted}};
    };
  }
};

TEST(Diagnose, InterruptDuringTheTrustMatrixEndsTheRunWithoutAReport) {
  InterruptedInTheTrustMatrix i;
  EXPECT_EQ(Guarded(i.ctx, {"--json", "https://example.org/"}, i.env), 130);
  EXPECT_TRUE(i.asked_trust) << i.out;
  EXPECT_EQ(i.err, "linkvetter: interrupted before the run finished\n");
  EXPECT_EQ(i.out, "");
}

TEST(AllowedTargets, TargetResolversPacAndFallbacks) {
  auto wire = url::Parse("https://example.org:8443/").value();
  resolve::Nameservers ns;
  ns.known = {"192.0.2.53", "0:0:0:0:0:0:0:0001", "not-an-address"};
  auto t = AllowedTargets(wire, "http://wpad.example/p.pac", ns);
  EXPECT_EQ(t.Permits("example.org:8443"), allowed::kTarget);
  EXPECT_EQ(t.Permits("192.0.2.53:53"), allowed::kResolver);
  EXPECT_EQ(t.Permits("[::1]:53"), allowed::kResolver);
  EXPECT_EQ(t.Permits("[0:0:0:0:0:0:0:0001]:53"), allowed::kResolver);
  EXPECT_EQ(t.Permits("wpad.example:80"), allowed::kPacFile);
  EXPECT_FALSE(t.Permits("127.0.0.1:53"));  // fallbacks only when nothing is known

  auto bare = AllowedTargets(url::Parse("http://example.org/").value(), "", {});
  EXPECT_EQ(bare.Permits("example.org"), allowed::kTarget);
  EXPECT_EQ(bare.Permits("127.0.0.1:53"), allowed::kResolver);
  EXPECT_EQ(bare.Permits("[::1]:53"), allowed::kResolver);
}

TEST(PendingNotes, TrimPrivilegeAndReduced) {
  resolve::Nameservers ns;
  ns.from = "/etc/resolv.conf";
  ns.beyond_limit = 1;
  ns.repeated = 2;
  auto notes = PendingNotes(true, {}, report::kPrivilegeUnknown, {}, ns);
  ASSERT_EQ(notes.size(), 7u);
  EXPECT_EQ(notes[4].layer, layer::kL1);
  EXPECT_TRUE(notes[4].detail.starts_with(
      "/etc/resolv.conf names more resolvers than this run asked: 1 were past the limit and 2 repeated an address already on the list. This platform's own resolver reads three and no more - measured in "));
  EXPECT_EQ(notes[5].field, "run.privilege_level");
  EXPECT_EQ(notes[6].field, "run.target");
  EXPECT_EQ(PendingNotes(false, {}, report::kPrivilegeUser, {}, {}).size(), 4u);
}

// The container field is the port's answer, and its note carries the evidence: as a narrowed value
// when it settled the question, as what was looked at when it did not.
TEST(Diagnose, ContainerFieldAndItsEvidence) {
  struct Case {
    std::optional<container::Answer> answer;  // nullopt: the build has no port
    std::optional<bool> field;
    report::NoteKind kind;
    std::string detail;
  } cases[] = {
      {container::Answer{report::kTristateYes, "/.dockerenv exists"}, true, report::kNoteReduced,
       "/.dockerenv exists"},
      {container::Answer{report::kTristateNo, "shares PID 1's namespaces"}, false, report::kNoteReduced,
       "shares PID 1's namespaces"},
      {container::Answer{report::kTristateUndetermined, "looked at everything"}, std::nullopt,
       report::kNoteUndetermined, "looked at everything"},
      {std::nullopt, std::nullopt, report::kNoteUndetermined,
       "this build has no way to look for the signs of a container, so this is left empty rather than answered no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    Offline o;
    if (c.answer) o.env.container = [&c] { return *c.answer; };
    EXPECT_EQ(o.Run({"--json", "https://example.org/"}), 5);
    auto r = render::Decode(o.out);
    ASSERT_TRUE(r) << r.error().Text();
    const auto container = r->run.platform.container;
    EXPECT_EQ(container.Determined() ? std::optional<bool>(container == report::kTristateYes) : std::nullopt,
              c.field);
    auto note = std::ranges::find(r->notes, std::string("run.platform.container"), &report::Note::field);
    ASSERT_NE(note, r->notes.end());
    EXPECT_EQ(note->kind, c.kind);
    EXPECT_EQ(note->detail, c.detail);
  }
}

TEST(WiringFor, NameSourcesThatDoNotExistAreNoError) {
  const auto wire = url::Parse("https://example.org/").value();
  const Options o = Parse({"https://example.org/"}).value();
  resolve::NameSources declared;
  declared.order = {"files", "dns"};
  struct Case {
    std::function<Result<resolve::NameSources>()> port;
    std::vector<std::string> order;
    bool error;
  } cases[] = {
      {nullptr, {}, false},
      {[] { return Fail(Error::Of(file::kErrNotExist, "open /etc/nsswitch.conf: no such file")); },
       {},
       false},
      {[] { return Fail("open /etc/nsswitch.conf: permission denied"); }, {}, true},
      {[&] { return declared; }, {"files", "dns"}, false},
  };
  for (const auto& c : cases) {
    Captured env;
    env.env.sources = c.port;
    auto w = WiringFor(o, wire, env.env, std::make_shared<allowed::Targets>(), {});
    EXPECT_EQ(w.resolution.sources.order, c.order);
    EXPECT_EQ(w.resolution.sources_error.has_value(), c.error);
  }
}

// A proxy admitted by name is admitted at the addresses its challenge resolved it to; a name the run
// admitted for another reason vouches for none of its addresses.
TEST(WiringFor, AProxyNamesAddressesAreAdmittedOnceResolved) {
  const auto wire = url::Parse("https://example.org/").value();
  const Options o = Parse({"https://example.org/"}).value();
  Captured env;
  dial::Vouch vouch;
  env.env.challenge_proxy = [&](std::shared_ptr<const allowed::Targets>, std::chrono::nanoseconds,
                                dial::Vouch v) -> proxy::ChallengePort {
    vouch = std::move(v);
    return nullptr;
  };
  auto targets = std::make_shared<allowed::Targets>(AllowedTargets(wire, "", {}));
  auto w = WiringFor(o, wire, env.env, targets, {});
  ASSERT_TRUE(vouch && w.authorise_proxies);
  w.authorise_proxies({"proxy.test:3128"});
  vouch("proxy.test:3128", {"192.0.2.9:3128", "[2001:db8::9]:3128"});
  vouch("example.org:443", {"192.0.2.10:443"});
  vouch("stranger.test:3128", {"192.0.2.11:3128"});
  EXPECT_EQ(targets->Permits("192.0.2.9:3128"), allowed::kProxy);
  EXPECT_EQ(targets->Permits("[2001:db8::9]:3128"), allowed::kProxy);
  EXPECT_FALSE(targets->Permits("192.0.2.10:443"));
  EXPECT_FALSE(targets->Permits("192.0.2.11:3128"));
}

TEST(Budget, ZeroMeansADay) {
  EXPECT_EQ(BudgetOf(0), std::chrono::hours(24));
  EXPECT_EQ(BudgetOf(0.001), std::chrono::milliseconds(1));
  EXPECT_EQ(BudgetOf(1.5), std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace lv::cmd

namespace lv::cmd {
namespace {

TEST(TrustCoverageNote, NamesTheRuntimesAskedInTableOrder) {
  trust::Probe none = [](const Context&, const std::vector<trust::Bytes>&) {
    return lv::Result<std::vector<report::TrustStore>>(std::vector<report::TrustStore>{});
  };
  EXPECT_EQ(TrustCoverageNote({}).detail,
            "this build has no runtime probes, so the trust matrix is empty rather than complete");
  auto note = TrustCoverageNote({{"python", none}, {"system-store", none}});
  EXPECT_EQ(note.field, "trust_matrix");
  EXPECT_TRUE(note.detail.starts_with(
      "the trust matrix asks only the runtimes this build has probes for (system-store, python, pip) - "))
      << note.detail;
}

}  // namespace
}  // namespace lv::cmd
