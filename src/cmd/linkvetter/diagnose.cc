/*
 * Runs one diagnosis from target text to exit code. Diagnose reads the target, derives the
 * redaction and the set of places the run may connect to, and wires each layer to the ports
 * Environment offers. It then executes and validates the report, renders it and delivers the
 * bytes. The set of allowed places is shared through one shared_ptr: the wiring's callbacks admit
 * resolved addresses, PAC scripts and proxies into it as the run learns them, while the system
 * lookup gets a frozen copy. Each failure becomes a Fault handed to Complain, and a finished run
 * exits with its verdict's code.
 */
#include "cmd/linkvetter/diagnose.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "adapter/dns/targets.h"
#include "adapter/file/errors.h"
#include "adapter/javaprobe/options.h"
#include "adapter/pac/target.h"
#include "adapter/render/json.h"
#include "adapter/render/pages.h"
#include "adapter/tcp/target.h"
#include "adapter/terminal/terminal.h"
#include "app/run/execute.h"
#include "cmd/linkvetter/frame.h"
#include "cmd/linkvetter/proxy_input.h"
#include "cmd/linkvetter/routes.h"
#include "cmd/linkvetter/target.h"
#include "core/netaddr/netaddr.h"
#include "core/validate/validate.h"

namespace lv::cmd {

namespace {

// Admits a place this run derived. The set is live and its reasons are fixed, so the one place it can
// refuse is an empty one, which no port ever dials: that one is left out. Any other refusal is a fault in
// this program, reported as an internal failure.
void Admit(allowed::Targets& t, std::string_view place, const allowed::Reason& reason) {
  if (place.empty()) return;
  // Throwing rather than returning lets the callbacks below keep a void signature while a refusal
  // still stops whoever called Admit.
  if (auto admitted = t.Allow(place, reason); !admitted) throw std::logic_error(admitted.error().Text());
}

}  // namespace

// Without a port the enumeration is empty and its second member carries the reason, so the run
// goes on with no resolvers to ask and can report why.
Enumeration EnumerateResolvers(const Environment& env) {
  if (!env.nameservers) {
    return {resolve::Nameservers{},
            Error("this build has no way to enumerate the resolvers this machine uses")};
  }
  return env.nameservers();
}

// The target's host and every known resolver are the names registered as sensitive; the mode hides
// names only when redact is set, and is credentials-only otherwise.
redact::Redaction RedactionFor(const Options& o, const url::URL& wire, const resolve::Nameservers& ns) {
  std::vector<redact::Sensitive> names{{"host", wire.Hostname(), nullptr}};
  for (const auto& r : ns.known) names.push_back({"resolver", r, nullptr});
  return redact::New(o.redact ? redact::Mode::kNames : redact::Mode::kCredentialsOnly, std::move(names));
}

allowed::Targets AllowedTargets(const url::URL& wire, const std::string& pac_url,
                                const resolve::Nameservers& ns) {
  allowed::Targets t;
  std::string port = wire.Port();
  std::string host = wire.Hostname();
  Admit(t, port.empty() ? host : netaddr::JoinHostPort(host, port), allowed::kTarget);
  for (const auto& r : ns.known) {
    // A resolver with no dial target is skipped. When its raw form differs from the dialled form,
    // both are admitted, so either spelling passes.
    auto dialled = dns::Target(r);
    if (!dialled) continue;
    Admit(t, *dialled, allowed::kResolver);
    std::string raw = dns::RawTarget(r);
    if (raw != *dialled) Admit(t, raw, allowed::kResolver);
  }
  if (!pac_url.empty()) {
    if (auto fetch = pac::Target(pac_url)) Admit(t, *fetch, allowed::kPacFile);
  }
  // Platform fallback resolvers are admitted only when enumeration found no resolvers.
  if (ns.known.empty()) {
    for (const auto& f : dns::PlatformFallbackResolvers()) Admit(t, f, allowed::kResolver);
  }
  return t;
}

namespace {

report::Note Note(const report::NoteKind& kind, const layer::ID& layer, std::string field,
                  std::string detail) {
  return report::Note{kind, layer, std::move(field), status::Reason(), std::move(detail)};
}

// Called only when at least one count is nonzero (see PendingNotes). beyond_limit 2 and repeated 1
// give "2 were past the limit and 1 repeated an address already on the list".
std::string TrimReason(const resolve::Nameservers& ns) {
  if (ns.beyond_limit && ns.repeated) {
    return fmt::format("{} were past the limit and {} repeated an address already on the list",
                       ns.beyond_limit, ns.repeated);
  }
  if (ns.beyond_limit) return fmt::format("{} were past the limit", ns.beyond_limit);
  return fmt::format("{} repeated an address already on the list", ns.repeated);
}

}  // namespace

// An empty coverage gets its own wording, since joining no names would print an empty list.
report::Note TrustCoverageNote(const std::map<std::string, trust::Probe>& probes) {
  auto covered = trust::Covered(probes);
  if (covered.empty()) {
    return Note(report::kNoteNotImplemented, layer::ID(), "trust_matrix",
                "this build has no runtime probes, so the trust matrix is empty rather than complete");
  }
  return Note(
      report::kNoteNotImplemented, layer::ID(), "trust_matrix",
      fmt::format(
          "the trust matrix asks only the runtimes this build has probes for ({}) - the other families are not asked yet, so an absent runtime here means nobody looked rather than nothing was found",
          fmt::join(covered, ", ")));
}

report::Note ContainerNote(const container::Answer& contained) {
  // A yes or a no is the narrow form of the evidence, which the note keeps.
  const auto& kind = contained.container.Determined() ? report::kNoteReduced : report::kNoteUndetermined;
  return Note(kind, layer::ID(), "run.platform.container", contained.detail);
}

std::vector<report::Note> PendingNotes(bool target_reduced, const container::Answer& contained,
                                       const report::PrivilegeLevel& privilege,
                                       const std::map<std::string, trust::Probe>& probes,
                                       const resolve::Nameservers& ns) {
  // The four fixed notes come first, in this order, followed by the trimmed-resolver, privilege
  // and reduced-target notes when each applies.
  std::vector<report::Note> notes{
      ContainerNote(contained),
      Note(
          report::kNoteNotImplemented, layer::ID(), "layers",
          fmt::format(
              "diagnosis from inside a container is not built yet, so this report covers the machine it ran on and nothing else - to look inside a container, run {} there",
              kProgram)),
      Note(
          report::kNoteUndetermined, layer::ID(), "schema_version",
          fmt::format(
              "this schema is still moving and will keep moving until {} reaches 1.0.0 - pin this version only if you are prepared to update, and read CHANGELOG.md before you do",
              kProgram)),
      TrustCoverageNote(probes),
  };
  if (ns.beyond_limit != 0 || ns.repeated != 0) {
    notes.push_back(report::Note{
        report::kNoteSkipped, layer::kL1, "findings[].name_resolution.resolver", status::Reason(),
        fmt::format(
            "{} names more resolvers than this run asked: {}. This platform's own resolver reads three and no more - measured in glibc's resolver, whose MAXNS is 3, and in Go's resolv.conf reader, which keeps the first three nameserver lines - so asking a fourth would compare this report against a lens that could never have asked it",
            ns.from, TrimReason(ns))});
  }
  if (privilege == report::kPrivilegeUnknown) {
    notes.push_back(Note(
        report::kNoteUndetermined, layer::ID(), "run.privilege_level",
        "the operating system did not answer when asked what privilege this process runs with, so the level is left unknown rather than guessed"));
  }
  if (target_reduced) {
    notes.push_back(Note(
        report::kNoteReduced, layer::ID(), "run.target",
        "parts of the target were masked out of the report: user info, the values of any query parameters, and the path, which is shown as a marker because deciding which path segments are identifiers would take a threshold nobody has measured"));
  }
  return notes;
}

// Each of these switches that is set adds a note with no field, so the report records that the
// switch did nothing.
std::vector<report::Note> NoEffectNotes(const Options& o) {
  std::vector<report::Note> notes;
  if (o.quiet) {
    notes.push_back(Note(
        report::kNoteNoEffect, layer::ID(), "",
        "--quiet was accepted and changes nothing: this build keeps no log on standard error, so there is nothing to keep down to failures"));
  }
  if (o.verbose) {
    notes.push_back(Note(
        report::kNoteNoEffect, layer::ID(), "",
        "--verbose was accepted and changes nothing: this build keeps no log on standard error, so there is nothing more it could say there"));
  }
  return notes;
}

// Converts seconds to a duration, with 0 meaning 24 hours. Other values are truncated to whole
// nanoseconds, so 2.5 gives 2500000000 ns.
std::chrono::nanoseconds BudgetOf(double seconds) {
  if (seconds == 0) return std::chrono::hours(24);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::trunc(seconds * 1e9)));
}

