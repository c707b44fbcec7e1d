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
#include "core/report/finding.h"
#include "core/report/model.h"
#include "core/status/status.h"

namespace lv::handshake {

inline constexpr ErrorId ErrRefusedByRule{"this address is not in the set of places this run may connect to"};
inline constexpr ErrorId ErrRejected{"the server did not complete a TLS handshake"};
inline constexpr ErrorId ErrTimeout{"nothing answered before the deadline"};

// Our own TLS library refused to go on before any certificate arrived.
struct EndedHere : ErrorDetail {
  std::string Words;
  std::string Text() const;
};
Error Ended(std::string words);

// The second connection, made for the handshake, did not open though layer L3's did.
struct NotOpened : ErrorDetail {
  std::string Words;
  std::string Text() const;
};
Error Unopened(std::string words);

using Bytes = std::vector<std::uint8_t>;

// One presented certificate as the handshake port read it.
struct Certificate {
  std::string Subject;  // RFC 2253, most specific attribute first
  std::string Issuer;
  report::CertificateTime NotBefore{};
  report::CertificateTime NotAfter{};
  std::string FingerprintSHA256;  // 64 lower-case hexadecimal digits
  std::vector<std::string> DNSNames;
  bool IsCA = false;
  std::vector<std::string> IPAddresses;
  Bytes Raw;  // DER
  bool SelfSigned = false;
  bool IssuerSent = false;  // leaf only: a later certificate of the same chain issued it
};

enum class NameMatch { NameUnchecked = 0, NameCovered = 1, NameInCommonNameOnly = 2, NameNotCovered = 3 };
using enum NameMatch;

// What one handshake showed.
struct Presented {
  bool Completed = false;
  std::string Version;  // "TLS 1.3"
  std::uint16_t CipherSuite = 0;
  std::string CipherSuiteName;
  std::string Protocol;    // the ALPN protocol the server chose, empty when none
  std::string ServerName;  // the name that was sent
  bool ClientCertificateRequested = false;
  std::vector<Certificate> Chain;  // leaf first, in the order the server sent them
  NameMatch Name = NameUnchecked;
};

// One handshake with an address literal and port, sending and checking serverName, bounded by the
// context. Fails with one of the error kinds above.
using Shake = std::function<lv::Result<Presented>(const Context& ctx, const std::string& address, int port,
                                                  const std::string& serverName)>;

struct Input {
  // The addresses to shake: nullopt when nothing was established, empty when none accepted a connection.
  std::function<std::optional<std::vector<std::string>>()> Addresses;
  int Port = 0;
  std::string ServerName;
  bool Plaintext = false;  // an http:// target: nothing to shake
  handshake::Shake Shake;
  std::chrono::nanoseconds PerAddress{0};  // zero or less: no limit of its own per handshake
};

// The first four fields are those of every layer's answer; the rest is handed to the trust layer.
struct Result {
  status::Status Status;
  status::Reason Reason;
  std::string Detail;
  std::vector<report::Finding> Findings;

  std::optional<std::vector<Bytes>> Presented;  // the chain's DER, leaf first; absent without a chain
  bool ChainWhole = false;
  int OtherChains = 0;  // addresses that presented a chain other than the first
  std::optional<report::Certificate> Leaf;
};

// One finding per address, in input order, whatever the timing of the handshakes.
Result Ask(const Context& ctx, const Input& in);

}  // namespace lv::handshake
