// Why a connection did not open, in the five kinds the layers report.
#pragma once

#include <string>

#include "base/error.h"

namespace lv::tcp::live {

// A socket call that failed, with the error number the system gave.
struct SystemError : ErrorDetail {
  int Errno = 0;
};
Error SystemFailure(int errnum, const std::string& doing);

// One of ErrRefusedByRule, ErrRefused, ErrTimeout, ErrReset, ErrUnreachable: a kind already carried is
// kept; then the error number decides; a deadline that passed is a time-out; anything else a reset.
Error Classify(const Error& err);

}  // namespace lv::tcp::live
