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
  std::string OS;                // "windows", "linux", ...
  std::string Home;              // this account's home directory; empty when not known
  std::string NodeExtraCACerts;  // NODE_EXTRA_CA_CERTS as this process sees it; empty when unset
};

struct Input {
  std::function<std::vector<Bytes>()> PresentedChain;  // leaf first; empty without a chain
  std::function<bool()> ChainComplete;
  std::function<std::optional<report::Certificate>()> PresentedLeaf;
  std::function<int()> OtherChains;
  bool Plaintext = false;
  std::map<std::string, Probe> Probes;  // by family ID
  trust::Machine Machine;
  std::chrono::nanoseconds PerProbe{0};  // zero or less: no limit of its own per probe
};

struct Result {
  status::Status Status;
  status::Reason Reason;
  std::string Detail;
  std::vector<report::Finding> Findings;
};

// Where a description or a remedy comes from.
enum class Source {
  Measured,       // run on a real machine, with the result written down
  Documentation,  // stated by the vendor, with a link
  Judgement,      // neither; must not be quoted as fact
};

// One runtime family. The texts are documentation carried with the table; reports show only the ID
// and the runtime.
struct Descriptor {
  std::string ID;
  std::string Runtime;
  std::string TrustSource;
  trust::Source Source;
  trust::Source FixSource;
  std::string Evidence;
  std::string FixEvidence;
  std::string AskedBy;  // another family whose probe also answers for this one
};

// The families in the order of their rows.
std::span<const Descriptor> Descriptors();

// A TLS inspection product recognised by a word in one attribute of the issuer's name.
struct InspectionProduct {
  std::string Product;
  std::string Attribute;
  std::string Match;
  trust::Source Source;
  std::string Evidence;
};

std::span<const InspectionProduct> InspectionProducts();

// The layer function.
Result Ask(const Context& ctx, const Input& in);

// The runtimes of the families a probe map answers for, in table order, for the run's coverage note.
std::vector<std::string> Covered(const std::map<std::string, Probe>& probes);

}  // namespace lv::trust
