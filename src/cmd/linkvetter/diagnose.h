// The diagnosis path: from the target on the command line to the delivered report and its exit code.
#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run/wire.h"
#include "base/context.h"
#include "cmd/linkvetter/environment.h"
#include "cmd/linkvetter/fault.h"
#include "cmd/linkvetter/options.h"
#include "core/allowed/allowed.h"
#include "core/redact/redaction.h"
#include "core/report/model.h"
#include "core/url/url.h"

namespace lv::cmd {

// The resolvers, or empty ones and the reason, when this build cannot enumerate them.
Enumeration EnumerateResolvers(const Environment& env);
redact::Redaction RedactionFor(const Options& o, const url::URL& wire, const resolve::Nameservers& ns);
allowed::Targets AllowedTargets(const url::URL& wire, const std::string& pac_url,
                                const resolve::Nameservers& ns);
// The notes known before the run, in report order.
// The container field's note: the evidence that settled it, or what was looked at when nothing did.
report::Note ContainerNote(const container::Answer& contained);
std::vector<report::Note> PendingNotes(bool target_reduced, const container::Answer& contained,
                                       const report::PrivilegeLevel& privilege,
                                       const std::map<std::string, trust::Probe>& probes,
                                       const resolve::Nameservers& ns);
// A note for each switch given that this build accepts and does nothing with.
std::vector<report::Note> NoEffectNotes(const Options& o);
// Which runtimes the trust matrix asks, by the probes this build has.
report::Note TrustCoverageNote(const std::map<std::string, trust::Probe>& probes);
// Seconds from a budget switch as a duration; zero means a day.
std::chrono::nanoseconds BudgetOf(double seconds);

// The layer inputs and the three authorisers over the live allowed set.
run::Wiring WiringFor(const Options& o, const url::URL& wire, const Environment& env,
                      const std::shared_ptr<allowed::Targets>& targets, const Enumeration& resolvers);

std::expected<report::Report, Fault> Walk(const Context& ctx, const Options& o,
                                          const redact::ShownTarget& shown, redact::Redaction redaction,
                                          const Environment& env, const run::Wiring& wiring,
                                          const resolve::Nameservers& ns);
std::expected<std::string, Fault> RenderReport(const Options& o, const Environment& env,
                                               const report::Report& r);
std::optional<Fault> Deliver(const Options& o, std::string_view bytes, const Environment& env);

}  // namespace lv::cmd
