// Rules of the trust-store body and its remediation.
#include <fmt/format.h>

#include "base/text.h"
#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::TrustStore;

const std::string kSystemStore = "system-store";

bool refused(const TrustStore& b) {
  return b.TrustsPresentedChain == false;
}
bool trusted(const TrustStore& b) {
  return b.TrustsPresentedChain == true;
}

bool platformOwn(const TrustStore& b) {
  return b.Runtime == kSystemStore && b.StoreForm == report::FormSystem;
}

// Stores whose remediation names no file: the fix goes through the platform or the runtime itself.
bool pathless(const TrustStore& b) {
  return platformOwn(b) || (b.Runtime == "node" && b.StoreForm == report::FormBuiltin) ||
         (b.Runtime == "python" && b.StoreForm == report::FormSystem);
}

std::string identityBreach(const TrustStore& b) {
  if (b.Runtime.empty())
    return "carries no runtime, and a store belonging to nothing is a row nobody can act on";
  if (b.Instance.empty())
    return "carries no instance, and a runtime alone cannot tell two stores of it apart";
  if (!b.StoreForm.Valid())
    return fmt::format("carries the store form {}, which is outside the registry",
                       text::Quote(b.StoreForm.String()));
  if (b.StoreForm == report::FormFile && b.StorePath.empty())
    return "calls the store a file and gives no path, and a path is the one thing a person needs to act";
  if (b.StoreForm == report::FormBuiltin && !b.StorePath.empty())
    return "calls the store a list compiled into the program and gives a path, which no edit there would "
           "change";
  if (b.TrustAnchorCount < 0)
    return fmt::format("reports {} trust anchors, which is not a count", b.TrustAnchorCount);
  if (!b.SelectedBy)
    return "carries no selection list at all, and an empty one is the answer when nothing selects this "
           "instance";
  return {};
}

std::string pipBreach(const TrustStore& b) {
  if (b.Runtime != "pip") return {};
  if (b.Variant.empty() && b.TrustsPresentedChain)
    return "judges a chain for pip without saying which of pip's two lists it judged";
  if (!b.Variant.empty() && b.Variant != "truststore" && b.Variant != "certifi")
    return fmt::format("is a pip row of the variant {}, and only {} and {} say which list pip trusts",
                       text::Quote(b.Variant), text::Quote("truststore"), text::Quote("certifi"));
  return {};
}

std::string stateBreach(const TrustStore& b) {
  if (!b.TrustsPresentedChain && b.NotAssessed.empty())
    return "gives no verdict on the presented chain and does not say why, and silence about a failure is "
           "forbidden";
  if (!b.TrustsPresentedChain && b.TrustAnchorCount != 0)
    return "could not read the store and still counts anchors in it, which nothing could have counted";
  if (b.TrustsPresentedChain && !b.NotAssessed.empty())
    return "gives a verdict on the presented chain and also says why it could not";
  if (b.UnreadableCount < 0)
    return fmt::format("reports {} certificates it could not read, which is not a count", b.UnreadableCount);
  if (b.UnreadableCount > 0 && !trusted(b))
    return "counts certificates it could not read beside a chain it did not trust, and such a refusal cannot "
           "be told";
  return {};
}

std::string refusalBreach(const TrustStore& b) {
  if (refused(b) && b.TrustFailure.empty())
    return "refuses the presented chain and does not say in which way, and only one of those ways is fixable";
  if (!refused(b) && !b.TrustFailure.empty())
    return "names a way of refusing the presented chain that it did not refuse";
  if (!refused(b) && !b.RefusalDetail.empty())
    return "explains a refusal of the presented chain that it did not make";
  if (!b.TrustFailure.empty() && !b.TrustFailure.Valid())
    return fmt::format("carries the trust failure {}, which is outside the registry",
                       text::Quote(b.TrustFailure.String()));
  if (b.PlatformListCloses && b.TrustFailure != report::FailureUnknownAuthority)
    return "says the platform's list would close the chain, and only a chain refused for an unknown "
           "authority is one "
           "more certificates close";
  return {};
}

// Only the platform's own store is deferred to, and only by a row that has no file of its own.
std::string deferralBreach(const TrustStore& b) {
  if (!b.DefersTo) return {};
  if (b.DefersTo->Runtime != kSystemStore)
    return fmt::format("defers to a {} row, and only the platform's own store is one a runtime defers to",
                       text::Quote(b.DefersTo->Runtime));
  if (b.DefersTo->Instance.empty())
    return "defers to the platform's own store without saying which instance of it";
  if (b.Runtime == kSystemStore)
    return "is the platform's own store and defers to it as well, which judges one store twice";
  if (b.StoreForm != report::FormSystem || !b.StorePath.empty())
    return "defers to the platform's own store and also names a file of its own";
  return {};
}

std::string fixBreach(const report::Fix& fix) {
  if (fix.Command.empty()) return "carries a remediation with no command in it";
  if (!fix.Placeholders)
    return "carries a remediation with no placeholder list, and an empty one is the answer for a command "
           "that is "
           "ready to paste";
  if (fix.RequiresElevation && fix.Elevation.empty())
    return "says its remediation needs elevated rights and does not say why";
  if (!fix.RequiresElevation && !fix.Elevation.empty())
    return "says its remediation needs no elevated rights and explains why it does";
  for (const std::string& p : *fix.Placeholders) {
    if (p.empty()) return "names an empty placeholder, which no reader could find in the command";
    if (fix.Command.find(p) == std::string::npos)
      return fmt::format("names the placeholder {}, which does not appear in the command it belongs to",
                         text::Quote(p));
  }
  return {};
}

// A fix is an import of the presented chain's anchor into the store that refused it.
std::string remediationBreach(const TrustStore& b) {
  if (!b.Fix) return {};
  if (!refused(b)) return "carries a remediation command for a store that did not refuse the presented chain";
  if (b.TrustFailure != report::FailureUnknownAuthority)
    return fmt::format(
        "carries a remediation command for a store that refused the chain because {}, which importing a "
        "certificate "
        "does not repair",
        b.TrustFailure.Meaning());
  if (platformOwn(b) && !b.StorePath.empty())
    return "carries a remediation command for the platform's own store and a path beside it, and that store "
           "has no "
           "path to name";
  if (!pathless(b) && b.StoreForm != report::FormFile)
    return "carries a remediation command for a store that is not a file, so the command could only name a "
           "file "
           "nobody chose";
  if (!pathless(b) && b.StorePath.empty())
    return "carries a remediation command for a store with no path, and docs/20 rule 6 is that the path is "
           "the real "
           "one";
  return fixBreach(*b.Fix);
}

}  // namespace

std::string trustStoreBreach(const TrustStore& b) {
  for (auto rules :
       {identityBreach, pipBreach, stateBreach, refusalBreach, deferralBreach, remediationBreach}) {
    if (std::string s = rules(b); !s.empty()) return s;
  }
  return {};
}

}  // namespace lv::validate
