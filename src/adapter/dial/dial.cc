/*
 * Builds the permission test and the guarded dialler: MakePermission turns a shared target set
 * into a test that reports each decision, and Guarded runs that test before handing the address to
 * the inner dialler.
 */
#include "adapter/dial/dial.h"

#include <fmt/format.h>

namespace lv::dial {

Error Refused(const std::string& address) {
  return Error::Of(
      kErrRefusedByRule,
      fmt::format(
          "connecting to {} was refused: it is not one of the places this run derived from the target, the addresses it resolved to, this machine's resolvers, the proxy, or the PAC file",
          address));
}

Permission MakePermission(std::shared_ptr<const allowed::Targets> targets, Record record) {
  return
      [targets = std::move(targets), record = std::move(record)](const std::string& address) -> Result<void> {
        // The set is consulted on each call through the shared pointer, so addresses allowed after
        // this closure was made pass; a null set refuses every address.
        bool ok = targets && targets->Permits(address).has_value();
        if (record) record(address, ok);
        if (!ok) return std::unexpected(Refused(address));
        return {};
      };
}

Dialer Guarded(Permission permission, Dialer inner) {
  return [permission = std::move(permission), inner = std::move(inner)](
             const Context& ctx, const std::string& address) -> Result<std::unique_ptr<Conn>> {
    // A missing permission refuses rather than dialling unchecked, and the inner dialler is
    // reached only after the test passes.
    if (!permission) return std::unexpected(Refused(address));
    if (auto ok = permission(address); !ok) return std::unexpected(ok.error());
    if (!inner) return Fail(fmt::format("no dialler was supplied, so {} could not be reached", address));
    return inner(ctx, address);
  };
}

}  // namespace lv::dial