namespace {

resolve::Input ResolutionInput(const Options& o, const url::URL& wire, const Environment& env,
                               const std::shared_ptr<allowed::Targets>& targets,
                               const Enumeration& resolvers) {
  resolve::Input in;
  in.name = wire.Hostname();
  in.resolvers = resolvers.first.to_ask;
  in.resolvers_from = resolvers.first.from;
  in.resolvers_error = resolvers.second;
  // The exchange port gets the live set, so addresses admitted later in the run are visible to its
  // later queries.
  if (env.exchange) in.exchange = env.exchange(targets);
  in.query_id = env.query_id;
  // Deadlines are measured on the steady clock the contexts use.
  // The system lookup may outlive its layer on another thread: it gets a copy that cannot change.
  if (env.system) in.system = env.system(std::make_shared<const allowed::Targets>(targets->Frozen()));
  // A sources file that does not exist is not an error: sources stay empty and no error is
  // recorded. Any other failure is kept in sources_error.
  if (env.sources) {
    auto sources = env.sources();
    if (sources) {
      in.sources = *sources;
    } else if (!Is(sources.error(), file::kErrNotExist)) {
      in.sources_error = sources.error();
    }
  }
  in.per_query = BudgetOf(o.probe_timeout);
  return in;
}

// A proxy the run admitted by name is admitted, once resolved, at each of its addresses; a name
// admitted for any other reason vouches for nothing.
dial::Vouch ProxyAddresses(const std::shared_ptr<allowed::Targets>& targets) {
  // The lambda holds its own shared_ptr, keeping the set alive as long as the challenge port keeps
  // the callback.
  return [targets](const std::string& host_port, const std::vector<std::string>& places) {
    if (targets->Permits(host_port) != allowed::kProxy) return;
    for (const auto& p : places) Admit(*targets, p, allowed::kProxy);
  };
}

}  // namespace

