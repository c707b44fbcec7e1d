/*
 * Builds the English sentences the handshake layer puts into its detail and rows: why no address
 * finished, which names a leaf lists, and why a leaf fails the name that was sent. NameDetail
 * reads a NameTally that NameTally::Count has filled, using its counts and the leaf it points at.
 * SubjectOf turns those counts into either a share of the addresses or the whole server. ToReport
 * copies a certificate's reportable fields into report::Certificate.
 */
#include <fmt/format.h>

#include "core/handshake/internal.h"

namespace lv::handshake {
namespace {

// Past this many names the list gives a count of the rest.
constexpr std::size_t kNamesShown = 3;

constexpr const char* kFactOfServer =
    " - clients refuse that whatever they trust, so this is a fact about the server or about the name used to reach it";

std::string SubjectOf(const NameTally& t) {
  // Counts not-covered leaves when there are any, otherwise common-name-only ones, matching the
  // kind of leaf NameTally::first points at. For example, with_leaf 4 and not_covered 1 gives "1
  // of 4 address(es)"; when every leaf is counted it says "the server".
  int counted = t.not_covered > 0 ? t.not_covered : t.common_only;
  if (counted < t.with_leaf) return fmt::format("{} of {} address(es)", counted, t.with_leaf);
  return "the server";
}

}  // namespace

std::string NotFinishedDetail(int skipped, int refused, int addresses) {
  std::string why;
  // One of three wordings is chosen by which cause is non-zero; the budget wording is used
  // whenever nothing was refused.
  if (refused == 0) {
    why =
        fmt::format("{} of {} were never spoken to, because this layer ran out of its own time budget first",
                    skipped, addresses);
  } else if (skipped > 0) {
    why = fmt::format(
        "{} of {} were never spoken to because this layer ran out of its own time budget, and {} more were refused by this run's own rule about where it may connect",
        skipped, addresses, refused);
  } else {
    why = fmt::format(
        "{} of {} were never spoken to, because this run's own rule about where it may connect refused them",
        refused, addresses);
  }
  return "no address completed a TLS handshake, and this layer did not finish trying: " + why +
         " - so this is a limit of this run rather than a finding about those servers";
}

std::string NameList(const Certificate& leaf) {
  std::vector<std::string> names = leaf.dns_names;
  names.insert(names.end(), leaf.ip_addresses.begin(), leaf.ip_addresses.end());
  // DNS names come before IP addresses. For example, five names with kNamesShown 3 give "a, b, c
  // and 2 more".
  if (names.size() <= kNamesShown) return fmt::format("{}", fmt::join(names, ", "));
  return fmt::format("{} and {} more", fmt::join(names.begin(), names.begin() + kNamesShown, ", "),
                     names.size() - kNamesShown);
}

std::string NameDetail(const NameTally& t) {
  std::string subject = SubjectOf(t);
  // With no not-covered leaf, this was reached only through common-name-only leaves, so t.first is
  // one of those.
  if (t.not_covered == 0) {
    return fmt::format(
        "{} presented a certificate with no subjectAltName, naming {} only in its common name - clients following RFC 9525 refuse that and older ones may still accept it, so whether this connection works depends on the client",
        subject, t.host);
  }
  // not_covered is above zero here, and NameTally::Count sets first to the first not-covered leaf,
  // so t.first is set.
  std::size_t count = t.first->dns_names.size() + t.first->ip_addresses.size();
  if (count == 0) {
    return fmt::format(
               "{} presented a certificate with no host name or address in its subjectAltName, so nothing in it covers {}",
               subject, t.host) +
           kFactOfServer;
  }
  // The wording follows the number of names the leaf lists.
  const char* how = count == 1 ? "and that does not cover" : "and none of those names covers";
  return fmt::format("{} presented a certificate for {}, {} {}", subject, NameList(*t.first), how, t.host) +
         kFactOfServer;
}

report::Certificate ToReport(const Certificate& c) {
  return report::Certificate{c.subject,    c.issuer,     c.dns_names,
                             c.not_before, c.not_after,  c.fingerprint_sh_a256,
                             c.is_ca,      c.self_signed};
}

}  // namespace lv::handshake
