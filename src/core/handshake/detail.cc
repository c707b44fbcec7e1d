#include <fmt/format.h>

#include "core/handshake/internal.h"

namespace lv::handshake {
namespace {

// Past this many names the list gives a count of the rest.
constexpr std::size_t kNamesShown = 3;

constexpr const char* kFactOfServer =
    " - clients refuse that whatever they trust, so this is a fact about the server or about the name used "
    "to reach it";

std::string subjectOf(const NameTally& t) {
  int counted = t.notCovered > 0 ? t.notCovered : t.commonOnly;
  if (counted < t.withLeaf) return fmt::format("{} of {} address(es)", counted, t.withLeaf);
  return "the server";
}

}  // namespace

std::string notFinishedDetail(int skipped, int refused, int addresses) {
  std::string why;
  if (refused == 0) {
    why =
        fmt::format("{} of {} were never spoken to, because this layer ran out of its own time budget first",
                    skipped, addresses);
  } else if (skipped > 0) {
    why = fmt::format(
        "{} of {} were never spoken to because this layer ran out of its own time budget, and {} more were "
        "refused by this run's own rule about where it may connect",
        skipped, addresses, refused);
  } else {
    why = fmt::format(
        "{} of {} were never spoken to, because this run's own rule about where it may connect refused them",
        refused, addresses);
  }
  return "no address completed a TLS handshake, and this layer did not finish trying: " + why +
         " - so this is a limit of this run rather than a finding about those servers";
}

std::string nameList(const Certificate& leaf) {
  std::vector<std::string> names = leaf.DNSNames;
  names.insert(names.end(), leaf.IPAddresses.begin(), leaf.IPAddresses.end());
  if (names.size() <= kNamesShown) return fmt::format("{}", fmt::join(names, ", "));
  return fmt::format("{} and {} more", fmt::join(names.begin(), names.begin() + kNamesShown, ", "),
                     names.size() - kNamesShown);
}

std::string nameDetail(const NameTally& t) {
  std::string subject = subjectOf(t);
  if (t.notCovered == 0) {
    return fmt::format(
        "{} presented a certificate with no subjectAltName, naming {} only in its common name - clients "
        "following RFC 9525 refuse that and older ones may still accept it, so whether this connection works "
        "depends on the client",
        subject, t.host);
  }
  std::size_t count = t.first->DNSNames.size() + t.first->IPAddresses.size();
  if (count == 0) {
    return fmt::format(
               "{} presented a certificate with no host name or address in its subjectAltName, so nothing in "
               "it covers {}",
               subject, t.host) +
           kFactOfServer;
  }
  const char* how = count == 1 ? "and that does not cover" : "and none of those names covers";
  return fmt::format("{} presented a certificate for {}, {} {}", subject, nameList(*t.first), how, t.host) +
         kFactOfServer;
}

report::Certificate toReport(const Certificate& c) {
  return report::Certificate{c.Subject,           c.Issuer, c.DNSNames,  c.NotBefore, c.NotAfter,
                             c.FingerprintSHA256, c.IsCA,   c.SelfSigned};
}

}  // namespace lv::handshake