// When the environment lacks a port, that layer's field is left default and the layer has nothing
// to call. Every per-probe budget comes from the same probe_timeout.
run::Wiring WiringFor(const Options& o, const url::URL& wire, const Environment& env,
                      const std::shared_ptr<allowed::Targets>& targets, const Enumeration& resolvers) {
  run::Wiring w;
  w.environment = env.lookup_env;
  w.resolution = ResolutionInput(o, wire, env, targets, resolvers);
  w.proxy = ProxyInput(o, wire, env);
  if (env.evaluate_script) {
    w.proxy.evaluate = env.evaluate_script(targets, resolvers.first.to_ask, wire.String(), wire.Hostname());
  }
  if (env.challenge_proxy) {
    w.proxy.challenge = env.challenge_proxy(targets, BudgetOf(o.probe_timeout), ProxyAddresses(targets));
  }
  // Reach and handshake dial the same port, taken from the target URL, and plaintext is true only
  // for the http scheme.
  const int port = PortOf(wire);
  w.reach.port = port;
  if (env.connect) w.reach.connect = env.connect(targets);
  w.reach.per_address = BudgetOf(o.probe_timeout);
  w.handshake.port = port;
  w.handshake.server_name = HostWithoutZone(wire);
  w.handshake.plaintext = wire.scheme == "http";
  if (env.shake) w.handshake.shake = env.shake(targets);
  w.handshake.per_address = BudgetOf(o.probe_timeout);
  if (env.trust_probes) {
    w.trust.plaintext = wire.scheme == "http";
    w.trust.probes = env.trust_probes(Addressed(wire));
    w.trust.machine.os = env.platform.os;
    w.trust.machine.home = env.home;
    // The variable set to nothing names no file.
    if (auto named = env.lookup_env ? env.lookup_env("NODE_EXTRA_CA_CERTS") : std::nullopt;
        named && !named->empty())
      w.trust.machine.node_extra_ca_certs = std::move(named);
    // The Java store type is set only when an environment lookup exists and it names a type.
    if (env.lookup_env) {
      auto java = javaprobe::EnvironmentFrom(env.lookup_env, env.platform.os);
      if (java.type) w.trust.machine.java_store_type = java.type->value;
    }
    w.trust.per_probe = BudgetOf(o.probe_timeout);
  }
  // These callbacks run while the layers execute and admit into the shared set, so a later dial to
  // a just-resolved address, script or proxy is permitted. Each resolved address is paired with
  // the target's port, and an address that forms no target is skipped.
  w.authorise = [targets, port](const std::vector<std::string>& addresses) {
    for (const auto& a : addresses) {
      if (auto dialled = tcp::live::Target(a, port)) Admit(*targets, *dialled, allowed::kResolvedAddress);
    }
  };
  w.authorise_scripts = [targets](const std::vector<std::string>& scripts) {
    for (const auto& s : scripts) {
      if (auto fetch = pac::Target(s)) Admit(*targets, *fetch, allowed::kPacFile);
    }
  };
  w.authorise_proxies = [targets](const std::vector<std::string>& endpoints) {
    for (const auto& e : endpoints) Admit(*targets, e, allowed::kProxy);
  };
  return w;
}

