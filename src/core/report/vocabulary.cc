/*
 * Holds the word tables of the report's closed vocabularies, each entry pairing a word with the
 * sentence that says what it means, plus the two functions that need more than a table lookup. The
 * Word types declared in the header are parameterised on these arrays, so each array's size here
 * must equal its extern declaration. Every named constant in the header must spell a word from its
 * matching table to be valid. ConnectOutcome::Reached compares against two of those constants, and
 * AllFindingKinds lists the finding-kind constants in the order of kFindingKinds.
 */
#include "core/report/vocabulary.h"

namespace lv::report {

// Ten entries, matched one for one by the ten constants in AllFindingKinds below. Keep the two in
// the same order, since AllFindingKinds is read as table order and the test compares them index by
// index.
const std::array<WordEntry, 10> kFindingKinds{{
    {"environment_variable", "an environment variable that decides trust or proxying"},
    {"name_resolution", "one answer to what a name resolves to, through one named lens"},
    {"tcp_connect", "one attempt to open a TCP connection to one address"},
    {"tls_handshake", "what one server presented when the connection to one address was upgraded to TLS"},
    {"trust_store", "one trust store of one runtime instance, and what it makes of the presented chain"},
    {"signing_authority",
     "who signed the leaf, and how widely the trust stores on this machine hold that signer"},
    {"proxy_stack", "one place this machine keeps proxy configuration, and what it says about this target"},
    {"stack_divergence", "how the proxy configuration stacks on this machine differ from one another"},
    {"pac_script",
     "one automatic configuration script this run resolved, and what it says about this target"},
    {"proxy_challenge",
     "one proxy endpoint this run asked whether it wants credentials, or why it was not asked"},
}};

// Where a reported value came from. The meanings are the phrases shown next to the word.
const std::array<WordEntry, 4> kSources{{
    {"detected", "observed directly on this machine"},
    {"configured", "read from configuration somebody wrote"},
    {"derived", "worked out from something else rather than observed"},
    {"default", "nothing set it, so this is what applies"},
}};

// The two lenses a name_resolution finding is seen through: system is the platform's own lookup,
// and direct is a query this program sends to one resolver itself.
const std::array<WordEntry, 2> kResolutionViews{{
    {"system", "asked the way this system asks, so it is what the user's runtime gets"},
    {"direct", "our own query to one named resolver, so it is what is actually in DNS"},
}};

// Why a query has no answer. Both refused_by_rule and not_asked mean nothing left this machine.
// The resolve layer counts not_asked, and clears a system-view timeout when direct queries got
// failure replies.
const std::array<WordEntry, 5> kNoAnswers{{
    {"timeout", "the query was sent and nothing came back in time"},
    {"refused_by_rule", "this address was not in the allowed set, so nothing was sent"},
    {"transport_error", "sending the query or reading the reply failed"},
    {"unreadable_answer", "a reply arrived and could not be read as an answer to this question"},
    {"not_asked", "the layer ran out of time before this query was asked"},
}};

const std::array<WordEntry, 7> kDivergences{{
    {"agree", "both views resolved this name to the same addresses"},
    {"superset", "one view returned everything the other did and more"},
    {"disjoint", "both views found addresses and share none of them"},
    {"one_sided", "one view resolved this name and the other did not"},
    {"neither_answered", "neither view got any answer at all for this name"},
    {"overlap", "both views found addresses, share one, and each has one the other lacks"},
    {"agree_none", "neither view found an address for this name, and at least one of them said so"},
}};

// The last two mark attempts that sent nothing, and Reached keys on exactly those two.
const std::array<WordEntry, 7> kConnectOutcomes{{
    {"connected", "the connection was established"},
    {"refused", "something answered and refused the connection"},
    {"timeout", "nothing answered before the deadline"},
    {"reset", "the connection was reset rather than refused or accepted"},
    {"unreachable", "the network reported no route to this address"},
    {"refused_by_rule", "this run was not allowed to connect to this address"},
    {"not_attempted", "this address was never tried, because the layer ran out of time first"},
}};

// Why a trust store rejected the presented chain. The word other catches a failure that fits none
// of the named cases.
const std::array<WordEntry, 6> kTrustFailures{{
    {"unknown_authority", "the store holds no certificate that signed what the server sent"},
    {"expired", "a certificate in the path is past its validity"},
    {"not_yet_valid", "a certificate in the path is not valid yet"},
    {"other", "the path could not be built, for a reason this program does not classify"},
    {"no_revocation_info",
     "the server's certificate names nowhere to check whether it was revoked, and this runtime refuses what it cannot check"},
    {"nonconforming_certificate",
     "a certificate in the chain breaks a rule of OpenSSL's strict checking, which this runtime applies"},
}};

// How a trust store is held. Only file has a path a report can point to.
const std::array<WordEntry, 3> kStoreForms{{
    {"file", "a file on this machine that holds the anchors"},
    {"system", "the platform's own store, which has no path to point at"},
    {"builtin", "a list compiled into the program, which has no path to point at"},
}};

// Whether the trust stores that could be assessed hold an anchor for the chain: every one, some,
// or none.
const std::array<WordEntry, 3> kAnchorHoldings{{
    {"all_stores", "every trust store that could be assessed holds an anchor for this chain"},
    {"some_stores", "some stores here hold an anchor for this chain and others do not"},
    {"no_stores", "no trust store that could be assessed holds an anchor for this chain"},
}};

// Kinds of note that say why a value is missing, narrowed, weaker than asked for, or without
// effect.
const std::array<WordEntry, 6> kNoteKinds{{
    {"not_implemented", "this part of linkvetter is not built yet"},
    {"undetermined", "linkvetter could not establish this and did not guess"},
    {"reduced", "the value is shown in a narrower form than linkvetter holds"},
    {"no_effect", "the option was accepted and changes nothing today"},
    {"skipped", "planned work that was not done"},
    {"degraded", "a lesser answer rather than no answer"},
}};

// The meanings are empty, which matches the header's PrivilegeLevel, declared with meanings turned
// off. The well-formedness test asks for a meaning only where the type exposes one.
const std::array<WordEntry, 3> kPrivilegeLevels{{{"unknown", ""}, {"user", ""}, {"elevated", ""}}};

// Compares by word against the two never-sent constants. connected, refused, timeout, reset and
// unreachable give true, while refused_by_rule and not_attempted give false.
bool ConnectOutcome::Reached() const {
  return *this != kOutcomeRefusedByRule && *this != kOutcomeNotAttempted;
}

std::span<const FindingKind> AllFindingKinds() {
  // A function-local static, built on the first call and kept for the program's life, so the
  // returned span stays valid after the call returns.
  static const std::array<FindingKind, 10> kAll{
      kKindEnvironmentVariable, kKindNameResolution,   kKindTcpConnect, kKindTlsHandshake,
      kKindTrustStore,          kKindSigningAuthority, kKindProxyStack, kKindStackDivergence,
      kKindPacScript,           kKindProxyChallenge};
  return kAll;
}

}  // namespace lv::report
