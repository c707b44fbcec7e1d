#include <netdb.h>

#include "adapter/dns/enumerate.h"
#include "adapter/dns/system.h"
#include "adapter/file/errors.h"

namespace lv::dns {
namespace {

// The loopback glibc asks when resolv.conf lists no nameserver.
constexpr std::string_view kFallbackResolver = "127.0.0.1";

// glibc's resolvers, from the resolv.conf source reads.
Result<std::vector<std::string>> ResolvConfResolvers(const file::Source& source) {
  auto ns = Enumerate(source);
  if (!ns && !ns.error().Is(file::kErrNotExist)) return Fail(ns.error());
  if (!ns || ns->to_ask.empty()) return std::vector<std::string>{std::string(kFallbackResolver)};
  return ns->to_ask;
}

}  // namespace

const AnswerCodes kAnswerCodes{.no_name = EAI_NONAME, .no_data = EAI_NODATA, .try_again = EAI_AGAIN};

PlatformResolvers SystemResolvers(file::Source source) {
  return [source = std::move(source)] { return ResolvConfResolvers(source); };
}

}  // namespace lv::dns
