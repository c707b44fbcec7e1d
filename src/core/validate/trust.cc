// Rules of the trust-store body and its remediation.
#include <fmt/format.h>

#include "base/text.h"
#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::TrustStore;

// The runtime name that marks the platform's own store, shared by the identity, deferral and
// remediation rules.
const std::string kSystemStore = "system-store";

bool Refused(const TrustStore& b) {
  return b.trusts_presented_chain == false;
}
bool Trusted(const TrustStore& b) {
  return b.trusts_presented_chain == true;
}

// Both the runtime name and the system store form must agree for a row to count as the platform's
// own store.
bool PlatformOwn(const TrustStore& b) {
  return b.runtime == kSystemStore && b.store_form == report::kFormSystem;
}

// Stores whose remediation names no file: the fix goes through the platform or the runtime itself.
bool Pathless(const TrustStore& b) {
  // Three cases have no path to name: the platform's own store, a node list built into the
  // program, and a python row of system form. A node row of system form is not one of them.
  return PlatformOwn(b) || (b.runtime == "node" && b.store_form == report::kFormBuiltin) ||
         (b.runtime == "python" && b.store_form == report::kFormSystem);
}

// These rules run in order and report only the first one broken. A row with no runtime is not
// checked further for instance or form.
std::optional<std::string> IdentityBreach(const TrustStore& b) {
  if (b.runtime.empty())
    return "carries no runtime, and a store belonging to nothing is a row nobody can act on";
  if (b.instance.empty())
    return "carries no instance, and a runtime alone cannot tell two stores of it apart";
  if (!b.store_form.Valid())
    return fmt::format("carries the store form {}, which is outside the registry",
                       text::Quote(b.store_form.String()));
  if (b.store_form == report::kFormFile && b.store_path.empty())
    return "calls the store a file and gives no path, and a path is the one thing a person needs to act";
  if (b.store_form == report::kFormBuiltin && !b.store_path.empty())
    return "calls the store a list compiled into the program and gives a path, which no edit there would change";
  if (b.trust_anchor_count < 0)
    return fmt::format("reports {} trust anchors, which is not a count", b.trust_anchor_count);
  // Absence and emptiness differ here: no list is a breach, while an empty list means nothing
  // selects this instance.
  if (!b.selected_by)
    return "carries no selection list at all, and an empty one is the answer when nothing selects this instance";
  return {};
}

// Applies only to pip rows. A pip row that gives no chain verdict may leave the variant empty.
std::optional<std::string> PipBreach(const TrustStore& b) {
  if (b.runtime != "pip") return {};
  if (b.variant.empty() && b.trusts_presented_chain)
    return "judges a chain for pip without saying which of pip's two lists it judged";
  if (!b.variant.empty() && b.variant != "truststore" && b.variant != "certifi")
    return fmt::format("is a pip row of the variant {}, and only {} and {} say which list pip trusts",
                       text::Quote(b.variant), text::Quote("truststore"), text::Quote("certifi"));
  return {};
}

std::optional<std::string> StateBreach(const TrustStore& b) {
  // A row's messages read a false test of the chain field as no verdict given, which must then
  // come with a not-assessed reason and no anchor count.
  if (!b.trusts_presented_chain && b.not_assessed.empty())
    return "gives no verdict on the presented chain and does not say why, and silence about a failure is forbidden";
  if (!b.trusts_presented_chain && b.trust_anchor_count != 0)
    return "could not read the store and still counts anchors in it, which nothing could have counted";
  if (b.trusts_presented_chain && !b.not_assessed.empty())
    return "gives a verdict on the presented chain and also says why it could not";
  if (b.unreadable_count < 0)
    return fmt::format("reports {} certificates it could not read, which is not a count", b.unreadable_count);
  // Unreadable certificates are allowed only beside a chain the store trusted.
  if (b.unreadable_count > 0 && !Trusted(b))
    return "counts certificates it could not read beside a chain it did not trust, and such a refusal cannot be told";
  return {};
}

