#include "cmd/linkvetter/diagnose.h"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "adapter/dns/targets.h"
#include "adapter/file/errors.h"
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

Enumeration EnumerateResolvers(const Environment& env) {
  if (!env.nameservers) {
    return {resolve::Nameservers{},
            Error("this build has no way to enumerate the resolvers this machine uses")};
  }
  return env.nameservers();
}

redact::Redaction RedactionFor(const Options& o, const url::URL& wire, const resolve::Nameservers& ns) {
  std::vector<redact::Sensitive> names{{"host", wire.Hostname(), nullptr}};
  for (const auto& r : ns.Known) names.push_back({"resolver", r, nullptr});
  return redact::New(o.redact ? redact::Mode::kNames : redact::Mode::kCredentialsOnly, std::move(names));
}

allowed::Targets AllowedTargets(const url::URL& wire, const std::string& pacURL,
                                const resolve::Nameservers& ns) {
  allowed::Targets t;
  std::string port = wire.Port();
  std::string host = wire.Hostname();
  (void)t.Allow(port.empty() ? host : netaddr::JoinHostPort(host, port), allowed::Target);
  for (const auto& r : ns.Known) {
    auto dialled = dns::Target(r);
    if (!dialled) continue;
    (void)t.Allow(*dialled, allowed::Resolver);
    std::string raw = dns::RawTarget(r);
    if (raw != *dialled) (void)t.Allow(raw, allowed::Resolver);
  }
  if (!pacURL.empty()) {
    if (auto fetch = pac::Target(pacURL)) (void)t.Allow(*fetch, allowed::PACFile);
  }
  if (ns.Known.empty()) {
    for (const auto& f : dns::PlatformFallbackResolvers()) (void)t.Allow(f, allowed::Resolver);
  }
  return t;
}

namespace {

report::Note Note(const report::NoteKind& kind, const layer::ID& layer, std::string field,
                  std::string detail) {
  return report::Note{kind, layer, std::move(field), status::Reason(), std::move(detail)};
}

std::string TrimReason(const resolve::Nameservers& ns) {
  if (ns.BeyondLimit && ns.Repeated) {
    return fmt::format("{} were past the limit and {} repeated an address already on the list",
                       ns.BeyondLimit, ns.Repeated);
  }
  if (ns.BeyondLimit) return fmt::format("{} were past the limit", ns.BeyondLimit);
  return fmt::format("{} repeated an address already on the list", ns.Repeated);
}

}  // namespace

report::Note TrustCoverageNote(const std::map<std::string, trust::Probe>& probes) {
  auto covered = trust::Covered(probes);
  if (covered.empty()) {
    return Note(report::NoteNotImplemented, layer::ID(), "trust_matrix",
                "this build has no runtime probes, so the trust matrix is empty rather than complete");
  }
  return Note(report::NoteNotImplemented, layer::ID(), "trust_matrix",
              fmt::format("the trust matrix asks only the runtimes this build has probes for ({}) - the other families are not asked yet, so an absent runtime here means nobody looked rather than nothing was found",
                          fmt::join(covered, ", ")));
}

std::vector<report::Note> PendingNotes(bool targetReduced, const report::PrivilegeLevel& privilege,
                                       const std::map<std::string, trust::Probe>& probes,
                                       const resolve::Nameservers& ns) {
  std::vector<report::Note> notes{
      Note(report::NoteUndetermined, layer::ID(), "run.platform.container",
           fmt::format("{} does not detect containers yet, so this is left empty rather than answered no",
                       kProgram)),
      Note(report::NoteNotImplemented, layer::ID(), "layers",
           fmt::format(
               "diagnosis from inside a container is not built yet, so this report covers the machine it ran "
               "on and nothing else - to look inside a container, run {} there",
               kProgram)),
      Note(report::NoteUndetermined, layer::ID(), "schema_version",
           fmt::format(
               "this schema is still moving and will keep moving until {} reaches 1.0.0 - pin this version "
               "only if you are prepared to update, and read CHANGELOG.md before you do",
               kProgram)),
      TrustCoverageNote(probes),
  };
  if (ns.BeyondLimit != 0 || ns.Repeated != 0) {
    notes.push_back(report::Note{
        report::NoteSkipped, layer::L1, "findings[].name_resolution.resolver", status::Reason(),
        fmt::format(
            "{} names more resolvers than this run asked: {}. This platform's own resolver reads three and "
            "no more - measured in glibc's resolver, whose MAXNS is 3, and in Go's resolv.conf reader, "
            "which keeps the first three nameserver lines - so asking a fourth would compare this report "
            "against a lens that could never have asked it",
            ns.From, TrimReason(ns))});
  }
  if (privilege == report::PrivilegeUnknown) {
    notes.push_back(
        Note(report::NoteUndetermined, layer::ID(), "run.privilege_level",
             "the operating system did not answer when asked what privilege this process runs with, so "
             "the level is left unknown rather than guessed"));
  }
  if (targetReduced) {
    notes.push_back(
        Note(report::NoteReduced, layer::ID(), "run.target",
             "parts of the target were masked out of the report: user info, the values of any query "
             "parameters, and the path, which is shown as a marker because deciding which path segments "
             "are identifiers would take a threshold nobody has measured"));
  }
  return notes;
}

