// The platform-neutral half of the Windows system store: judging a chain the Windows chain engine
// built, and reading the local copy of Microsoft's root program list (the automatic root update
// list, a certificate trust list in a signed PKCS #7 message).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/report/bodies.h"
#include "core/report/model.h"

namespace lv::systemstore {

using Bytes = std::vector<std::uint8_t>;

// Chain trust error status bits of the Windows chain engine.
inline constexpr std::uint32_t kNotTimeValid = 1, kUntrustedRoot = 32, kPartialChain = 65536;
inline constexpr std::uint32_t kRefusalMask = 235995036;
inline constexpr std::uint32_t kMissingAnchorMask = kUntrustedRoot | kPartialChain;

struct Element {
  Bytes der;
  std::uint32_t status = 0;
};

// What the chain engine built: the overall status and the first simple chain.
struct Built {
  std::uint32_t status = 0;
  std::vector<Element> elements;
};

struct ProgramList {
  std::set<std::string> subjects;  // lower-case hex SHA-1 thumbprints
  std::set<std::string> keys;      // lower-case hex key identifiers
  std::set<std::string> names;     // lower-case hex MD5 digests of subject names
  report::Instant synced{};        // zero when unknown
  std::string unreadable;          // why the list could not be read; empty when it was
};

// How long a copy of the list counts as fresh.
inline constexpr std::chrono::hours kListFresh{24 * 30};

// Fills the verdict fields of store from what the engine built.
void Judge(report::TrustStore& store, const Built& built, const ProgramList& list, report::Instant now);

// Why the list cannot rule out a root Windows would fetch on first use; empty when it can.
std::string CannotRuleOut(const ProgramList& list, report::Instant now);

// The subjects, keys and names of an EncodedCtl value; the error says what was wrong with it.
Result<ProgramList> ParseTrustList(std::span<const std::uint8_t> encodedCtl);

// A registry value as read: its type and bytes.
struct RegistryValue {
  std::uint32_t type = 0;
  Bytes data;
};

// The list from the two values of the AutoUpdate key: EncodedCtl (or the error reading it) and
// LastSyncTime (absent when not there).
ProgramList ProgramListFrom(const Result<RegistryValue>& encodedCtl,
                            const std::optional<RegistryValue>& lastSync);

}  // namespace lv::systemstore
