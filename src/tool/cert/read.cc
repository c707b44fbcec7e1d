/*
 * Turns raw input into the decoder's Input. derinput splits the input into DER objects, using
 * Reads to pick which PEM blocks are certificates and Bare for a bracketed JSON array. Every
 * object then becomes a numbered Entry, and ReadAll parses these across threads. Each Entry ends
 * with either its parsed certificate, key and Facts, or a reason in err. When no entry parses,
 * NoneReadable picks a refusal from the input's form and count, and that refusal is returned
 * instead of the Input.
 */
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include <fmt/format.h>

#include "core/jsontext/parse.h"
#include "tool/cert/internal.h"
#include "tool/certfacts/keyed.h"

namespace lv::cert {
namespace {

// The length of the first DER element of s, when its header can be read.
std::optional<std::size_t> FirstElement(std::string_view s) {
  if (s.size() < 2) return std::nullopt;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  std::size_t len = b(1), head = 2;
  if (len & 0x80) {
    std::size_t n = len & 0x7f;
    if (n == 0 || n > 4 || s.size() < 2 + n) return std::nullopt;
    len = 0;
    // Short form keeps the second byte as the length. In long form its low bits give 1 to 4
    // following length bytes: 30 82 01 2c gives head 4 and len 300, so 304.
    for (std::size_t i = 0; i < n; ++i) len = (len << 8) | b(2 + i);
    head += n;
  }
  if (head + len > s.size()) return std::nullopt;
  return head + len;
}

derinput::Taken Reads(int number, const derinput::Block& b) {
  if (b.type == "TRUSTED CERTIFICATE") {
    auto n = FirstElement(b.bytes);
    // The certificate is cut out and a note given only when the first element is shorter than the
    // block. Otherwise the whole block is passed on unchanged, without a note.
    if (n && *n < b.bytes.size()) {
      return {
          true, b.bytes.substr(0, *n),
          fmt::format(
              "Block {} of the input is a TRUSTED CERTIFICATE: its certificate was read, and the trust settings OpenSSL keeps after it were not.",
              number)};
    }
    return {true, b.bytes, ""};
  }
  // Any other block type gets a default Taken and is not read as a certificate here.
  if (b.type == "CERTIFICATE" || b.type == "X509 CERTIFICATE") return {true, b.bytes, ""};
  return {};
}

constexpr std::string_view kNotX5C =
    "The input starts with [ but is not a JSON array of base64 certificates (an x5c), or the array is empty.";

// Gives nullopt when the input does not start with [. Past that point, a non-array, an empty array
// or any non-string item refuses the whole input.
std::optional<Result<derinput::Input>> Bare(std::string_view trimmed) {
  if (!trimmed.starts_with("[")) return std::nullopt;
  auto parsed = jsontext::Parse(trimmed);
  if (!parsed || parsed->value.kind != jsontext::Kind::kArray || parsed->value.items.empty()) {
    return Fail(toolkit::Refuse(std::string(kNotX5C)));
  }
  derinput::Input in{.form = "x5c"};
  for (const auto& item : parsed->value.items) {
    if (item.kind != jsontext::Kind::kString) return Fail(toolkit::Refuse(std::string(kNotX5C)));
    // An item that is not base64 becomes empty bytes, which ReadOne reports as not base64, rather
    // than failing the whole array.
    in.objects.push_back(derinput::DecodeBase64(item.text).value_or(std::string()));
  }
  return in;
}

bool IsRequest(const std::string& der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509_REQ* req = d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size()));
  // This counts as a request only when the whole buffer is one CSR with no trailing bytes.
  bool ok = req != nullptr && p == reinterpret_cast<const unsigned char*>(der.data()) + der.size();
  X509_REQ_free(req);
  return ok;
}

