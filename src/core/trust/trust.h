// Layer L5: which trust store of which installed runtime accepts the chain the server presented, one
// row per store, who signed the leaf and how widely that signer is held, and the command that would
// make a refusing store trust it. The per-runtime work is done by probes supplied in a map, so the
// layer itself is pure logic.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "core/report/answer.h"
#include "core/report/finding.h"
#include "core/report/model.h"
#include "core/status/status.h"

namespace lv::trust {

using Bytes = std::vector<std::uint8_t>;

// One runtime family's probe: one row per store instance it found (none when the runtime is absent);
// an error means the probe did not run at all.
using Probe = std::function<lv::Result<std::vector<report::TrustStore>>(const Context& ctx,
                                                                        const std::vector<Bytes>& chain)>;

// What a fix command needs to know about the machine it is for.
struct Machine {
  std::string os;                                  // "windows", "linux", ...
  std::optional<std::string> home;                 // this account's home directory, when known
  std::optional<std::string> node_extra_ca_certs;  // NODE_EXTRA_CA_CERTS as this process sees it, when set
  std::string java_store_type;  // javax.net.ssl.trustStoreType as the environment's Java options set it
};

struct Input {
  std::function<std::vector<Bytes>()> presented_chain;  // leaf first; empty without a chain
  std::function<bool()> chain_complete;
  std::function<std::optional<report::Certificate>()> presented_leaf;
  std::function<int()> other_chains;
  bool plaintext = false;
  std::map<std::string, Probe> probes;  // by family ID
  trust::Machine machine;
  std::chrono::nanoseconds per_probe{0};  // zero or less: no limit of its own per probe
};

// What the layer answers, with nothing to hand on besides.
using Result = report::Answer;

// Where a description or a remedy comes from.
enum class Source {
  kMeasured,       // run on a real machine, with the result written down
  kDocumentation,  // stated by the vendor, with a link
  kJudgement,      // neither; must not be quoted as fact
};

// One runtime family. The texts are documentation carried with the table; reports show only the ID
// and the runtime.
struct Descriptor {
  std::string id;
  std::string runtime;
  std::string trust_source;
  trust::Source source;
  trust::Source fix_source;
  std::string evidence;
  std::string fix_evidence;
  std::string asked_by;  // another family whose probe also answers for this one
};

// The families in the order of their rows.
std::span<const Descriptor> Descriptors();

// A TLS inspection product recognised by a word in one attribute of the issuer's name.
struct InspectionProduct {
  std::string product;
  std::string attribute;
  std::string match;
  trust::Source source;
  std::string evidence;
};

std::span<const InspectionProduct> InspectionProducts();

// The layer function.
Result Ask(const Context& ctx, const Input& in);

// The runtimes of the families a probe map answers for, in table order, for the run's coverage note.
std::vector<std::string> Covered(const std::map<std::string, Probe>& probes);

}  // namespace lv::trust
