// The record of live ports. Built once per process and passed by value to every step, so that every
// step runs with substitutes in tests. An empty function means this build lacks the capability; the
// step that needs it then fails or degrades with its own sentence.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "adapter/container/container.h"
#include "adapter/dial/places.h"
#include "adapter/file/ports.h"
#include "adapter/file/reader.h"
#include "adapter/keys/keys.h"
#include "adapter/terminal/capability.h"
#include "base/error.h"
#include "core/allowed/allowed.h"
#include "core/handshake/handshake.h"
#include "core/proxy/layer.h"
#include "core/report/model.h"
#include "core/resolve/nameservers.h"
#include "core/resolve/resolve.h"
#include "core/tcp/tcp.h"
#include "core/trust/trust.h"

namespace lv::cmd {

// The standard-input port's answer when standard input is a console: nothing is piped in.
inline constexpr ErrorId kErrNothingPiped{"nothing is piped into standard input"};

// Where bytes go: standard output, standard error. A failed write is an error value.
using Sink = std::function<Result<void>(std::string_view)>;

// The resolvers found, and why the list may be incomplete.
using Enumeration = std::pair<resolve::Nameservers, std::optional<Error>>;

struct Environment {
  Sink stdout_sink;
  Sink stderr_sink;
  std::function<terminal::Capability(bool no_color_requested)> capability;
  std::function<report::Instant()> now;
  report::Platform platform;  // its container field is the container port's answer
  // Whether this process runs in a container, and the evidence.
  std::function<lv::container::Answer()> container;
  report::PrivilegeLevel privilege;
  std::optional<std::string> home;  // HOME, when set to something
  std::function<std::optional<std::string>(std::string_view)> lookup_env;
  std::function<Result<void>(const std::string& path, std::string_view bytes)> write_file;
  // For a size limit in bytes, the guarded source that reads a named file under that cap.
  std::function<file::Source(std::int64_t limit)> open_file;
  // Standard input; ErrNothingPiped when it is a console.
  std::function<Result<file::Reader>()> stdin_reader;
  // The console switched to raw key input, when this build offers one and standard input is a console.
  std::function<std::optional<keys::KeyTerminal>()> keys;
  // The console on standard input, read as its own line editing delivers lines, for the plain paste
  // prompt where no raw key terminal is offered (on Windows, always).
  std::function<Result<file::Reader>()> console;
  std::function<Enumeration()> nameservers;
  std::function<Result<resolve::NameSources>()> sources;
  // Network ports: each dials only what the given allowed set permits.
  std::function<resolve::Exchange(std::shared_ptr<const allowed::Targets>)> exchange;
  std::function<resolve::SystemLookup(std::shared_ptr<const allowed::Targets>)> system;
  std::function<tcp::Connect(std::shared_ptr<const allowed::Targets>)> connect;
  std::function<handshake::Shake(std::shared_ptr<const allowed::Targets>)> shake;
  std::function<std::uint16_t()> query_id;
  // The index of the interface an IPv6 zone names.
  std::function<Result<unsigned>(const std::string& zone)> zone_index;
  // The runtime trust-store probes by family, given whether the target's host is an address literal.
  std::function<std::map<std::string, trust::Probe>(bool addressed)> trust_probes;
  // The PAC script evaluator for the target URL and host, asking the given resolvers.
  std::function<proxy::EvaluatePort(std::shared_ptr<const allowed::Targets>,
                                    std::vector<std::string> resolvers, std::string url, std::string host)>
      evaluate_script;
  // The proxy challenger with its time per proxy, telling vouch the addresses a proxy's name resolved to.
  std::function<proxy::ChallengePort(std::shared_ptr<const allowed::Targets>,
                                     std::chrono::nanoseconds per_endpoint, dial::Vouch vouch)>
      challenge_proxy;
  // The places besides the environment where this platform keeps proxy settings, in their order.
  proxy::LensesPort platform_lenses;
};

// The ports of this process.
Environment LiveEnvironment();

// Writes text to standard error, when there is one. A failed write there is let go: standard error is
// where this program tells of failures, so one of its own has nowhere left to go, and the exit code
// still tells the outcome.
inline void ToStderr(const Environment& env, std::string_view text) {
  if (env.stderr_sink) IgnoreResult(env.stderr_sink(text));
}

}  // namespace lv::cmd
