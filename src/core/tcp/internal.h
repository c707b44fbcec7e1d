// The steps of the layer, apart so they can be checked one at a time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "core/report/finding.h"
#include "core/tcp/tcp.h"

namespace lv::tcp {

// The outcome word for what the connect function returned; nullptr means it connected.
report::ConnectOutcome OutcomeOf(const Error* err);

// ", across %d IPv4 and %d IPv6" when the addresses mix both families, else empty.
std::string FamilyNote(const std::vector<std::string>& addresses);

// Why the layer neither passed nor failed: some addresses were never tried.
std::string NotFinishedDetail(int skipped, int refused, int addresses);

// One address, tried once; the connection, if any, is closed at once.
report::Finding TryOne(const Context& ctx, const Input& in, const std::string& address);

}  // namespace lv::tcp
