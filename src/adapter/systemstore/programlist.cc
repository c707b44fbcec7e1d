/*
 * Reads the root program list that Windows keeps in the registry and decides whether that list can
 * rule out a root Windows might fetch. ProgramListFrom decodes the binary sync time, then either
 * records why the encoded value was unusable or walks it with ParseTrustList. The walk goes
 * through the PKCS #7 envelope, its trust-list content, and each entry's subject identifier with
 * its key and issuer-name attributes. Failures become a sentence in unreadable rather than an
 * error, and CannotRuleOut turns an unreadable list or a missing, future or old date into a
 * reason.
 */
#include <fmt/format.h>

#include "adapter/probe/der.h"
#include "adapter/systemstore/windows.h"

namespace lv::systemstore {
namespace {

namespace der = probe::der;
using Elements = std::vector<der::Element>;

constexpr std::uint32_t kBinary = 3;
// The largest encoded value accepted; a larger or empty value is reported as unreadable before
// parsing.
constexpr std::size_t kMostBytes = 16777216;
// Attribute types under this arc are read as properties, and the suffix after it picks the set an
// attribute fills.
const char* k_property_arc = "1.3.6.1.4.1.311.10.11.";

Result<Elements> Children(const der::Element& e) {
  auto c = der::Children(e.content);
  if (!c) return Fail("the list could not be read: an element runs past its end");
  return *c;
}

// The one sequence that fills bytes, named what for the errors.
Result<Elements> SequenceOf(std::span<const std::uint8_t> bytes, const char* what) {
  // der::Next advances bytes past the element it reads, so any leftover bytes mean trailing data
  // and are rejected.
  auto e = der::Next(bytes);
  if (!e || !bytes.empty())
    return Fail(fmt::format("{} could not be read: it is not one whole DER element", what));
  if (e->tag != der::kSequence) return Fail(fmt::format("{} is not a sequence", what));
  return Children(*e);
}

Result<void> Add(ProgramList& list, const der::Element& entry) {
  auto parts = Children(entry);
  if (!parts) return Fail(parts.error());
  // The first part must be a nonempty octet string. It is stored hex-encoded in subjects, where
  // Judge looks up a root's SHA-1 fingerprint.
  if (parts->empty() || (*parts)[0].tag != der::kOctetString || (*parts)[0].content.empty()) {
    return Fail("an entry carries no subject identifier");
  }
  list.subjects.insert(der::Hex((*parts)[0].content));
  if (parts->size() < 2) return {};
  if ((*parts)[1].tag != der::kSet) return Fail("an entry carries attributes that are not a set");
  auto attributes = Children((*parts)[1]);
  if (!attributes) return Fail(attributes.error());
  for (const auto& attribute : *attributes) {
    auto pieces = Children(attribute);
    if (!pieces) return Fail(pieces.error());
    if (attribute.tag != der::kSequence || pieces->size() < 2 || (*pieces)[1].tag != der::kSet) {
      return Fail("an attribute carries no set of values");
    }
    auto oid = (*pieces)[0].tag == der::kOID ? der::OID((*pieces)[0].content) : std::nullopt;
    if (!oid) return Fail("an attribute type could not be read: it is not an object identifier");
    const std::string& type = *oid;
    auto values = Children((*pieces)[1]);
    if (!values) return Fail(values.error());
    // Every attribute's value set is checked, even for types outside the arc that are skipped
    // next, so one malformed attribute fails the whole list.
    if (values->empty() || (*values)[0].tag != der::kOctetString)
      return Fail(fmt::format("property {} carries no value", type));
    if (!type.starts_with(k_property_arc)) continue;
    std::string property = type.substr(std::string(k_property_arc).size());
    // Property 20 fills the key-identifier set and 29 fills the issuer-name set, both hex-encoded,
    // the forms NamesIssuerOf looks up.
    if (property == "20") list.keys.insert(der::Hex((*values)[0].content));
    if (property == "29") list.names.insert(der::Hex((*values)[0].content));
  }
  return {};
}

// The fields of the list in order, the optional ones skipped when absent.
Result<ProgramList> TrustedSubjects(const Elements& fields) {
  // The is lambda tests the tag at the cursor without moving it, so each optional field is skipped
  // by its tag alone.
  std::size_t at = 0;
  auto is = [&](std::uint8_t tag) { return at < fields.size() && fields[at].tag == tag; };
  if (is(der::kInteger)) ++at;  // version
  if (!is(der::kSequence)) return Fail("the list carries no subject usage");
  ++at;
  if (is(der::kOctetString)) ++at;  // list identifier
  if (is(der::kInteger)) ++at;      // sequence number
  if (!is(der::kUTCTime) && !is(der::kGeneralizedTime)) return Fail("the list carries no date");
  ++at;
  if (is(der::kUTCTime) || is(der::kGeneralizedTime)) ++at;  // next update
  if (!is(der::kSequence)) return Fail("the list carries no subject algorithm");
  ++at;
  if (!is(der::kSequence)) return Fail("the list carries no entries");
  auto entries = Children(fields[at]);
  if (!entries) return Fail(entries.error());
  ProgramList list;
  for (const auto& entry : *entries) {
    if (auto added = Add(list, entry); !added) return Fail(added.error());
  }
  // Entries that name no root still fail the parse, so a list returned here always has subjects.
  if (list.subjects.empty()) return Fail("the list names no root at all");
  return list;
}

std::string DateOf(report::Instant t) {
  auto day = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd{day};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

}  // namespace

Result<ProgramList> ParseTrustList(std::span<const std::uint8_t> encoded_ctl) {
  auto outer = SequenceOf(encoded_ctl, "the outer envelope");
  if (!outer) return Fail(outer.error());
  if (outer->size() < 2 || (*outer)[0].tag != der::kOID ||
      der::OID((*outer)[0].content) != "1.2.840.113549.1.7.2" || (*outer)[1].tag != der::kExplicit0) {
    return Fail("the value is not a signed PKCS #7 message");
  }
  auto signed_data = SequenceOf((*outer)[1].content, "the signed data");
  if (!signed_data) return Fail(signed_data.error());
  if (signed_data->size() < 3 || (*signed_data)[2].tag != der::kSequence)
    return Fail("the signed data carries no content");
  auto content = Children((*signed_data)[2]);
  if (!content) return Fail(content.error());
  if (content->size() < 2 || (*content)[0].tag != der::kOID ||
      der::OID((*content)[0].content) != "1.3.6.1.4.1.311.10.1" || (*content)[1].tag != der::kExplicit0) {
    return Fail("the signed content is not a certificate trust list");
  }
  // The trust list sits inside an explicit [0] wrapper, so its content is parsed again as exactly
  // one sequence.
  auto inner = (*content)[1].content;
  auto list = der::Next(inner);
  if (!list || !inner.empty())
    return Fail("the certificate trust list could not be read: it is not one whole DER element");
  if (list->tag != der::kSequence) return Fail("the certificate trust list is not a sequence");
  auto fields = Children(*list);
  if (!fields) return Fail(fields.error());
  return TrustedSubjects(*fields);
}

ProgramList ProgramListFrom(const Result<RegistryValue>& encoded_ctl,
                            const std::optional<RegistryValue>& last_sync) {
  ProgramList list;
  // Only an eight-byte binary value is read as a sync time. Anything else leaves synced at its
  // default, which CannotRuleOut reports as no date.
  if (last_sync && last_sync->type == kBinary && last_sync->data.size() == 8) {
    std::uint64_t ticks = 0;
    // The bytes are little-endian: the loop shifts in the last byte first, so data
    // {1,0,0,0,0,0,0,0} gives ticks 1.
    for (int i = 7; i >= 0; --i) ticks = (ticks << 8) | last_sync->data[static_cast<std::size_t>(i)];
    // 100-nanosecond intervals since 1601-01-01, which is 11644473600 seconds before 1970.
    auto since1970 =
        std::chrono::seconds(static_cast<std::int64_t>(ticks / 10000000)) - std::chrono::seconds(11644473600);
    // The integer division drops sub-second ticks. For example, ticks of 116444736000000000 give
    // 11644473600 seconds, which is the 1970 epoch.
    list.synced = report::Instant(std::chrono::duration_cast<report::Instant::duration>(since1970));
  }
  if (!encoded_ctl) {
    const auto& err = encoded_ctl.error();
    const char* how = Is(err, kErrKeyAbsent)      ? "could not be located ({})"
                      : Is(err, kErrKeyNotOpened) ? "could not be opened in the registry ({})"
                                                  : "could not be read from the registry ({})";
    list.unreadable = fmt::format(fmt::runtime(how), err.Text());
    return list;
  }
  auto problem = [&]() -> std::optional<std::string> {
    if (encoded_ctl->type != kBinary)
      return fmt::format("the value EncodedCtl is of registry type {} rather than binary", encoded_ctl->type);
    if (encoded_ctl->data.empty() || encoded_ctl->data.size() > kMostBytes)
      return fmt::format("the value EncodedCtl holds {} bytes", encoded_ctl->data.size());
    return std::nullopt;
  }();
  if (problem) {
    list.unreadable = fmt::format("could not be read from the registry ({})", *problem);
    return list;
  }
  auto parsed = ParseTrustList(encoded_ctl->data);
  if (!parsed) {
    list.unreadable = fmt::format("could not be parsed ({})", parsed.error().Text());
    return list;
  }
  // The sync time is decoded before the value is checked, so it is kept on the parsed list and on
  // every unreadable one.
  parsed->synced = list.synced;
  return *parsed;
}

// Why the list cannot rule out a root Windows would fetch; nullopt when it can.
std::optional<std::string> CannotRuleOut(const ProgramList& list, report::Instant now) {
  std::string copy = "this machine's copy of Microsoft's root program list";
  if (list.unreadable) return copy + " " + *list.unreadable;
  if (list.synced == report::Instant{})
    return "this machine records no date for its copy of Microsoft's root program list";
  if (list.synced > now)
    return copy + " is dated " + DateOf(list.synced) + ", later than this machine's clock";
  // The list rules out a fetch only if it is readable, dated, not in the future, and no older than
  // kListFresh. The tests treat one day as fresh and 45 days as stale.
  if (now - list.synced > kListFresh) {
    return copy + " was last brought up to date on " + DateOf(list.synced) +
           ", too long ago to rule out a root added since";
  }
  return std::nullopt;
}

}  // namespace lv::systemstore
