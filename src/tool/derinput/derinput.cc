/*
 * Turns raw user text into DER objects for a Kind. Text holding "-----BEGIN " goes through the PEM
 * reader, and anything else through the bare reader, which strips quotes and then tries the kind's
 * own bare hook, base64 and DER in that order. Each path gathers notes on skipped blocks, stray
 * text and broken blocks, and ends in a refusal when nothing was taken. A PEM attempt that fails
 * on text with literal backslash-n pairs is retried with those pairs turned into line breaks. The
 * remaining helpers put PEM types into words and name the tool that reads each type.
 */
#include "tool/derinput/derinput.h"

#include <fmt/format.h>

#include "base/text.h"
#include "core/base64/base64.h"
#include "tool/derinput/pem.h"
#include "tool/prose/prose.h"

namespace lv::derinput {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool Base64Like(std::string_view s) {
  for (char c : s) {
    // Spaces and tabs are not accepted here, though DecodeBase64 would skip them, so text with an
    // inner space falls through to the DER test.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '-' || c == '/' || c == '_' || c == '=' || c == '\r' || c == '\n';
    if (!ok) return false;
  }
  return true;
}

bool PrivateKey(std::string_view type) {
  // Matches every type ending in PRIVATE KEY, from the bare label to prefixed ones such as RSA
  // PRIVATE KEY or EC PRIVATE KEY.
  return type.size() > 10 && type.ends_with("PRIVATE KEY");
}

std::string SkippedNote(const Skipped& s) {
  std::string tail;
  // A private key's note points to no tool; other types get a pointer only when ReadBy names one.
  if (PrivateKey(s.type)) {
    tail = " and is not shown";
  } else if (auto by = ReadBy(s.type)) {
    tail = fmt::format(" - linkvetter tool {} reads it", *by);
  }
  return fmt::format("Block {} of the input, {}, was not read{}.", s.block, BlockWords(s.type), tail);
}

std::string NoneTaken(const Kind& k, const std::vector<Skipped>& skipped) {
  std::vector<std::string> words;
  std::vector<std::string_view> tools;
  std::string pointers;
  // Each tool is pointed to once, at the first skipped block it reads, even when several skipped
  // blocks share it.
  for (const auto& s : skipped) {
    words.push_back(BlockWords(s.type));
    auto by = ReadBy(s.type);
    if (by && std::find(tools.begin(), tools.end(), *by) == tools.end()) {
      tools.push_back(*by);
      pointers += fmt::format(" linkvetter tool {} reads {}.", *by, words.back());
    }
  }
  return fmt::format("The input holds no {} - its PEM {} {}.{}", k.thing,
                     skipped.size() == 1 ? "block is" : "blocks are", prose::Joined(words), pointers);
}

std::string BrokenCount(int b) {
  // Agrees the verb with the count: 1 gives "1 block that starts", 3 gives "3 blocks that start".
  return fmt::format("{} that start{}", prose::Count(b, "block"), b == 1 ? "s" : "");
}

// g++ 12 at -O2 loses track of a moved std::string's local buffer and reports a false out-of-bounds copy.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
Result<Input> ReadPem(const Kind& k, std::string_view raw) {
  Input in{.form = "pem"};
  auto found = DecodePEM(raw);
  int number = 0;
  // number counts well-formed blocks from 1, so a broken block earlier in the text takes no
  // number.
  for (const auto& b : found.blocks) {
    ++number;
    Taken t = k.reads(number, b);
    if (t.took) {
      in.objects.push_back(std::move(t.der));
      if (!t.note.empty()) in.notes.push_back(std::move(t.note));
    } else {
      in.skipped.push_back({number, b.type});
      in.notes.push_back(SkippedNote(in.skipped.back()));
    }
  }
  if (found.outside) in.notes.push_back("Text outside the PEM blocks was not read.");
  // begins counts every BEGIN marker, even mid-line or broken ones, so the difference is the count
  // of blocks that could not be read.
  int broken = found.begins - static_cast<int>(found.blocks.size());
  if (broken > 0) {
    in.notes.push_back(
        fmt::format("{} like PEM could not be read: an END line is missing or the base64 inside is broken.",
                    BrokenCount(broken)));
  }
  // Taking any object is success; otherwise skipped blocks are named, and only with no well-formed
  // block at all does the broken count form the refusal.
  if (!in.objects.empty()) return in;
  if (!in.skipped.empty()) return Fail(toolkit::Refuse(NoneTaken(k, in.skipped)));
  // Kind::Read calls ReadPem only when a BEGIN marker is present and no block was read here, so
  // broken is at least 1.
  return Fail(toolkit::Refuse(fmt::format(
      "The input has {} like PEM, and none could be read: an END line is missing or the base64 inside is broken.",
      BrokenCount(broken))));
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

Result<Input> ReadBare(const Kind& k, std::string_view raw) {
  std::string_view t = Trim(raw);
  std::string quote_note;
  // One pair of quotes is removed, and the text inside is trimmed again, so input made of a quoted
  // blank counts as empty.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    t = Trim(t.substr(1, t.size() - 2));
    quote_note = "Took off the quotes around the input.";
  }
  auto with_quote_note = [&](Input in) {
    if (!quote_note.empty()) in.notes.insert(in.notes.begin(), quote_note);
    return in;
  };
  if (t.empty()) {
    return Fail(
        toolkit::Refuse(fmt::format("The input is empty - give it a {} in PEM, base64 or DER.", k.thing)));
  }
  if (k.bare) {
    // nullopt leaves the input to the default forms; a value is final, either its refusal or its
    // Input with the quote note added.
    if (auto handled = k.bare(t)) {
      if (!*handled) return Fail(handled->error());
      return with_quote_note(std::move(**handled));
    }
  }
  // Base64 is tried before DER, so input made only of base64 characters is never taken as DER.
  if (Base64Like(t)) {
    auto bytes = DecodeBase64(t);
    if (!bytes) {
      return Fail(toolkit::Refuse(
          fmt::format("The input has no PEM block ({}) and does not decode as base64.", k.header)));
    }
    return with_quote_note(Input{.form = "base64", .objects = {std::move(*bytes)}});
  }
  // Tests and keeps the untrimmed raw, so every byte after the leading 0x30, trailing ones
  // included, stays in the object.
  if (!raw.empty() && static_cast<unsigned char>(raw.front()) == 0x30) {
    return with_quote_note(Input{.form = "der", .objects = {std::string(raw)}});
  }
  return Fail(toolkit::Refuse(
      fmt::format("The input is not a {}: it has no PEM block ({}), it is not base64 and it is not DER.",
                  k.thing, k.header)));
}

}  // namespace

