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
  if (!ns && !ns.error().Is(file::ErrNotExist)) return Fail(ns.error());
  if (!ns || ns->ToAsk.empty()) return std::vector<std::string>{std::string(kFallbackResolver)};
  return ns->ToAsk;
}

}  // namespace

const AnswerCodes kAnswerCodes{.noName = EAI_NONAME, .noData = EAI_NODATA, .tryAgain = EAI_AGAIN};

PlatformResolvers SystemResolvers(file::Source source) {
  return [source = std::move(source)] { return ResolvConfResolvers(source); };
}

}  // namespace lv::dns