std::chrono::nanoseconds BudgetOf(double seconds) {
  if (seconds == 0) return std::chrono::hours(24);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::trunc(seconds * 1e9)));
}

namespace {

resolve::Input ResolutionInput(const Options& o, const url::URL& wire, const Environment& env,
                               const std::shared_ptr<allowed::Targets>& targets,
                               const Enumeration& resolvers) {
  resolve::Input in;
  in.Name = wire.Hostname();
  in.Resolvers = resolvers.first.ToAsk;
  in.ResolversFrom = resolvers.first.From;
  in.ResolversError = resolvers.second;
  if (env.exchange) in.Exchange = env.exchange(targets);
  in.QueryID = env.queryID;
  // Deadlines are measured on the steady clock the contexts use.
  // The system lookup may outlive its layer on another thread: it gets a copy that cannot change.
  if (env.system) in.System = env.system(std::make_shared<const allowed::Targets>(targets->Frozen()));
  if (env.sources) {
    auto sources = env.sources();
    if (sources) {
      in.Sources = *sources;
    } else if (!Is(sources.error(), file::ErrNotExist)) {
      in.SourcesError = sources.error();
    }
  }
  in.PerQuery = BudgetOf(o.probeTimeout);
  return in;
}

}  // namespace

run::Wiring WiringFor(const Options& o, const url::URL& wire, const Environment& env,
                      const std::shared_ptr<allowed::Targets>& targets, const Enumeration& resolvers) {
  run::Wiring w;
  w.Environment = env.lookupEnv;
  w.Resolution = ResolutionInput(o, wire, env, targets, resolvers);
  w.Proxy = ProxyInput(o, wire, env);
  if (env.evaluateScript) {
    w.Proxy.Evaluate = env.evaluateScript(targets, resolvers.first.ToAsk, wire.String(), wire.Hostname());
  }
  if (env.challengeProxy) w.Proxy.Challenge = env.challengeProxy(targets, BudgetOf(o.probeTimeout));
  const int port = PortOf(wire);
  w.Reach.Port = port;
  if (env.connect) w.Reach.Connect = env.connect(targets);
  w.Reach.PerAddress = BudgetOf(o.probeTimeout);
  w.Handshake.Port = port;
  w.Handshake.ServerName = wire.Hostname();
  w.Handshake.Plaintext = wire.scheme == "http";
  if (env.shake) w.Handshake.Shake = env.shake(targets);
  w.Handshake.PerAddress = BudgetOf(o.probeTimeout);
  if (env.trustProbes) {
    w.Trust.Plaintext = wire.scheme == "http";
    w.Trust.Probes = env.trustProbes(Addressed(wire));
    w.Trust.Machine.OS = env.platform.OS;
    w.Trust.Machine.Home = env.home;
    if (env.lookupEnv) w.Trust.Machine.NodeExtraCACerts = env.lookupEnv("NODE_EXTRA_CA_CERTS").value_or("");
    w.Trust.PerProbe = BudgetOf(o.probeTimeout);
  }
  w.Authorise = [targets, port](const std::vector<std::string>& addresses) {
    for (const auto& a : addresses) {
      if (auto dialled = tcp::live::Target(a, port)) (void)targets->Allow(*dialled, allowed::ResolvedAddress);
    }
  };
  w.AuthoriseScripts = [targets](const std::vector<std::string>& scripts) {
    for (const auto& s : scripts) {
      if (auto fetch = pac::Target(s)) (void)targets->Allow(*fetch, allowed::PACFile);
    }
  };
  w.AuthoriseProxies = [targets](const std::vector<std::string>& endpoints) {
    for (const auto& e : endpoints) (void)targets->Allow(e, allowed::Proxy);
  };
  return w;
}