std::optional<std::string> RefusalBreach(const TrustStore& b) {
  // Refused compares against false, so a row given no verdict is never counted as a refusal here.
  if (Refused(b) && b.trust_failure.empty())
    return "refuses the presented chain and does not say in which way, and only one of those ways is fixable";
  if (!Refused(b) && !b.trust_failure.empty())
    return "names a way of refusing the presented chain that it did not refuse";
  if (!Refused(b) && !b.refusal_detail.empty())
    return "explains a refusal of the presented chain that it did not make";
  if (!b.trust_failure.empty() && !b.trust_failure.Valid())
    return fmt::format("carries the trust failure {}, which is outside the registry",
                       text::Quote(b.trust_failure.String()));
  // The claim that the platform's list would close the chain is allowed only for an
  // unknown-authority refusal; any other failure, or none, breaks it.
  if (b.platform_list_closes && b.trust_failure != report::kFailureUnknownAuthority)
    return "says the platform's list would close the chain, and only a chain refused for an unknown authority is one more certificates close";
  return {};
}

// Only the platform's own store is deferred to, and only by a row that has no file of its own.
std::optional<std::string> DeferralBreach(const TrustStore& b) {
  // A row without a deferral passes. Otherwise the target must be a platform-store instance that
  // is named, and the row deferring to it has system form and no path.
  if (!b.defers_to) return {};
  if (b.defers_to->runtime != kSystemStore)
    return fmt::format("defers to a {} row, and only the platform's own store is one a runtime defers to",
                       text::Quote(b.defers_to->runtime));
  if (b.defers_to->instance.empty())
    return "defers to the platform's own store without saying which instance of it";
  if (b.runtime == kSystemStore)
    return "is the platform's own store and defers to it as well, which judges one store twice";
  if (b.store_form != report::kFormSystem || !b.store_path.empty())
    return "defers to the platform's own store and also names a file of its own";
  return {};
}

// Checks the command itself. A placeholder list must be present, even when empty, and elevation
// must agree with its explanation.
std::optional<std::string> FixBreach(const report::Fix& fix) {
  if (fix.command.empty()) return "carries a remediation with no command in it";
  if (!fix.placeholders)
    return "carries a remediation with no placeholder list, and an empty one is the answer for a command that is ready to paste";
  if (fix.requires_elevation && fix.elevation.empty())
    return "says its remediation needs elevated rights and does not say why";
  if (!fix.requires_elevation && !fix.elevation.empty())
    return "says its remediation needs no elevated rights and explains why it does";
  // Each placeholder must occur literally in the command: command "import {anchor}" with
  // placeholders {"{anchor}"} passes, while "{store}" would be reported by name. The first bad
  // placeholder ends the check.
  for (const std::string& p : *fix.placeholders) {
    if (p.empty()) return "names an empty placeholder, which no reader could find in the command";
    if (fix.command.find(p) == std::string::npos)
      return fmt::format("names the placeholder {}, which does not appear in the command it belongs to",
                         text::Quote(p));
  }
  return {};
}

// A fix is an import of the presented chain's anchor into the store that refused it.
std::optional<std::string> RemediationBreach(const TrustStore& b) {
  if (!b.fix) return {};
  // A fix is judged only after the refusal that it repairs is shown to be an unknown-authority
  // one.
  if (!Refused(b)) return "carries a remediation command for a store that did not refuse the presented chain";
  if (b.trust_failure != report::kFailureUnknownAuthority)
    return fmt::format(
        "carries a remediation command for a store that refused the chain because {}, which importing a certificate does not repair",
        b.trust_failure.Meaning());
  if (PlatformOwn(b) && !b.store_path.empty())
    return "carries a remediation command for the platform's own store and a path beside it, and that store has no path to name";
  // Outside the pathless cases, the store must be a file with a path before the command itself is
  // checked by FixBreach.
  if (!Pathless(b) && b.store_form != report::kFormFile)
    return "carries a remediation command for a store that is not a file, so the command could only name a file nobody chose";
  if (!Pathless(b) && b.store_path.empty())
    return "carries a remediation command for a store with no path, and docs/20 rule 6 is that the path is the real one";
  return FixBreach(*b.fix);
}

}  // namespace

// Runs the six rule groups in a fixed order and returns the first breach found. A row with no
// runtime is therefore never judged on its remediation.
std::optional<std::string> TrustStoreBreach(const TrustStore& b) {
  for (auto rules :
       {IdentityBreach, PipBreach, StateBreach, RefusalBreach, DeferralBreach, RemediationBreach}) {
    if (auto s = rules(b)) return s;
  }
  return {};
}

}  // namespace lv::validate
