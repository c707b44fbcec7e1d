// The steps of the layer, apart so they can be checked one at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/trust/trust.h"

namespace lv::trust {

// Why a store the layer's time ran out before was never read (kErrNotAttempted).
inline constexpr std::string_view kNoTimeLeft =
    "this layer had no time left to ask, so this store was never read";

// One store as the layer reports it; an empty summary means the standard one applies.
struct Row {
  report::TrustStore store;
  std::string summary;
};

// What asking one family came back with.
struct Answer {
  const Descriptor* descriptor = nullptr;
  std::vector<report::TrustStore> stores;
  std::optional<Error> err;
  bool timed_out = false;
};

Answer AskFamily(const Context& ctx, const Input& in, const Descriptor& d, const Probe& probe);

// The row of a family that could not be asked.
Row Unaskable(const Descriptor& d, const Error& err);

// "12 anchors", with the clause about certificates this program could not read when there are any.
std::string AnchorsText(const report::TrustStore& s);
std::string SummaryOf(const report::TrustStore& s);

// Rows that judge by another store take that store's answer.
std::vector<Row> SettleDeferred(const std::vector<Row>& rows, bool leaf_signed_itself);

// The command that makes a refusing store trust the chain, or why none is offered; at most one.
std::pair<std::optional<report::Fix>, std::string> FixFor(bool chain_complete, bool closed_elsewhere,
                                                          const Machine& machine,
                                                          const report::TrustStore& store);

// s quoted for a shell of the platform, or nullopt when it cannot be quoted safely.
std::optional<std::string> QuoteFor(const std::string& platform, const std::string& s);
// The command appending a certificate to the file at path, or the reason none is offered.
std::pair<std::optional<std::string>, std::string> AppendPem(const std::string& path, report::FileEnd end,
                                                             const std::string& platform);
bool Within(const std::string& path, const std::string& directory, const std::string& os);

// The distinguished name's attributes as (type, value), escapes undone.
std::vector<std::pair<std::string, std::string>> SplitDistinguishedName(const std::string& dn);
const InspectionProduct* MatchInspection(const std::string& issuer);

// The signing-authority finding, when there is anything to say.
std::optional<report::Finding> AuthorityOf(const std::optional<report::Certificate>& leaf,
                                           const std::vector<Row>& rows);

}  // namespace lv::trust
