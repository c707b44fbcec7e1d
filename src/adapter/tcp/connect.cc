/*
 * Makes the live connect function: the run's permission is checked on the formed target before any
 * socket exists, then a dial bounded by the context runs.
 */
#include "adapter/tcp/connect.h"

#include "adapter/tcp/classify.h"
#include "adapter/tcp/socket.h"
#include "adapter/tcp/target.h"

namespace lv::tcp::live {

tcp::Connect Connect(dial::Permission may_reach) {
  return [may_reach = std::move(may_reach)](const Context& ctx, const std::string& address,
                                            int port) -> lv::Result<std::unique_ptr<tcp::Conn>> {
    auto target = Target(address, port);
    // An absent permission, an address that forms no target (such as a host name), and a rejection
    // all give the same refusal without dialling.
    if (!may_reach || !target || !may_reach(*target)) return Fail(Error::Of(kErrRefusedByRule));
    auto sock = Dial(ctx, address, port);
    // A dial failure is classified into one of the five kinds.
    if (!sock) return Fail(Classify(sock.error()));
    return std::unique_ptr<tcp::Conn>(std::move(*sock));
  };
}

}  // namespace lv::tcp::live
