#include <windows.h>

#include <string>

#include "adapter/privilege/privilege.h"

namespace lv::privilege {
namespace {

// The elevation flag of the process's own access token; the token is closed afterwards.
Result<bool> TokenElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return Fail("the process token could not be opened (error " + std::to_string(GetLastError()) + ")");
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  BOOL asked = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  DWORD error = GetLastError();
  CloseHandle(token);
  if (!asked) return Fail("the process token gave no elevation flag (error " + std::to_string(error) + ")");
  return elevation.TokenIsElevated != 0;
}

}  // namespace

Identity LiveIdentity() {
  return Identity{.token_elevated = TokenElevated};
}

}  // namespace lv::privilege
