// Why a connection did not open, in the five kinds the layers report.
#pragma once

#include <string>

#include "base/error.h"

namespace lv::tcp::live {

// A socket call that failed, with the error number the system gave (errno, or Winsock's number).
struct SystemError : ErrorDetail {
  int error_number = 0;
};
Error SystemFailure(int errnum, const std::string& doing);

// The kind a Linux error number or a Winsock error number means by itself; nullptr for one that has
// no kind of its own (which reads as a reset). Classify reads this platform's numbers.
const ErrorId* LinuxErrorKind(int errnum);
const ErrorId* WindowsErrorKind(int code);
// The same for this platform's numbers.
const ErrorId* ErrorKind(int number);

// One of kErrRefusedByRule, kErrRefused, kErrTimeout, kErrReset, kErrUnreachable: a kind already carried
// (a refusal by the permission test, a deadline that passed) is kept; then the error number decides;
// anything else is a reset.
Error Classify(const Error& err);

}  // namespace lv::tcp::live