std::expected<report::Report, Fault> Walk(const Context& ctx, const Options& o,
                                          const redact::ShownTarget& shown, redact::Redaction redaction,
                                          const Environment& env, const run::Wiring& wiring,
                                          const resolve::Nameservers& ns) {
  run::Options ro;
  ro.tool = report::Tool{kProgram, kVersion};
  ro.target = shown.text;
  // A build with no container port reports undetermined, with a reason, rather than answering no.
  const container::Answer contained =
      env.container
          ? env.container()
          : container::Answer{
                report::kTristateUndetermined,
                "this build has no way to look for the signs of a container, so this is left empty rather than answered no"};
  ro.platform = env.platform;
  ro.platform.container = contained.container;
  ro.privilege = env.privilege;
  ro.redaction = std::move(redaction);
  // The whole run's budget comes from timeout, and each layer's budget from probe_timeout.
  ro.budget = BudgetOf(o.timeout);
  ro.layer_budget = BudgetOf(o.probe_timeout);
  ro.now = env.now;
  ro.layers = run::Wire(wiring);
  // The pending notes come first, with the no-effect notes appended after them.
  ro.notes = PendingNotes(shown.reduced, contained, env.privilege, wiring.trust.probes, ns);
  std::ranges::move(NoEffectNotes(o), std::back_inserter(ro.notes));
  auto report = run::Execute(ctx, std::move(ro));
  if (!report) {
    // A run that fails after cancellation is reported as interrupted, with its own exit code,
    // rather than as the run's error.
    if (ctx.Done())
      return std::unexpected(Fault{exitcode::kInterrupted, "interrupted before the run finished"});
    return std::unexpected(Fault{exitcode::kRuntime, report.error().Text()});
  }
  // A report that fails validation is never returned, so no invalid report reaches rendering.
  if (auto ok = validate::Validate(*report); !ok) {
    return std::unexpected(
        Fault{exitcode::kRuntime,
              "the assembled report failed its own checks and was not printed:\n" + ok.error().Text()});
  }
  return *report;
}

