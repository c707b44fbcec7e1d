#include "adapter/pac/fetch.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#endif
#include <openssl/x509_vfy.h>

#include <memory>

#include <fmt/format.h>

#include "adapter/pac/libcurl.h"
#include "adapter/pac/target.h"
#include "core/netaddr/netaddr.h"
#include "core/url/authority.h"

namespace lv::pac {

namespace {

struct Transfer {
  const Context* ctx;
  const dial::Permission* may_reach;
  std::string checked;  // the host and port permitted before the transfer
  std::string port;     // of the host checked, with its ":"
  std::size_t cap;
  std::string body;
  bool capped = false;
  std::optional<Error> refused;
  long verified = X509_V_OK;  // the chain check's own result, when the server was not authenticated
};

std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * n;
  const std::size_t room = t->cap - std::min(t->cap, t->body.size());
  t->body.append(data, std::min(room, bytes));
  if (bytes > room) {
    t->capped = true;
    return 0;  // enough read: ends the transfer
  }
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->ctx->Done() ? 1 : 0;
}

// The address a socket is about to be opened to, as the permission test writes addresses.
std::string AddressText(const curl_sockaddr* a) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a->family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a->addr);
    inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
    return netaddr::JoinHostPort(buf, std::to_string(ntohs(in->sin_port)));
  }
  if (a->family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a->addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
    return netaddr::JoinHostPort(buf, std::to_string(ntohs(in6->sin6_port)));
  }
  return {};
}

// Every socket is held to the permission: an address the run allows, or an address of the host
// that was allowed before the transfer (the only host this transfer resolves), on the allowed port.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* a) {
  auto* t = static_cast<Transfer*>(user);
  const std::string address = AddressText(a);
  const bool of_checked = !address.empty() && !t->port.empty() && address.ends_with(t->port);
  if (address.empty() || (!(*t->may_reach)(address) && !of_checked)) {
    t->refused = dial::Refused(address.empty() ? t->checked : address);
    return CURL_SOCKET_BAD;
  }
  return ::socket(a->family, a->socktype, a->protocol);
}

// clang-format off
// Why the server could not be authenticated: the chain checked out and the name did not, the dates
// did not, or this machine's store does not lead to it. A chain that fails ends the handshake with
// its own code; libcurl checks the name after a chain that passed, and then leaves the result at the
// "unspecified" it starts from.
std::string Unauthenticated(long verified) {
  if (verified == X509_V_OK || verified == X509_V_ERR_UNSPECIFIED || verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) return "the automatic configuration script could not be fetched: the server's certificate does not cover the name in the script's address, and a script is foreign code that linkvetter runs only from a server it can authenticate";
  if (verified == X509_V_ERR_CERT_HAS_EXPIRED || verified == X509_V_ERR_CERT_NOT_YET_VALID) return "the automatic configuration script could not be fetched: the server's certificate is outside the dates it is valid for, and a script is foreign code that linkvetter runs only from a server it can authenticate";
  return "the automatic configuration script could not be fetched: the server's certificate is not one this machine's certificate store trusts, and a script is foreign code that linkvetter runs only from a server it can authenticate";
}
// clang-format on

std::string Failure(CURLcode code, const Transfer& t) {
  if (code == CURLE_OPERATION_TIMEDOUT ||
      (code == CURLE_ABORTED_BY_CALLBACK && t.ctx->Err() && Is(*t.ctx->Err(), kErrTimeout))) {
    return "fetching the automatic configuration script ran past the time this run allows";
  }
  if (code == CURLE_ABORTED_BY_CALLBACK)
    return "fetching the automatic configuration script stopped when the run did";
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return "the automatic configuration script could not be fetched: the dial failed";
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return "the automatic configuration script could not be fetched: the read failed";
    case CURLE_SEND_ERROR:
      return "the automatic configuration script could not be fetched: the write failed";
    case CURLE_PEER_FAILED_VERIFICATION:
      return Unauthenticated(t.verified);
    case CURLE_SSL_CONNECT_ERROR:
      return "the automatic configuration script could not be fetched: the TLS handshake failed";
    default:
      return "the automatic configuration script could not be fetched";
  }
}

// The address with any user name and password taken out.
lv::Result<std::string> Sendable(const Libcurl& lib, const std::string& address) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> u(lib.url(), lib.url_cleanup);
  char* out = nullptr;
  if (!u || lib.url_set(u.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK ||
      lib.url_set(u.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
      lib.url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
      lib.url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK) {
    return Fail(
        Error("an automatic configuration script could not be asked for: the address could not be read"));
  }
  std::string s(out);
  lib.free_memory(out);
  return s;
}

// Every setting is needed: one the library refuses leaves a transfer that does not keep to the rules.
bool Configure(const Libcurl& lib, CURL* c, const std::string& url, Transfer& t, const Context& ctx) {
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = lib.easy_setopt(c, option, value);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_PROXY, "");  // no proxy, whatever the environment says
  set(CURLOPT_NOPROXY, "*");
  set(CURLOPT_FORBID_REUSE, 1L);
  set(CURLOPT_FRESH_CONNECT, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_WRITEFUNCTION, &OnBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
  set(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
  set(CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
  set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(&t));
  if (auto left = ctx.Remaining()) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*left).count();
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(ms, 1)));
  }
  return code == CURLE_OK;
}

lv::Result<std::string> FetchOne(const Context& ctx, const std::string& address,
                                 const dial::Permission& may_reach, std::size_t max,
                                 const LibcurlLoader& load) {
  if (!may_reach)
    return Fail("no permission rule was supplied, so no automatic configuration script could be fetched");
  auto target = Target(address);
  if (!target) return Fail(target.error());
  if (auto ok = may_reach(*target); !ok) return Fail(ok.error());
  auto loaded = load();
  if (!loaded) return Fail(loaded.error());
  const Libcurl& lib = **loaded;
  auto url = Sendable(lib, address);
  if (!url) return Fail(url.error());

  Transfer t{&ctx,    &may_reach, *target, std::string(url::SplitHostPort(*target).port),
             max + 1, {},         false,   std::nullopt};
  std::unique_ptr<CURL, void (*)(CURL*)> h(lib.easy_init(), lib.easy_cleanup);
  if (!h)
    return Fail("an automatic configuration script could not be asked for: no transfer could be set up");
  CURL* c = h.get();
  // clang-format off
  if (!Configure(lib, c, *url, t, ctx)) return Fail("an automatic configuration script could not be asked for: the libcurl on this machine refused a setting the fetch needs, which libcurl 7.85 and later accept");
  // clang-format on
  const CURLcode code = lib.easy_perform(c);
  if (t.refused) return Fail(*t.refused);
  lib.easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &t.verified);
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.capped)) return Fail(Failure(code, t));
  long status = 0;
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
    return Fail(Error::Of(kErrRedirectRefused));
  }
  if (status != 200)
    return Fail(
        fmt::format("the server answered {} rather than 200, so there was no script to read", status));
  return std::move(t.body);
}

}  // namespace

Fetcher Fetch(dial::Permission may_reach, std::size_t max) {
  return Fetch(std::move(may_reach), max, LoadLibcurl);
}

Fetcher Fetch(dial::Permission may_reach, std::size_t max, LibcurlLoader load) {
  return [may_reach = std::move(may_reach), max, load = std::move(load)](const Context& ctx,
                                                                         const std::string& address) {
    return FetchOne(ctx, address, may_reach, max, load);
  };
}

}  // namespace lv::pac