Error NoneReadable(const Input& in) {
  const Entry& first = in.entries.front();
  // The order of the tests picks the message. The CSR hint goes only to a single non-PEM entry,
  // and several entries get the count message whatever their form.
  if (in.entries.size() == 1 && in.form != "pem" && IsRequest(first.der)) {
    return toolkit::Refuse(
        "The input is a certificate request (CSR), not a certificate - linkvetter tool csr reads it.");
  }
  if (in.entries.size() > 1) {
    return toolkit::Refuse(fmt::format(
        "The input holds {} certificates and this program's X.509 library can read none of them - the first: {}.",
        in.entries.size(), first.err));
  }
  if (in.form == "base64") {
    return toolkit::Refuse(fmt::format(
        "The input decodes as base64, but not to a certificate this program's X.509 library can read: {}.",
        first.err));
  }
  if (in.form == "der") {
    return toolkit::Refuse(fmt::format(
        "The input starts like DER, but is not a certificate this program's X.509 library can read: {}.",
        first.err));
  }
  return toolkit::Refuse(
      fmt::format("The input holds a certificate this program's X.509 library cannot read: {}.", first.err));
}

// Parses one entry's DER and reads its facts, or says why it cannot be read.
void ReadOne(Entry& e) {
  // Empty bytes are reported as not base64, matching how Bare stores an item that fails to decode.
  if (e.der.empty()) {
    e.err = "it is not base64";
  } else if (auto c = certfacts::ParseKeyed(
                 certfacts::DER(reinterpret_cast<const std::uint8_t*>(e.der.data()), e.der.size()))) {
    e.cert = std::move(c->cert);
    e.key = std::move(c->key);
    e.facts = FactsOf(*e.cert, e.key.get(), c->spki, e.der);
  } else {
    // The library's text is shortened by LibraryWords before it is kept.
    e.err = LibraryWords(c.error().Text());
  }
}

// Most of the time goes into parsing and checking each certificate's signature on itself, and each
// entry is read into its own slot alone, so the entries are shared among one thread per core: the
// result is the same in any order. A fault on a helper thread is raised on the caller's.
void ReadAll(std::vector<Entry>& entries) {
  constexpr std::size_t kMaxThreads = 8;
  // The thread count is the core count, capped by the entry count and by 8, and at least 1. So 12
  // cores with 3 entries give 3, and a hardware_concurrency of 0 still gives 1.
  std::size_t threads = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), entries.size()), 1, kMaxThreads);
  std::atomic<std::size_t> next{0};
  std::vector<std::exception_ptr> faults(threads);
  auto work = [&](std::size_t t) {
    try {
      // Each thread claims the next unclaimed index from the shared counter, so no entry is read
      // twice.
      for (std::size_t i; (i = next.fetch_add(1)) < entries.size();) ReadOne(entries[i]);
    } catch (...) {
      faults[t] = std::current_exception();
      // Moving the counter to the end keeps the other threads from claiming new entries after a
      // fault.
      next = entries.size();
    }
  };
  {
    // The jthreads join when this scope closes, so every helper has finished before faults is
    // read.
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    // The calling thread works as worker 0 instead of waiting.
    work(0);
  }
  // Only the first recorded fault, in thread order, is rethrown.
  for (const auto& f : faults) {
    if (f) std::rethrow_exception(f);
  }
}

}  // namespace

// g++ 12 at -O2 loses track of a moved std::string's local buffer and reports a false out-of-bounds copy.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
std::string LibraryWords(std::string_view reason) {
  // A longer reason keeps its first 159 characters followed by three dots.
  if (reason.size() > 160) return std::string(reason.substr(0, 159)) + "...";
  return std::string(reason);
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

Result<Input> ReadInput(std::string_view raw) {
  derinput::Kind kind{
      .thing = "certificate", .header = "-----BEGIN CERTIFICATE-----", .reads = Reads, .bare = Bare};
  auto got = kind.Read(raw);
  if (!got) return Fail(got.error());
  Input in{.form = got->form, .skipped = std::move(got->skipped), .notes = std::move(got->notes)};
  for (auto& der : got->objects) {
    // Entries are numbered from 1, in the order derinput gives the objects.
    in.entries.push_back(Entry{.number = static_cast<int>(in.entries.size()) + 1, .der = std::move(der)});
  }
  ReadAll(in.entries);
  // Reading succeeds when at least one entry parsed; the unreadable ones stay in entries with
  // their reasons.
  if (std::none_of(in.entries.begin(), in.entries.end(), [](const Entry& e) { return e.cert != nullptr; })) {
    return Fail(NoneReadable(in));
  }
  return in;
}

}  // namespace lv::cert