std::expected<std::string, Fault> RenderReport(const Options& o, const Environment& env,
                                               const report::Report& r) {
  // JSON is checked twice: the report itself in Walk, and here the encoded document against its
  // schema.
  if (o.format == "json") {
    auto doc = render::Encode(r);
    if (!doc)
      return std::unexpected(
          Fault{exitcode::kRuntime, "the report could not be encoded: " + doc.error().Text()});
    if (auto ok = render::ValidateDocument(*doc); !ok) {
      return std::unexpected(Fault{
          exitcode::kRuntime, "the encoded report does not match its declared schema and was not printed:\n" +
                                  ok.error().Text()});
    }
    return *doc;
  }
  if (o.format == "md") return render::Markdown().Page(r);
  if (o.format == "html") return render::HTML().Page(r);
  if (o.format != "terminal") {
    return std::unexpected(
        Fault{exitcode::kRuntime,
              fmt::format("the report could not be rendered: this build has no {} renderer", o.format)});
  }
  // Terminal capabilities are probed only when writing to standard output; a report file gets a
  // default-constructed Capability, and no_color is not consulted.
  terminal::Capability cap;
  if (o.out == "-" && env.capability) cap = env.capability(o.no_color);
  return terminal::Terminal::For(cap).Page(r);
}

std::optional<Fault> Deliver(const Options& o, std::string_view bytes, const Environment& env) {
  // An out of "-" means standard output; any other value is a file path handed to write_file.
  if (o.out == "-") {
    if (auto w = env.stdout_sink(bytes); !w) {
      return Fault{exitcode::kIo, "the report could not be written to standard output: " + w.error().Text()};
    }
    return std::nullopt;
  }
  // A missing port is this build's own failure, not the destination's.
  if (!env.write_file) return Fault{exitcode::kRuntime, "this build has no way to write a report file"};
  if (auto w = env.write_file(o.out, bytes); !w) return Fault{exitcode::kIo, w.error().Text()};
  // The confirmation goes to standard error after the program's name, as in "report written to
  // r.json, 1834 bytes".
  ToStderr(env, fmt::format("{}: report written to {}, {} bytes\n", kProgram, o.out, bytes.size()));
  return std::nullopt;
}

// The report shows the typed form of the target after redaction, while the wire form drives every
// probe and the allowed set.
int Diagnose(const Context& ctx, const Options& o, const Environment& env) {
  auto forms = ReadTarget(o.target);
  if (!forms) return Complain(forms.error(), env);
  // The zone check comes before resolver enumeration, so a refused target calls no port.
  if (auto refusal = ZoneRefusal(o.target, forms->wire, env.zone_index)) return Complain(*refusal, env);
  Enumeration resolvers = EnumerateResolvers(env);
  const resolve::Nameservers& ns = resolvers.first;
  redact::Redaction redaction = RedactionFor(o, forms->wire, ns);
  redact::ShownTarget shown = redaction.Target(forms->typed.String());
  auto targets = std::make_shared<allowed::Targets>(AllowedTargets(forms->wire, o.pac_url, ns));
  run::Wiring wiring = WiringFor(o, forms->wire, env, targets, resolvers);
  auto report = Walk(ctx, o, shown, std::move(redaction), env, wiring, ns);
  if (!report) return Complain(report.error(), env);
  auto bytes = RenderReport(o, env, *report);
  if (!bytes) return Complain(bytes.error(), env);
  if (auto fault = Deliver(o, *bytes, env)) return Complain(*fault, env);
  // A finished run exits with its verdict's code even when the verdict reports problems; Fault
  // codes cover only failures to produce or deliver the report.
  return report->verdict.exit_code.Int();
}

}  // namespace lv::cmd