std::expected<report::Report, Fault> Walk(const Context& ctx, const Options& o,
                                          const redact::ShownTarget& shown, redact::Redaction redaction,
                                          const Environment& env, const run::Wiring& wiring,
                                          const resolve::Nameservers& ns) {
  run::Options ro;
  ro.Tool = report::Tool{kProgram, kVersion};
  ro.Target = shown.text;
  ro.Platform = env.platform;
  ro.Privilege = env.privilege;
  ro.Redaction = std::move(redaction);
  ro.Budget = BudgetOf(o.timeout);
  ro.LayerBudget = BudgetOf(o.probeTimeout);
  ro.Now = env.now;
  ro.Layers = run::Wire(wiring);
  ro.Notes = PendingNotes(shown.reduced, env.privilege, wiring.Trust.Probes, ns);
  auto report = run::Execute(ctx, std::move(ro));
  if (!report) {
    if (ctx.Done())
      return std::unexpected(Fault{exitcode::INTERRUPTED, "interrupted before the run finished"});
    return std::unexpected(Fault{exitcode::RUNTIME, report.error().Text()});
  }
  if (auto ok = validate::Validate(*report); !ok) {
    return std::unexpected(
        Fault{exitcode::RUNTIME,
              "the assembled report failed its own checks and was not printed:\n" + ok.error().Text()});
  }
  return *report;
}

std::expected<std::string, Fault> RenderReport(const Options& o, const Environment& env,
                                               const report::Report& r) {
  if (o.format == "json") {
    auto doc = render::Encode(r);
    if (!doc)
      return std::unexpected(
          Fault{exitcode::RUNTIME, "the report could not be encoded: " + doc.error().Text()});
    if (auto ok = render::ValidateDocument(*doc); !ok) {
      return std::unexpected(Fault{
          exitcode::RUNTIME, "the encoded report does not match its declared schema and was not printed:\n" +
                                 ok.error().Text()});
    }
    return *doc;
  }
  if (o.format == "md") return render::Markdown().Page(r);
  if (o.format == "html") return render::HTML().Page(r);
  if (o.format != "terminal") {
    return std::unexpected(
        Fault{exitcode::RUNTIME, fmt::format("the report could not be rendered: this build has no "
                                             "{} renderer",
                                             o.format)});
  }
  terminal::Capability cap;
  if (o.out == "-" && env.capability) cap = env.capability(o.noColor);
  return terminal::Terminal::For(cap).Page(r);
}

std::optional<Fault> Deliver(const Options& o, std::string_view bytes, const Environment& env) {
  if (o.out == "-") {
    if (auto w = env.stdout_(bytes); !w) {
      return Fault{exitcode::IO, "the report could not be written to standard output: " + w.error().Text()};
    }
    return std::nullopt;
  }
  // A missing port is this build's own failure, not the destination's.
  if (!env.writeFile) return Fault{exitcode::RUNTIME, "this build has no way to write a report file"};
  if (auto w = env.writeFile(o.out, bytes); !w) return Fault{exitcode::IO, w.error().Text()};
  if (env.stderr_) {
    (void)env.stderr_(fmt::format("{}: report written to {}, {} bytes\n", kProgram, o.out, bytes.size()));
  }
  return std::nullopt;
}

int Diagnose(const Context& ctx, const Options& o, const Environment& env) {
  auto forms = ReadTarget(o.target);
  if (!forms) return Complain(forms.error(), env);
  Enumeration resolvers = EnumerateResolvers(env);
  const resolve::Nameservers& ns = resolvers.first;
  redact::Redaction redaction = RedactionFor(o, forms->wire, ns);
  redact::ShownTarget shown = redaction.Target(forms->typed.String());
  auto targets = std::make_shared<allowed::Targets>(AllowedTargets(forms->wire, o.pacURL, ns));
  run::Wiring wiring = WiringFor(o, forms->wire, env, targets, resolvers);
  auto report = Walk(ctx, o, shown, std::move(redaction), env, wiring, ns);
  if (!report) return Complain(report.error(), env);
  auto bytes = RenderReport(o, env, *report);
  if (!bytes) return Complain(bytes.error(), env);
  if (auto fault = Deliver(o, *bytes, env)) return Complain(*fault, env);
  return report->Verdict.ExitCode.Int();
}

}  // namespace lv::cmd
