/*
 * Decodes a compact JWT, JWS or JWE into a toolkit Outcome without verifying any signature. Read
 * prepares the token and parses the header; for a JWE it only checks that parts 2 to 5 decode,
 * while for a JWS it works out the payload (unencoded via b64, detached, nested via cty, or JSON
 * claims), decodes the signature, checks the algorithm against the signature's shape and reads the
 * claim times. Time, encoding and duplicate-name checks follow, and all checks are sorted into one
 * fixed order. Decode then builds the notes, checks, machine-readable data and view blocks from
 * that one Decoded record.
 */
#include <fmt/format.h>

#include "base/text.h"
#include "tool/jwt/internal.h"
#include "tool/jwt/jwt.h"
#include "tool/toolkit/data.h"

namespace lv::jwt {
namespace {

namespace d = toolkit::data;
using jsontext::Kind;
using jsontext::Value;
using toolkit::Check;

struct Payload {
  bool encrypted = false, detached = false, unencoded = false, nested = false;
  std::string bytes;
  // Set only when the payload parsed as a JSON object, so later claim and time steps run only for
  // real claims.
  std::optional<Value> claims;  // a JSON object that parsed
};

struct Decoded {
  Token token;
  Value header;
  Payload payload;
  std::optional<std::string> signature;
  std::vector<Named> names;
  std::vector<Moment> times;
  std::vector<Check> checks;
};

// A missing member and a non-string member both give nullopt, so "alg": 5 counts as naming no
// algorithm.
std::optional<std::string> TextMember(const Value& obj, std::string_view name) {
  const Value* v = Last(obj, name);
  if (v == nullptr || v->kind != Kind::kString) return std::nullopt;
  return v->text;
}

// Exact signature lengths in bytes for the algorithms whose size is fixed; any other algorithm
// gets nullopt and is matched by the later branches.
std::optional<std::int64_t> FixedSize(std::string_view alg) {
  static const std::pair<std::string_view, std::int64_t> kSizes[] = {
      {"HS256", 32}, {"HS384", 48}, {"HS512", 64}, {"ES256", 64}, {"ES384", 96}, {"ES512", 132}};
  for (auto [a, n] : kSizes) {
    if (a == alg) return n;
  }
  return std::nullopt;
}

// Recognises a DER SEQUENCE whose one-byte short or 0x81 length covers the rest and whose first
// element is an INTEGER; a 72-byte signature has b(1) equal to 70.
bool LooksDer(const std::string& sig) {
  if (sig.size() <= 7 || static_cast<unsigned char>(sig[0]) != 0x30) return false;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(sig[i]); };
  if (b(1) == sig.size() - 2) return b(2) == 0x02;
  if (b(1) == 0x81 && b(2) == sig.size() - 3) return b(3) == 0x02;
  return false;
}

void AlgorithmChecks(Decoded& dc) {
  auto alg = TextMember(dc.header, "alg");
  // Read sets dc.signature just before calling, so the dereference always has a value.
  const auto& sig = *dc.signature;
  if (!alg) {
    dc.checks.push_back(
        {"algorithm", status::kFail,
         "The header names no algorithm (alg), which a JWS has to (RFC 7515 section 4.1.1), so no library can check this token."});
    return;
  }
  // The match ignores case, so "None" is caught too, and the note adds that a case-sensitive
  // library reads it differently.
  if (text::EqualFoldASCII(*alg, "none")) {
    std::string s =
        "alg is none: the token is not signed, so anyone can write one like it, and a library must not accept it unless it was set up to (RFC 7518 section 3.6).";
    if (*alg != "none") {
      s += fmt::format(" It is written {}, which a library comparing case by case does not take for none.",
                       text::Quote(*alg));
    }
    if (!sig.empty())
      s += fmt::format(" It also carries a signature of {} bytes, where an unsigned token must carry none.",
                       sig.size());
    dc.checks.push_back({"algorithm", status::kFail, s});
    return;
  }
  if (sig.empty()) {
    dc.checks.push_back(
        {"signature", status::kFail,
         fmt::format(
             "alg is {} but the signature is empty, so the token was cut short or stripped of its signature.",
             text::Quote(*alg))});
    return;
  }
  // Every non-empty signature under a named algorithm other than none gets this unknown check,
  // before any shape check.
  dc.checks.push_back(
      {"signature", status::kUnknown,
       "Not checked: checking the signature needs the issuer's key, which this tool does not take."});
  auto n = static_cast<std::int64_t>(sig.size());
  // ES256 at 72 bytes that looks like DER gets the DER message; HS256 at 31 bytes gets the plain
  // size message.
  if (auto want = FixedSize(*alg); want && *want != n) {
    if (alg->starts_with("ES") && LooksDer(sig)) {
      dc.checks.push_back(
          {"signature_shape", status::kFail,
           fmt::format(
               "The signature is ASN.1 DER ({} bytes), the way ECDSA is written outside JOSE, but a JWS carries R and S side by side - {} bytes for {} (RFC 7518 section 3.4) - so a library refuses it.",
               n, *want, *alg)});
    } else {
      dc.checks.push_back({"signature_shape", status::kFail,
                           fmt::format("The signature is {} bytes, and {} makes {}, so a library refuses it.",
                                       n, *alg, *want)});
    }
  } else if ((alg->starts_with("RS") || alg->starts_with("PS")) && n < 256) {
    dc.checks.push_back(
        {"signature_shape", status::kWarn,
         fmt::format(
             "The signature is {} bytes, so the RSA key is about {} bits, and RFC 7518 section 3.3 requires 2048 or more.",
             n, n * 8)});
  } else if (*alg == "EdDSA" && n != 64 && n != 114) {
    dc.checks.push_back(
        {"signature_shape", status::kFail,
         fmt::format(
             "The signature is {} bytes, and EdDSA makes 64 with Ed25519 and 114 with Ed448 (RFC 8032), so a library refuses it.",
             n)});
  }
}

void ReadClaims(Decoded& dc) {
  auto parsed = jsontext::Parse(dc.payload.bytes);
  if (!parsed || parsed->value.kind != Kind::kObject) {
    dc.checks.push_back(
        {"claims", status::kWarn,
         "The payload is not a JSON object, so this is a signed message but not a JWT (RFC 7519 section 7.2) - it is shown as it is, and no claim in it is read."});
    return;
  }
  dc.payload.claims = std::move(parsed->value);
  // Duplicate names in the claims are tagged "payload" for DuplicateCheck and for withholding the
  // payload from DataOf.
  for (auto& dup : parsed->duplicates) dc.names.push_back({"payload", std::move(dup)});
}

const Moment* MomentOf(const Decoded& dc, std::string_view claim) {
  for (const auto& m : dc.times) {
    if (m.claim == claim) return &m;
  }
  return nullptr;
}

// now comes before the moment, its fraction of a second included.
bool Before(prose::Time now, const Moment& m) {
  // A time with a fraction is later than its whole second: with exp at 100 seconds and 500000000
  // nanos, now at 100 is still before it.
  return now < m.at || (now == m.at && m.nanos > 0);
}

// A present exp that is not a valid time adds no expiry check here; it is reported by the "times"
// check at the end.
void TimeChecks(Decoded& dc, prose::Time now) {
  const Moment* exp = MomentOf(dc, "exp");
  const Moment* nbf = MomentOf(dc, "nbf");
  const Moment* iat = MomentOf(dc, "iat");
  if (exp == nullptr) {
    dc.checks.push_back(
        {"expiry", status::kWarn,
         "The token has no expiry (exp), so nothing in it stops it being accepted for ever."});
  } else if (exp->ok) {
    if (Before(now, *exp)) {
      dc.checks.push_back(
          {"expiry", status::kPass,
           fmt::format("Valid for {} more, until {}.", prose::Span(now, exp->at), prose::Clock(exp->at))});
    } else {
      dc.checks.push_back(
          {"expiry", status::kFail,
           fmt::format(
               "Expired {} ago, at {} - from that moment on it must not be accepted (RFC 7519 section 4.1.4).",
               prose::Span(now, exp->at), prose::Clock(exp->at))});
    }
  }
  if (nbf != nullptr && nbf->ok) {
    if (Before(now, *nbf)) {
      dc.checks.push_back({"not_before", status::kFail,
                           fmt::format("Not valid yet - for {} more, until {} (RFC 7519 section 4.1.5).",
                                       prose::Span(now, nbf->at), prose::Clock(nbf->at))});
    } else {
      dc.checks.push_back(
          {"not_before", status::kPass, fmt::format("Valid since {}.", prose::Clock(nbf->at))});
    }
  }
  if (iat != nullptr && iat->ok && Before(now, *iat)) {
    dc.checks.push_back(
        {"issued_at", status::kWarn,
         fmt::format(
             "Issued {} from now, at {} - the clock of whoever issued it, or of this machine, is wrong.",
             prose::Span(now, iat->at), prose::Clock(iat->at))});
  }
  if (exp != nullptr && exp->ok) {
    // nbf is preferred over iat as the start; pairs compare seconds then nanos, so an exp equal to
    // that start also warns.
    const Moment* first = nbf != nullptr && nbf->ok ? nbf : iat != nullptr && iat->ok ? iat : nullptr;
    auto key = [](const Moment* m) { return std::pair(m->at, m->nanos); };
    if (first != nullptr && !(key(first) < key(exp))) {
      dc.checks.push_back(
          {"time_order", status::kWarn,
           fmt::format(
               "It expires ({}) no later than its {} ({}), so there was never a moment it could be accepted.",
               prose::Clock(exp->at), first->claim, prose::Clock(first->at))});
    }
  }
  std::vector<std::string> bad;
  for (const auto& m : dc.times) {
    if (!m.ok) bad.push_back(m.claim);
  }
  if (!bad.empty()) {
    dc.checks.push_back(
        {"times", status::kWarn,
         fmt::format(
             "{}: not a number of seconds since 1970 between the years 1 and 9999 (RFC 7519 section 2), so not read as a time.",
             prose::Joined(bad))});
  }
}

// Joins each part's issues, e.g. "has part 1 that is padded with =, and has part 3 that uses + or
// / of standard base64".
void EncodingCheck(Decoded& dc) {
  if (dc.token.issues.empty()) return;
  std::string s = "The token ";
  bool first = true;
  for (const auto& i : dc.token.issues) {
    std::vector<std::string> phrases;
    if (i.padded) phrases.push_back("is padded with =");
    if (i.standard) phrases.push_back("uses + or / of standard base64");
    if (i.loose) phrases.push_back("ends in bits that should be zero");
    std::string joined;
    for (const auto& p : phrases) joined += (joined.empty() ? "" : " and ") + p;
    s += (first ? "" : ", and ") + fmt::format("has part {} that {}", i.part, joined);
    first = false;
  }
  s +=
      ". A JWS is base64url without padding (RFC 7515 section 2), so a strict library refuses this token and a lenient one reads it.";
  dc.checks.push_back({"encoding", status::kWarn, s});
}

void DuplicateCheck(Decoded& dc) {
  if (dc.names.empty()) return;
  std::vector<std::string> items;
  // Lists at most five duplicates; with eight, the last item reads "3 more".
  for (std::size_t i = 0; i < dc.names.size() && i < 5; ++i) {
    const auto& n = dc.names[i];
    items.push_back(fmt::format("{} in the {}{}", text::Quote(n.dup.name), n.in,
                                n.dup.path.empty() ? "" : fmt::format(" (at {})", n.dup.path)));
  }
  if (dc.names.size() > 5) items.push_back(fmt::format("{} more", dc.names.size() - 5));
  dc.checks.push_back(
      {"duplicate_names", status::kWarn,
       "Carried twice: " + prose::Joined(items) +
           ". A library may refuse such a token or take the last one (RFC 7515 section 4, RFC 7519 section 4), so two libraries can read it differently."});
}

Result<Decoded> Read(std::string_view raw, prose::Time now) {
  Decoded dc;
  auto token = Prepare(raw);
  if (!token) return Fail(token.error());
  dc.token = std::move(*token);
  auto head = DecodePart(dc.token, 1);
  if (!head) return Fail(head.error());
  auto parsed = jsontext::Parse(*head);
  if (!parsed) return Fail(toolkit::Refuse("the token has a header (part 1) that " + parsed.error().Text()));
  if (parsed->value.kind != Kind::kObject) {
    return Fail(toolkit::Refuse("the token has a header (part 1) that is JSON but not an object"));
  }
  dc.header = std::move(parsed->value);
  for (auto& dup : parsed->duplicates) dc.names.push_back({"header", std::move(dup)});
  // For a JWE every part 2 to 5 must decode or the whole token is refused; the payload stays
  // unread, so no algorithm or time checks run.
  if (dc.token.encrypted) {
    for (int n = 2; n <= 5; ++n) {
      if (auto p = DecodePart(dc.token, n); !p) return Fail(p.error());
    }
    dc.payload.encrypted = true;
    dc.checks.push_back(
        {"encrypted", status::kUnknown,
         "The payload is encrypted (JWE) - reading it needs the recipient's key, which this tool does not take."});
    if (!TextMember(dc.header, "enc")) {
      dc.checks.push_back(
          {"algorithm", status::kFail,
           "The header names no content encryption (enc), which a JWE has to (RFC 7516 section 4.1.2)."});
    }
  } else {
    const Value* b64 = Last(dc.header, "b64");
    // Only the JSON boolean false switches the payload off base64; the string "false" does not.
    if (b64 != nullptr && b64->kind == Kind::kBoolean && b64->text == "false") {
      dc.payload.unencoded = true;
      // parts[1] is the second part, taken as raw text without decoding; an empty one means a
      // detached payload, whose claims are not read.
      dc.payload.bytes = dc.token.parts[1];
      dc.payload.detached = dc.payload.bytes.empty();
      const Value* crit = Last(dc.header, "crit");
      bool named = false;
      // A missing or non-array crit gives an empty loop, so b64 counts as not named.
      for (const auto& item : crit && crit->kind == Kind::kArray ? crit->items : std::vector<Value>{}) {
        named |= item.kind == Kind::kString && item.text == "b64";
      }
      if (!named) {
        dc.checks.push_back(
            {"unencoded", status::kWarn,
             "The header says \"b64\": false and its \"crit\" does not name b64, so a library that does not know b64 reads the payload as base64 and gets something else (RFC 7797 section 6)."});
      }
      if (!dc.payload.detached) ReadClaims(dc);
    } else if (dc.token.parts[1].empty()) {
      dc.payload.detached = true;
    } else {
      auto p = DecodePart(dc.token, 2);
      if (!p) return Fail(p.error());
      dc.payload.bytes = std::move(*p);
      auto cty = TextMember(dc.header, "cty");
      // With cty JWT the payload is another token, so no claims are read and no time checks
      // follow.
      if (cty && text::EqualFoldASCII(*cty, "JWT")) {
        dc.payload.nested = true;
      } else {
        ReadClaims(dc);
      }
    }
    auto sig = DecodePart(dc.token, 3);
    if (!sig) return Fail(sig.error());
    dc.signature = std::move(*sig);
    AlgorithmChecks(dc);
    // Times are read only for a JWS whose payload parsed as claims; a JWE never sets claims, so
    // TimeChecks below is skipped for it.
    if (dc.payload.claims) dc.times = ReadTimes(*dc.payload.claims);
  }
  if (dc.payload.claims) TimeChecks(dc, now);
  EncodingCheck(dc);
  DuplicateCheck(dc);
  // Checks are sorted by this list of ids, whatever order they were added in.
  static constexpr std::string_view kOrder[] = {
      "algorithm",  "signature", "signature_shape", "encrypted", "expiry",    "not_before",     "issued_at",
      "time_order", "times",     "claims",          "encoding",  "unencoded", "duplicate_names"};
  toolkit::SortChecks(dc.checks, kOrder);
  return dc;
}

bool Repeated(const Decoded& dc, std::string_view in) {
  for (const auto& n : dc.names) {
    if (n.in == in) return true;
  }
  return false;
}

Value DataOf(const Decoded& dc) {
  auto times = d::Object();
  for (std::string_view claim : {"iat", "nbf", "exp"}) {
    const Moment* m = MomentOf(dc, claim);
    // A claim that is absent or not a valid time is written as null.
    times.Set(std::string(claim), m && m->ok ? d::Str(prose::RFC3339(m->at, m->nanos)) : d::Null());
  }
  const auto& p = dc.payload;
  bool no_payload_size = p.encrypted || p.detached;
  // The header or payload is null when it carried a duplicate name; payload_bytes is null for
  // encrypted or detached payloads and otherwise counts the decoded or raw unencoded bytes.
  return d::Object()
      .Set("form", d::Str(dc.token.encrypted ? "jwe" : "jws"))
      .Set("header", Repeated(dc, "header") ? d::Null() : d::Str(dc.header.Compact()))
      .Set("payload", p.claims && !Repeated(dc, "payload") ? d::Str(p.claims->Compact()) : d::Null())
      .Set("payload_bytes", no_payload_size ? d::Null() : d::Int(static_cast<std::int64_t>(p.bytes.size())))
      .Set("signature_bytes",
           dc.signature ? d::Int(static_cast<std::int64_t>(dc.signature->size())) : d::Null())
      .Set("times", times.Take())
      .Take();
}

// A default status when no check has that id.
status::Status StatusOf(const std::vector<Check>& checks, std::string_view id) {
  for (const auto& c : checks) {
    if (c.id == id) return c.status;
  }
  return {};
}

std::string FormOf(const Decoded& dc) {
  if (dc.token.encrypted) return "Encrypted (JWE), 5 parts";
  if (auto alg = TextMember(dc.header, "alg"); alg && text::EqualFoldASCII(*alg, "none"))
    return "Unsigned (alg none), 3 parts";
  return "Signed (JWS), 3 parts";
}

toolkit::Block TokenBlock(const Decoded& dc) {
  toolkit::Block token{.kind = std::string(toolkit::kFields), .title = "Token"};
  token.fields.push_back({"Form", FormOf(dc)});
  static const std::pair<std::string_view, std::string_view> kMembers[] = {{"alg", "Algorithm"},
                                                                           {"enc", "Encryption"},
                                                                           {"typ", "Type"},
                                                                           {"cty", "Content type"},
                                                                           {"kid", "Key ID"}};
  for (auto [name, label] : kMembers) {
    if (const Value* v = Last(dc.header, name)) {
      // A non-string member is shown as compact JSON, so "kid": 7 appears as 7.
      token.fields.push_back({std::string(label), v->kind == Kind::kString ? v->text : v->Compact()});
    }
  }
  if (dc.signature) {
    token.fields.push_back(
        {"Signature",
         dc.signature->empty()
             ? "none"
             : prose::Count(static_cast<std::int64_t>(dc.signature->size()), "byte") + ", not checked"});
  }
  token.fields.push_back({"Length", prose::Count(static_cast<std::int64_t>(dc.token.length), "character")});
  return token;
}

toolkit::Block TimesBlock(const Decoded& dc, prose::Time now) {
  toolkit::Block times{.kind = std::string(toolkit::kFields), .title = "Times"};
  static const std::pair<std::string_view, std::string_view> kChecks[] = {
      {"exp", "expiry"}, {"nbf", "not_before"}, {"iat", "issued_at"}};
  for (const auto& m : dc.times) {
    std::string label = fmt::format("{} ({})", m.label, m.claim);
    if (!m.ok) {
      times.fields.push_back({label, "not a time", "", status::kWarn});
      continue;
    }
    status::Status s;
    for (auto [claim, id] : kChecks) {
      // The time takes the status of its matching check, so exp shows expiry's status; other
      // claims keep the default.
      if (claim == m.claim) s = StatusOf(dc.checks, id);
    }
    times.fields.push_back({label, prose::Clock(m.at), prose::Distance(now, m.at), s});
  }
  return times;
}

toolkit::Block PayloadText(std::string body) {
  return {.kind = std::string(toolkit::kText), .title = "Payload", .body = std::move(body)};
}

// Order matters: a non-UTF-8 nested token shows only its byte count, and text is shown only after
// the claim, encrypted and detached cases are ruled out.
toolkit::Block PayloadBlock(const Payload& p) {
  if (p.encrypted)
    return PayloadText("Encrypted - reading it needs the recipient's key, which this tool does not take.");
  if (p.detached)
    return PayloadText(
        "Detached - it travels apart from the token and is not part of it (RFC 7515 appendix F).");
  if (p.claims)
    return {.kind = std::string(toolkit::kCode),
            .title = "Payload",
            .language = "json",
            .body = p.claims->Indent()};
  if (!text::ValidUTF8(p.bytes))
    return PayloadText(fmt::format("{} that are not UTF-8 text, so they are not shown.",
                                   prose::Count(static_cast<std::int64_t>(p.bytes.size()), "byte")));
  if (p.nested)
    return {.kind = std::string(toolkit::kCode),
            .title = "Payload - another token (cty JWT)",
            .language = "text",
            .body = p.bytes};
  return {.kind = std::string(toolkit::kCode), .title = "Payload", .language = "text", .body = p.bytes};
}

std::vector<toolkit::Block> ViewOf(const Decoded& dc, prose::Time now) {
  std::vector<toolkit::Block> out{TokenBlock(dc)};
  // The Times block appears only when claim times were read, so JWE and non-claim payloads have
  // none.
  if (!dc.times.empty()) out.push_back(TimesBlock(dc, now));
  out.push_back({.kind = std::string(toolkit::kCode),
                 .title = "Header",
                 .language = "json",
                 .body = dc.header.Indent()});
  out.push_back(PayloadBlock(dc.payload));
  return out;
}

}  // namespace

Result<toolkit::Outcome> Decode(std::string_view raw, prose::Time now) {
  auto dc = Read(raw, now);
  if (!dc) return Fail(dc.error());
  toolkit::Outcome out;
  // The notes come from Prepare and hold none of the checks' findings.
  out.notes = dc->token.notes;
  out.checks = dc->checks;
  out.data = DataOf(*dc);
  out.view = ViewOf(*dc, now);
  return out;
}

}  // namespace lv::jwt
