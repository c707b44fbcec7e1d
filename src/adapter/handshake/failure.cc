/*
 * Decides who ended a failed handshake from what the TLS library reported. TakeStop drains the
 * thread's error queue into a Stop right after the failing call. WasEndedHere treats the stop as
 * the local library's refusal only when it is an SSL_ERROR_SSL and none of its queued codes came
 * from the system, a server alert, or a stream that was not TLS. Failure checks for a timeout
 * first, then counts anything after certificates arrived, or not ended here, as rejected, and
 * otherwise returns Ended with the library's words cut by Bounded.
 */
#include "adapter/handshake/failure.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>

#include "adapter/tcp/classify.h"
#include "core/handshake/handshake.h"
#include "core/tcp/tcp.h"

namespace lv::handshake::live {
namespace {

// The limit is in bytes, not characters.
constexpr std::size_t kMostBytes = 240;

// Reasons the record layer gives when what arrived is not a TLS record, or the stream ended.
constexpr std::array<int, 7> kNotOurRefusal{
    SSL_R_WRONG_VERSION_NUMBER,         SSL_R_PACKET_LENGTH_TOO_LONG,
    SSL_R_ENCRYPTED_LENGTH_TOO_LONG,    SSL_R_BAD_RECORD_TYPE,
    SSL_R_RECORD_LENGTH_MISMATCH,       SSL_R_UNKNOWN_PROTOCOL,
    SSL_R_UNEXPECTED_EOF_WHILE_READING,
};

// System-library codes come from socket calls; an SSL reason at or above SSL_AD_REASON_OFFSET
// encodes an alert number the server sent; codes from any other library count as local.
bool FromPeerOrNetwork(unsigned long code) {
  if (ERR_GET_LIB(code) == ERR_LIB_SYS) return true;
  if (ERR_GET_LIB(code) != ERR_LIB_SSL) return false;
  int reason = ERR_GET_REASON(code);
  if (reason >= SSL_AD_REASON_OFFSET) return true;  // an alert the server sent
  return std::ranges::find(kNotOurRefusal, reason) != kNotOurRefusal.end();
}

// Takes the first code in queue order that has a reason string, so the oldest readable one wins.
std::string WordsOf(const Stop& stop) {
  for (unsigned long code : stop.codes) {
    if (const char* reason = ERR_reason_error_string(code)) return reason;
  }
  return "no reason given";
}

}  // namespace

// Must run on the thread that made the failing call and before anything else clears the queue, or
// the codes are lost.
Stop TakeStop(int ssl_error, int sys_errno) {
  Stop stop{ssl_error, sys_errno, {}};
  while (unsigned long code = ERR_get_error()) stop.codes.push_back(code);
  return stop;
}

bool WasEndedHere(const Stop& stop) {
  // SSL_ERROR_SYSCALL is a failed read or write or a stream that ended; ZERO_RETURN a clean close.
  if (stop.ssl_error != SSL_ERROR_SSL) return false;
  // A single code from the peer or the network makes the whole stop theirs; an empty queue counts
  // as ended here.
  return std::ranges::none_of(stop.codes, FromPeerOrNetwork);
}

Error Failure(const Context& ctx, const Stop& stop, bool certificates_read) {
  // ErrorKind maps the socket error, and the result is compared by identity with kErrTimeout.
  const ErrorId* network = stop.sys_errno != 0 ? tcp::live::ErrorKind(stop.sys_errno) : nullptr;
  // A finished context wins over every other reading, even a local refusal.
  if (ctx.Done() || network == &kErrTimeout) return Error::Of(kErrTimeout);
  if (certificates_read || !WasEndedHere(stop)) return Error::Of(kErrRejected);
  return Ended(Bounded(WordsOf(stop)));
}

std::string Bounded(std::string_view words) {
  if (words.size() <= kMostBytes) return std::string(words);
  std::size_t cut = kMostBytes;
  while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
  return std::string(words.substr(0, cut)) + "...";
}

}  // namespace lv::handshake::live
