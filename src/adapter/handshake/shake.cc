#include "adapter/handshake/shake.h"

#include "adapter/handshake/negotiate.h"
#include "adapter/tcp/classify.h"
#include "adapter/tcp/socket.h"
#include "adapter/tcp/target.h"

namespace lv::handshake::live {

handshake::Shake Shake(dial::Permission mayReach) {
  return [mayReach = std::move(mayReach)](const Context& ctx, const std::string& address, int port,
                                          const std::string& serverName) -> lv::Result<Presented> {
    auto target = tcp::live::Target(address, port);
    if (!mayReach || !target || !mayReach(*target)) return Fail(Error::Of(ErrRefusedByRule));
    auto sock = tcp::live::Dial(ctx, address, port);
    if (!sock) return Fail(Unopened(tcp::live::Classify(sock.error()).Text()));
    return negotiate(ctx, (*sock)->Fd(), serverName);  // the socket closes as it goes
  };
}

}  // namespace lv::handshake::live
