// Why a handshake stopped: our own library's refusal, or something the server or the network did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace lv::handshake::live {

// What the library said when the handshake stopped.
struct Stop {
  int ssl_error = 0;                 // SSL_get_error
  int sys_errno = 0;                 // the socket error number of a failed read or write, else 0
  std::vector<unsigned long> codes;  // the library's error queue, oldest first
};

// Empties the calling thread's error queue into a Stop.
Stop TakeStop(int ssl_error, int sys_errno);

// False for a failed read or write, an alert from the server, something that is not a TLS record, and
// an end of stream; true for what remains: refusals raised by our own TLS library.
bool WasEndedHere(const Stop& stop);

// ErrTimeout when the context ended or the network timed out; ErrRejected once certificates had
// arrived or when the server or network ended it; otherwise EndedHere with the library's words.
Error Failure(const Context& ctx, const Stop& stop, bool certificates_read);

// Past 240 bytes, cut at a character boundary and followed by "...".
std::string Bounded(std::string_view words);

}  // namespace lv::handshake::live
