// The response head reader takes any bytes without a fault. A head it reads ends at the first blank
// line, within the size limit; its status line writes back as the first line it was read from; its
// fields hold no line end; and the bytes after the head change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/httphead/httphead.h"

namespace {

bool Same(const lv::httphead::Head& a, const lv::httphead::Head& b) {
  if (a.size != b.size || a.status.Text() != b.status.Text() || a.fields.size() != b.fields.size())
    return false;
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    if (a.fields[i].name != b.fields[i].name || a.fields[i].value != b.fields[i].value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace hh = lv::httphead;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto head = hh::Parse(in);
  const auto end = in.find("\r\n\r\n");
  if (!head) {
    const bool cut = head.error().Is(hh::kErrCutShort), long_ = head.error().Is(hh::kErrTooLong);
    if (!cut && !long_ && !head.error().Is(hh::kErrMalformed)) std::abort();
    // Cut short and too long both mean no head ended within the limit.
    if ((cut || long_) && end != std::string_view::npos && end + 4 <= hh::kMaxHead) std::abort();
    if (cut && in.size() >= hh::kMaxHead) std::abort();
    return 0;
  }
  if (end == std::string_view::npos || head->size != end + 4 || head->size > hh::kMaxHead) std::abort();
  const int code = head->status.code;
  if (code < 100 || code > 999 || head->status.Text() != in.substr(0, in.find("\r\n"))) std::abort();
  for (const auto& f : head->fields) {
    if (f.name.find("\r\n") != std::string::npos || f.value.find("\r\n") != std::string::npos) std::abort();
  }
  auto alone = hh::Parse(in.substr(0, head->size));
  auto more = hh::Parse(std::string(in) + "HTTP/1.1 200 OK\r\nX: y\r\n\r\n");
  if (!alone || !more || !Same(*head, *alone) || !Same(*head, *more)) std::abort();
  return 0;
}

std::vector<std::string> LvFuzzSeeds() {
  return {
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"lab\"\r\n"
      "proxy-authenticate: Negotiate\r\n\r\n",
      "HTTP/1.0 200 OK\r\n\r\n",
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 407 x\r\n\r\n",
      "HTTP/1.1 407 A\r\nProxy-Authenticate: Basic\r\n realm=\"folded\"\r\n\r\n",
      "HTTP/1.1 407 A\nProxy-Authenticate: NTLM\n\n",
      "HTTP/1.1 407\r\nVia: 1.1 p\r\n",
      "SSH-2.0-OpenSSH_9.2\r\n",
  };
}
