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
template <const auto& Table, bool kHasMeanings = true>
using Word = vocab::Word<Table, kHasMeanings>;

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

inline const FindingKind KindEnvironmentVariable{"environment_variable"};
inline const FindingKind KindNameResolution{"name_resolution"};
inline const FindingKind KindTCPConnect{"tcp_connect"};
inline const FindingKind KindTLSHandshake{"tls_handshake"};
inline const FindingKind KindTrustStore{"trust_store"};
inline const FindingKind KindSigningAuthority{"signing_authority"};
inline const FindingKind KindProxyStack{"proxy_stack"};
inline const FindingKind KindStackDivergence{"stack_divergence"};
inline const FindingKind KindPACScript{"pac_script"};
inline const FindingKind KindProxyChallenge{"proxy_challenge"};

// The ten kinds in table order.
std::span<const FindingKind> AllFindingKinds();

inline const Source SourceDetected{"detected"};
inline const Source SourceConfigured{"configured"};
inline const Source SourceDerived{"derived"};
inline const Source SourceDefault{"default"};

inline const ResolutionView ViewSystem{"system"};
inline const ResolutionView ViewDirect{"direct"};

inline const NoAnswer NoAnswerTimeout{"timeout"};
inline const NoAnswer NoAnswerRefusedByRule{"refused_by_rule"};
inline const NoAnswer NoAnswerTransportError{"transport_error"};
inline const NoAnswer NoAnswerUnreadableAnswer{"unreadable_answer"};
inline const NoAnswer NoAnswerNotAsked{"not_asked"};

inline const Divergence DivergenceAgree{"agree"};
inline const Divergence DivergenceSuperset{"superset"};
inline const Divergence DivergenceDisjoint{"disjoint"};
inline const Divergence DivergenceOneSided{"one_sided"};
inline const Divergence DivergenceNeitherAnswered{"neither_answered"};
inline const Divergence DivergenceOverlap{"overlap"};
inline const Divergence DivergenceAgreeNone{"agree_none"};

inline const ConnectOutcome OutcomeConnected{"connected"};
inline const ConnectOutcome OutcomeRefused{"refused"};
inline const ConnectOutcome OutcomeTimeout{"timeout"};
inline const ConnectOutcome OutcomeReset{"reset"};
inline const ConnectOutcome OutcomeUnreachable{"unreachable"};
inline const ConnectOutcome OutcomeRefusedByRule{"refused_by_rule"};
inline const ConnectOutcome OutcomeNotAttempted{"not_attempted"};

inline const TrustFailure FailureUnknownAuthority{"unknown_authority"};
inline const TrustFailure FailureExpired{"expired"};
inline const TrustFailure FailureNotYetValid{"not_yet_valid"};
inline const TrustFailure FailureOther{"other"};
inline const TrustFailure FailureNoRevocationInfo{"no_revocation_info"};
inline const TrustFailure FailureNonconformingCertificate{"nonconforming_certificate"};

inline const StoreForm FormFile{"file"};
inline const StoreForm FormSystem{"system"};
inline const StoreForm FormBuiltin{"builtin"};

inline const AnchorHolding HeldByAllStores{"all_stores"};
inline const AnchorHolding HeldBySomeStores{"some_stores"};
inline const AnchorHolding HeldByNoStores{"no_stores"};

inline const NoteKind NoteNotImplemented{"not_implemented"};
inline const NoteKind NoteUndetermined{"undetermined"};
inline const NoteKind NoteReduced{"reduced"};
inline const NoteKind NoteNoEffect{"no_effect"};
inline const NoteKind NoteSkipped{"skipped"};
inline const NoteKind NoteDegraded{"degraded"};

inline const PrivilegeLevel PrivilegeUnknown{"unknown"};
inline const PrivilegeLevel PrivilegeUser{"user"};
inline const PrivilegeLevel PrivilegeElevated{"elevated"};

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

inline constexpr Tristate TristateUndetermined{0};
inline constexpr Tristate TristateNo{1};
inline constexpr Tristate TristateYes{2};

// How a store file ends, for whoever appends to it.
enum class FileEnd : std::int64_t {
  kUnknown = 0,     // not read, unreadable, or larger than the reader's limit
  kLineFeed = 1,    // ends with a line feed, or is empty
  kNoLineFeed = 2,  // its last byte is not a line feed
};

// Words that, in a signing authority's own text, amount to a claim of interception.
inline constexpr std::array<std::string_view, 4> AccusingWords{"intercept", "mitm", "eavesdrop",
                                                               "man in the middle"};

}  // namespace lv::report
