/*
 * Builds the live Shake as a closure that checks the permission before sending anything, opens its
 * own TCP connection, and passes the open socket to Negotiate, so each failure becomes one error.
 */
#include "adapter/handshake/shake.h"

#include "adapter/handshake/negotiate.h"
#include "adapter/tcp/classify.h"
#include "adapter/tcp/socket.h"
#include "adapter/tcp/target.h"

namespace lv::handshake::live {

handshake::Shake Shake(dial::Permission may_reach) {
  return [may_reach = std::move(may_reach)](const Context& ctx, const std::string& address, int port,
                                            const std::string& server_name) -> lv::Result<Presented> {
    auto target = tcp::live::Target(address, port);
    // The order matters: may_reach is called only when it is present and the target could be
    // formed.
    if (!may_reach || !target || !may_reach(*target)) return Fail(Error::Of(kErrRefusedByRule));
    auto sock = tcp::live::Dial(ctx, address, port);
    if (!sock) return Fail(Unopened(tcp::live::Classify(sock.error()).Text()));
    return Negotiate(ctx, (*sock)->Fd(), server_name);  // the socket closes as it goes
  };
}

}  // namespace lv::handshake::live
