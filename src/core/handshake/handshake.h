// Layer L4: one TLS handshake with every address that accepted a connection, graded without judging
// trust: did a handshake complete, is the issuer of the leaf in the chain, does the leaf cover the
// name, and do all addresses present the same chain. The chain goes on to the trust layer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/failures.h"
#include "core/report/answer.h"
#include "core/report/finding.h"
#include "core/report/model.h"
#include "core/status/status.h"

namespace lv::handshake {

// Besides kErrRefusedByRule and kErrTimeout, which other layers meet too.
inline constexpr ErrorId kErrRejected{"the server did not complete a TLS handshake"};

// Our own TLS library refused to go on before any certificate arrived.
struct EndedHere : ErrorDetail {
  std::string words;
  std::string Text() const;
};
Error Ended(std::string words);

// The second connection, made for the handshake, did not open though layer L3's did.
struct NotOpened : ErrorDetail {
  std::string words;
  std::string Text() const;
};
Error Unopened(std::string words);

using Bytes = std::vector<std::uint8_t>;

// One presented certificate as the handshake port read it.
struct Certificate {
  std::string subject;  // RFC 2253, most specific attribute first
  std::string issuer;
  report::CertificateTime not_before{};
  report::CertificateTime not_after{};
  std::string fingerprint_sh_a256;  // 64 lower-case hexadecimal digits
  std::vector<std::string> dns_names;
  bool is_ca = false;
  std::vector<std::string> ip_addresses;
  Bytes raw;  // DER
  bool self_signed = false;
  bool issuer_sent = false;  // leaf only: a later certificate of the same chain issued it
};

enum class NameMatch { kNameUnchecked = 0, kNameCovered = 1, kNameInCommonNameOnly = 2, kNameNotCovered = 3 };
using enum NameMatch;

// What one handshake showed.
struct Presented {
  bool completed = false;
  std::string version;  // "TLS 1.3"
  std::uint16_t cipher_suite = 0;
  std::string cipher_suite_name;
  std::string protocol;     // the ALPN protocol the server chose, empty when none
  std::string server_name;  // the name that was sent
  bool client_certificate_requested = false;
  std::vector<Certificate> chain;  // leaf first, in the order the server sent them
  NameMatch name = kNameUnchecked;
};

// One handshake with an address literal and port, sending and checking serverName, bounded by the
// context. Fails with one of the error kinds above.
using Shake = std::function<lv::Result<Presented>(const Context& ctx, const std::string& address, int port,
                                                  const std::string& server_name)>;

struct Input {
  // The addresses to shake: nullopt when nothing was established, empty when none accepted a connection.
  std::function<std::optional<std::vector<std::string>>()> addresses;
  int port = 0;
  std::string server_name;
  bool plaintext = false;  // an http:// target: nothing to shake
  handshake::Shake shake;
  std::chrono::nanoseconds per_address{0};  // zero or less: no limit of its own per handshake
};

// The layer's answer, and what is handed to the trust layer.
struct Result : report::Answer {
  std::optional<std::vector<Bytes>> presented;  // the chain's DER, leaf first; absent without a chain
  bool chain_whole = false;
  int other_chains = 0;  // addresses that presented a chain other than the first
  std::optional<report::Certificate> leaf;
};

// One finding per address, in input order, whatever the timing of the handshakes.
Result Ask(const Context& ctx, const Input& in);

}  // namespace lv::handshake
