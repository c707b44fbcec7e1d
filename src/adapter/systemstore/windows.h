// The platform-neutral half of the Windows system store: judging a chain the Windows chain engine
// built, and reading the local copy of Microsoft's root program list (the automatic root update
// list, a certificate trust list in a signed PKCS #7 message).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/report/bodies.h"
#include "core/report/model.h"
#include "core/trust/trust.h"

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
  std::set<std::string> subjects;         // lower-case hex SHA-1 thumbprints
  std::set<std::string> keys;             // lower-case hex key identifiers
  std::set<std::string> names;            // lower-case hex MD5 digests of subject names
  report::Instant synced{};               // zero when unknown
  std::optional<std::string> unreadable;  // why the list could not be read; nullopt when it was
};

// How long a copy of the list counts as fresh.
inline constexpr std::chrono::hours kListFresh{24 * 30};

// Fills the verdict fields of store from what the engine built.
void Judge(report::TrustStore& store, const Built& built, const ProgramList& list, report::Instant now);

// Why the list cannot rule out a root Windows would fetch on first use; nullopt when it can.
std::optional<std::string> CannotRuleOut(const ProgramList& list, report::Instant now);

// The subjects, keys and names of an EncodedCtl value; the error says what was wrong with it.
Result<ProgramList> ParseTrustList(std::span<const std::uint8_t> encoded_ctl);

// A registry value as read: its type and bytes.
struct RegistryValue {
  std::uint32_t type = 0;
  Bytes data;
};

// The list from the two values of the AutoUpdate key: EncodedCtl (or the error reading it) and
// LastSyncTime (absent when not there).
ProgramList ProgramListFrom(const Result<RegistryValue>& encoded_ctl,
                            const std::optional<RegistryValue>& last_sync);

// How reading the AutoUpdate key failed, as the registry reader marks its errors: the key is not
// there, or it is there and could not be opened. Any other error is one reading a value.
inline constexpr ErrorId kErrKeyAbsent{"the registry key is not there"};
inline constexpr ErrorId kErrKeyNotOpened{"the registry key could not be opened"};

// One chain engine of the platform and the store location whose Root store it trusts.
struct Engine {
  const char* instance;
  std::uint32_t location;  // the system store location of the Root store
  std::uintptr_t engine;   // the default chain engine: 0 this account's, 1 the machine's
};
inline constexpr Engine kEngines[] = {{"CurrentUser", 65536, 0}, {"LocalMachine", 131072, 1}};

// The platform's store and chain engine, and the registry's copy of the root program list.
struct WindowsPorts {
  // Every certificate the Root store at a location enumerates (its physical parts may repeat one).
  std::function<Result<std::vector<Bytes>>(std::uint32_t location)> root_certificates;
  // The chain an engine builds for the presented chain (leaf first) at a time, retrieval switched off.
  std::function<Result<Built>(std::uintptr_t engine, const std::vector<Bytes>& chain, report::Instant at)>
      build_chain;
  std::function<ProgramList()> read_program_list;
  std::function<report::Instant()> clock;
};

// The "system-store" probe on Windows: one row per engine, in table order, never an error.
trust::Probe WindowsProbe(WindowsPorts ports);

// The number of distinct certificates by the SHA-256 digests of their encodings.
std::int64_t CountDistinct(const std::vector<Bytes>& certificates);

#ifdef _WIN32
// The live ports: crypt32's Root stores and chain engines, the registry's AutoUpdate key.
WindowsPorts LiveWindowsPorts(std::function<report::Instant()> clock);
Result<std::vector<Bytes>> RootCertificates(std::uint32_t location);
Result<Built> BuildChain(std::uintptr_t engine, const std::vector<Bytes>& chain, report::Instant at);
#endif

}  // namespace lv::systemstore
