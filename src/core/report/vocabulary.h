// The closed vocabularies of the report model. Each word type may hold a word outside its table
// (read from a saved report); Valid tells, and Meaning is empty for such a word.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/vocab/word.h"

namespace lv::report {

using vocab::WordEntry;
template <const auto& Table, bool KHasMeanings = true>
using Word = vocab::Word<Table, KHasMeanings>;

extern const std::array<WordEntry, 10> kFindingKinds;
extern const std::array<WordEntry, 4> kSources;
extern const std::array<WordEntry, 2> kResolutionViews;
extern const std::array<WordEntry, 5> kNoAnswers;
extern const std::array<WordEntry, 7> kDivergences;
extern const std::array<WordEntry, 7> kConnectOutcomes;
extern const std::array<WordEntry, 6> kTrustFailures;
extern const std::array<WordEntry, 3> kStoreForms;
extern const std::array<WordEntry, 3> kAnchorHoldings;
extern const std::array<WordEntry, 6> kNoteKinds;
extern const std::array<WordEntry, 3> kPrivilegeLevels;

using FindingKind = Word<kFindingKinds>;
using Source = Word<kSources>;
using ResolutionView = Word<kResolutionViews>;
using NoAnswer = Word<kNoAnswers>;
using Divergence = Word<kDivergences>;
using TrustFailure = Word<kTrustFailures>;
using StoreForm = Word<kStoreForms>;
using AnchorHolding = Word<kAnchorHoldings>;
using NoteKind = Word<kNoteKinds>;
using PrivilegeLevel = Word<kPrivilegeLevels, false>;

class ConnectOutcome : public Word<kConnectOutcomes> {
 public:
  using Word::Word;
  // False for the two outcomes that mean nothing was sent.
  bool Reached() const;
};

inline const FindingKind kKindEnvironmentVariable{"environment_variable"};
inline const FindingKind kKindNameResolution{"name_resolution"};
inline const FindingKind kKindTcpConnect{"tcp_connect"};
inline const FindingKind kKindTlsHandshake{"tls_handshake"};
inline const FindingKind kKindTrustStore{"trust_store"};
inline const FindingKind kKindSigningAuthority{"signing_authority"};
inline const FindingKind kKindProxyStack{"proxy_stack"};
inline const FindingKind kKindStackDivergence{"stack_divergence"};
inline const FindingKind kKindPacScript{"pac_script"};
inline const FindingKind kKindProxyChallenge{"proxy_challenge"};

// The ten kinds in table order.
std::span<const FindingKind> AllFindingKinds();

inline const Source kSourceDetected{"detected"};
inline const Source kSourceConfigured{"configured"};
inline const Source kSourceDerived{"derived"};
inline const Source kSourceDefault{"default"};

inline const ResolutionView kViewSystem{"system"};
inline const ResolutionView kViewDirect{"direct"};

inline const NoAnswer kNoAnswerTimeout{"timeout"};
inline const NoAnswer kNoAnswerRefusedByRule{"refused_by_rule"};
inline const NoAnswer kNoAnswerTransportError{"transport_error"};
inline const NoAnswer kNoAnswerUnreadableAnswer{"unreadable_answer"};
inline const NoAnswer kNoAnswerNotAsked{"not_asked"};

inline const Divergence kDivergenceAgree{"agree"};
inline const Divergence kDivergenceSuperset{"superset"};
inline const Divergence kDivergenceDisjoint{"disjoint"};
inline const Divergence kDivergenceOneSided{"one_sided"};
inline const Divergence kDivergenceNeitherAnswered{"neither_answered"};
inline const Divergence kDivergenceOverlap{"overlap"};
inline const Divergence kDivergenceAgreeNone{"agree_none"};

inline const ConnectOutcome kOutcomeConnected{"connected"};
inline const ConnectOutcome kOutcomeRefused{"refused"};
inline const ConnectOutcome kOutcomeTimeout{"timeout"};
inline const ConnectOutcome kOutcomeReset{"reset"};
inline const ConnectOutcome kOutcomeUnreachable{"unreachable"};
inline const ConnectOutcome kOutcomeRefusedByRule{"refused_by_rule"};
inline const ConnectOutcome kOutcomeNotAttempted{"not_attempted"};

inline const TrustFailure kFailureUnknownAuthority{"unknown_authority"};
inline const TrustFailure kFailureExpired{"expired"};
inline const TrustFailure kFailureNotYetValid{"not_yet_valid"};
inline const TrustFailure kFailureOther{"other"};
inline const TrustFailure kFailureNoRevocationInfo{"no_revocation_info"};
inline const TrustFailure kFailureNonconformingCertificate{"nonconforming_certificate"};

inline const StoreForm kFormFile{"file"};
inline const StoreForm kFormSystem{"system"};
inline const StoreForm kFormBuiltin{"builtin"};

inline const AnchorHolding kHeldByAllStores{"all_stores"};
inline const AnchorHolding kHeldBySomeStores{"some_stores"};
inline const AnchorHolding kHeldByNoStores{"no_stores"};

inline const NoteKind kNoteNotImplemented{"not_implemented"};
inline const NoteKind kNoteUndetermined{"undetermined"};
inline const NoteKind kNoteReduced{"reduced"};
inline const NoteKind kNoteNoEffect{"no_effect"};
inline const NoteKind kNoteSkipped{"skipped"};
inline const NoteKind kNoteDegraded{"degraded"};

inline const PrivilegeLevel kPrivilegeUnknown{"unknown"};
inline const PrivilegeLevel kPrivilegeUser{"user"};
inline const PrivilegeLevel kPrivilegeElevated{"elevated"};

// Whether something was determined, and if so which way. Any byte may be held (read from a saved
// report); only 0..2 are valid.
class Tristate {
 public:
  constexpr Tristate() = default;
  constexpr explicit Tristate(std::uint8_t v) : value_(v) {}

  constexpr bool Valid() const { return value_ < 3; }
  constexpr bool Determined() const { return value_ == 1 || value_ == 2; }
  constexpr std::uint8_t Value() const { return value_; }

  constexpr bool operator==(const Tristate&) const = default;

 private:
  std::uint8_t value_ = 0;
};

inline constexpr Tristate kTristateUndetermined{0};
inline constexpr Tristate kTristateNo{1};
inline constexpr Tristate kTristateYes{2};

// How a store file ends, for whoever appends to it.
enum class FileEnd : std::int64_t {
  kUnknown = 0,     // not read, unreadable, or larger than the reader's limit
  kLineFeed = 1,    // ends with a line feed, or is empty
  kNoLineFeed = 2,  // its last byte is not a line feed
};

// Words that, in a signing authority's own text, amount to a claim of interception.
inline constexpr std::array<std::string_view, 4> kAccusingWords{"intercept", "mitm", "eavesdrop",
                                                                "man in the middle"};

}  // namespace lv::report
