// The permission test every network port applies before it connects, and a dialler that applies it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "base/failures.h"
#include "core/allowed/allowed.h"

namespace lv::dial {

// A connection handed back by a dialler. Reads and writes end when the context does.
class Conn {
 public:
  virtual ~Conn() = default;
  virtual Result<std::size_t> Read(const Context& ctx, std::span<char> into) = 0;
  virtual Result<std::size_t> Write(const Context& ctx, std::string_view bytes) = 0;
  virtual void Close() = 0;
};

using Dialer = std::function<Result<std::unique_ptr<Conn>>(const Context& ctx, const std::string& address)>;
// Told of every permission decision, when present.
using Record = std::function<void(const std::string& address, bool permitted)>;
// Empty result when the address may be reached; Refused(address) otherwise.
using Permission = std::function<Result<void>(const std::string& address)>;

// A dial to a place the run did not derive from the target: kErrRefusedByRule, naming the address.
Error Refused(const std::string& address);

// The test over a set the caller keeps alive and may grow; an absent set permits nothing.
Permission MakePermission(std::shared_ptr<const allowed::Targets> targets, Record record = nullptr);
Dialer Guarded(Permission permission, Dialer inner);

}  // namespace lv::dial