// g++ 12 at -O2 loses track of a moved std::string's local buffer and reports a false out-of-bounds copy.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
Result<Input> Kind::Read(std::string_view raw) const {
  // No BEGIN marker anywhere means the PEM reader is skipped entirely.
  if (raw.find(kBegin) == std::string_view::npos) return ReadBare(*this, raw);
  auto first = ReadPem(*this, raw);
  // The retry happens only when the first pass failed and the text holds a backslash followed by
  // n.
  if (first || raw.find("\\n") == std::string_view::npos) return first;
  std::string unescaped;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
      unescaped += '\n';
      ++i;
    } else {
      unescaped += raw[i];
    }
  }
  auto second = ReadPem(*this, unescaped);
  // A failed retry reports the first error, which describes the text as it was given.
  if (!second) return first;
  second->notes.insert(second->notes.begin(), "Read each \\n written in the text as a line break.");
  return second;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

std::string_view Unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string clean;
  for (char c : text) {
    // White space is removed before decoding, so line-wrapped or spaced base64 decodes as one run.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  }
  using base64::Alphabet;
  // Tried in this order: standard then URL-safe alphabet, each with true and then false as the
  // second option; the first decode that succeeds wins.
  for (auto o :
       {base64::Options{Alphabet::kStandard, true, true}, base64::Options{Alphabet::kStandard, false, true},
        base64::Options{Alphabet::kURL, true, true}, base64::Options{Alphabet::kURL, false, true}}) {
    if (auto bytes = base64::Decode(clean, o)) return std::move(*bytes);
  }
  return std::nullopt;
}

std::string BlockWords(std::string_view type) {
  // clang-format off
  static const std::pair<std::string_view, std::string_view> kWords[] = {
      {"CERTIFICATE", "a certificate"}, {"X509 CERTIFICATE", "a certificate"}, {"TRUSTED CERTIFICATE", "a certificate"},
      {"CERTIFICATE REQUEST", "a certificate request (CSR)"}, {"NEW CERTIFICATE REQUEST", "a certificate request (CSR)"},
      {"X509 CRL", "a revocation list (CRL)"}, {"PUBLIC KEY", "a public key"}, {"RSA PUBLIC KEY", "a public key"},
      {"PKCS7", "a PKCS #7 bundle"}, {"CMS", "a PKCS #7 bundle"},
      {"DH PARAMETERS", "key parameters"}, {"EC PARAMETERS", "key parameters"},
  };
  // clang-format on
  for (auto [t, w] : kWords) {
    if (t == type) return std::string(w);
  }
  if (PrivateKey(type)) return "a private key";
  return "a block of a kind this tool does not read";
}

std::optional<std::string_view> ReadBy(std::string_view type) {
  if (type == "CERTIFICATE" || type == "X509 CERTIFICATE" || type == "TRUSTED CERTIFICATE") return "cert";
  if (type == "CERTIFICATE REQUEST" || type == "NEW CERTIFICATE REQUEST") return "csr";
  return std::nullopt;
}

std::optional<toolkit::Check> PrivateKeyCheck(const std::vector<Skipped>& skipped) {
  std::vector<std::string> numbers;
  for (const auto& s : skipped) {
    if (s.type.ends_with("PRIVATE KEY")) numbers.push_back(std::to_string(s.block));
  }
  if (numbers.empty()) return std::nullopt;
  bool one = numbers.size() == 1;
  // One block reads "Block 2 of the input is a private key"; several take the plural and "are
  // each".
  return toolkit::Check{
      "private_key", status::kWarn,
      fmt::format(
          "{} {} of the input {} a private key. It was not read and is not shown here - a private key belongs on the machine that uses it, and a file that carries one should not be handed around.",
          one ? "Block" : "Blocks", prose::Joined(numbers), one ? "is" : "are each")};
}

}  // namespace lv::derinput
