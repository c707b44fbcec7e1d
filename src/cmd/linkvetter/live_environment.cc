#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "adapter/container/container.h"
#include "adapter/dial/dial.h"
#include "adapter/dial/zone.h"
#include "adapter/dns/enumerate.h"
#include "adapter/dns/exchange.h"
#include "adapter/dns/lookup.h"
#include "adapter/dns/socket.h"
#include "adapter/dns/system.h"
#include "adapter/file/live.h"
#include "adapter/handshake/shake.h"
#include "adapter/output/write.h"
#include "adapter/pac/live.h"
#include "adapter/privilege/privilege.h"
#include "adapter/proxyauth/proxyauth.h"
#include "adapter/proxyconf/proxyconf.h"
#include "adapter/tcp/connect.h"
#include "adapter/terminal/capability.h"
#include "cmd/linkvetter/arguments.h"
#include "cmd/linkvetter/console.h"
#include "cmd/linkvetter/environment.h"
#include "cmd/linkvetter/fault.h"
#include "cmd/linkvetter/live_trust.h"
#include "cmd/linkvetter/notices.h"

namespace lv::cmd {
namespace {

// How long one name a PAC script asks about may take to resolve.
constexpr auto kScriptLookupBudget = std::chrono::milliseconds(100);

Sink FileDescriptorSink(int fd) {
  return [fd](std::string_view bytes) -> Result<void> {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(std::strerror(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  };
}

Result<file::Reader> StdinReader() {
  struct stat st {};
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISCHR(st.st_mode)) return Fail(Error::Of(kErrNothingPiped));
  return file::Reader([](std::span<char> buf) -> Result<std::size_t> {
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Fail(std::strerror(errno));
    }
  });
}

// The standard streams, the console and the terminal's capability.
void AttachConsole(Environment& env) {
  env.stdout_sink = FileDescriptorSink(STDOUT_FILENO);
  env.stderr_sink = FileDescriptorSink(STDERR_FILENO);
  env.stdin_reader = StdinReader;
  env.keys = [] { return keys::Open(); };
  env.console = ConsolePort();
  env.capability = [lookup = env.lookup_env](bool no_color) {
    return terminal::DetectCapability(terminal::DescriptorDestination(STDOUT_FILENO), lookup, no_color);
  };
}

// The clock, the variables, the account and the files of this process.
void AttachProcess(Environment& env) {
  env.now = [] { return std::chrono::system_clock::now(); };
  env.lookup_env = Variable;
  if (auto home = Variable("HOME"); home && !home->empty()) env.home = std::move(*home);
  env.platform = report::Platform{std::string(kBuildOS), std::string(kBuildArch), report::Tristate()};
  env.container = container::Live;
  env.privilege = report::PrivilegeLevel(privilege::Level());
  env.write_file = [](const std::string& path, std::string_view bytes) {
    return output::WriteFile(path, bytes);
  };
  env.open_file = [](std::int64_t limit) { return file::Open(limit); };
}

// Where names are resolved: the resolvers configured, and the two ways of asking.
void AttachResolution(Environment& env) {
  env.nameservers = []() -> Enumeration {
    auto ns = dns::Enumerate(file::Open(dns::kMaxResolverFile));
    if (!ns) return {resolve::Nameservers{}, ns.error()};
    return {*ns, std::nullopt};
  };
  // This platform keeps no name-service order the layer reads.
  env.sources = []() -> Result<resolve::NameSources> { return resolve::NameSources{}; };
  env.exchange = [](std::shared_ptr<const allowed::Targets> targets) {
    return dns::Exchange(dial::Guarded(dial::MakePermission(std::move(targets)), dns::Socket));
  };
  env.system = [](std::shared_ptr<const allowed::Targets> frozen) {
    return dns::System(dial::MakePermission(std::move(frozen)),
                       dns::SystemResolvers(file::Open(dns::kMaxResolverFile)));
  };
  env.query_id = [] { return dns::QueryID(); };
}

proxy::EvaluatePort EvaluateScript(std::shared_ptr<const allowed::Targets> targets,
                                   std::vector<std::string> resolvers, std::string url, std::string host) {
  auto exchange = dns::Exchange(dial::Guarded(dial::MakePermission(targets), dns::Socket));
  auto lookup = dns::Lookup(
      exchange, std::move(resolvers), [] { return dns::QueryID(); }, kScriptLookupBudget);
  pac::Resolve resolve = [lookup](std::string_view name) { return lookup(std::string(name)); };
  return pac::LiveEvaluate(dial::MakePermission(std::move(targets)), std::move(resolve), kVersion,
                           std::move(url), std::move(host));
}

// The proxy settings, scripts and challenges, the connection, the handshake and the trust probes.
void AttachNetwork(Environment& env) {
  env.platform_lenses = [](const Context& ctx) { return proxyconf::Read(ctx, nullptr); };
  env.evaluate_script = EvaluateScript;
  env.challenge_proxy = [](std::shared_ptr<const allowed::Targets> targets,
                           std::chrono::nanoseconds per_endpoint, dial::Vouch vouch) {
    return proxyauth::Ask(dial::MakePermission(std::move(targets)), per_endpoint, std::move(vouch));
  };
  env.zone_index = dial::ZoneIndex;
  env.connect = [](std::shared_ptr<const allowed::Targets> targets) {
    return tcp::live::Connect(dial::MakePermission(std::move(targets)));
  };
  env.shake = [](std::shared_ptr<const allowed::Targets> targets) {
    return handshake::live::Shake(dial::MakePermission(std::move(targets)));
  };
  env.trust_probes = LiveTrustProbes;
}

}  // namespace

Environment LiveEnvironment() {
  Environment env;
  AttachProcess(env);
  AttachConsole(env);  // after the variables, which the terminal's capability reads
  AttachResolution(env);
  AttachNetwork(env);
  return env;
}

}  // namespace lv::cmd
