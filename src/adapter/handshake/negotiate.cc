#include "adapter/handshake/negotiate.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <utility>

#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"
#include "adapter/handshake/certificates.h"
#include "adapter/handshake/failure.h"
#include "core/netaddr/netaddr.h"

namespace lv::handshake::live {
namespace {

using namespace std::chrono_literals;

using CtxPtr = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using SSLPtr = std::unique_ptr<SSL, decltype(&SSL_free)>;

// Length-prefixed, in the order offered.
constexpr unsigned char kALPN[] = "\x02h2\x08http/1.1";

constexpr std::array<std::pair<int, const char*>, 4> kVersions{{
    {TLS1_VERSION, "TLS 1.0"},
    {TLS1_1_VERSION, "TLS 1.1"},
    {TLS1_2_VERSION, "TLS 1.2"},
    {TLS1_3_VERSION, "TLS 1.3"},
}};

// What the callbacks learn during one handshake.
struct Flags {
  bool requested = false;  // the server asked for a client certificate
  bool read = false;       // the server's certificates arrived
  bool ticket = false;     // the server sent a session ticket after the handshake
};

int recordRead(X509_STORE_CTX*, void* arg) {
  static_cast<Flags*>(arg)->read = true;
  return 1;  // accept whatever was presented: trust is judged elsewhere
}

int answerEmpty(SSL* ssl, X509**, EVP_PKEY**) {
  static_cast<Flags*>(SSL_get_app_data(ssl))->requested = true;
  return 0;  // no certificate, so the handshake goes on without one
}

// A TLS 1.3 server sends its tickets once it has accepted our (empty) certificate; the session is
// not kept.
int recordTicket(SSL* ssl, SSL_SESSION*) {
  static_cast<Flags*>(SSL_get_app_data(ssl))->ticket = true;
  return 0;
}

lv::Result<CtxPtr> configured(Flags& flags) {
  CtxPtr ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_alpn_protos(ctx.get(), kALPN, sizeof kALPN - 1) != 0) {
    ERR_clear_error();
    return Fail(Ended("it could not be set up for a handshake"));
  }
  // Verification is off here, so the library's refusal of small keys and SHA-1 signatures would only
  // hide the very chains this handshake is meant to describe; the trust layer judges them.
  SSL_CTX_set_security_level(ctx.get(), 0);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx.get(), recordRead, &flags);
  SSL_CTX_set_client_cert_cb(ctx.get(), answerEmpty);
  SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(ctx.get(), recordTicket);
  return ctx;
}

std::string versionName(int version, const SSL* ssl) {
  for (const auto& [v, name] : kVersions) {
    if (v == version) return name;
  }
  return SSL_get_version(ssl);
}

// Waits for the socket to be ready for what the library wants (an error on it counts as ready: the
// library reads it); false once the context is done or waiting itself fails.
bool await(const Context& ctx, dial::SocketHandle fd, short events) {
  return dial::WaitFd(ctx, fd, events).has_value();
}

Presented presented(SSL* ssl, const Flags& flags, const std::string& serverName) {
  Presented p;
  p.Completed = true;
  p.Version = versionName(SSL_version(ssl), ssl);
  if (const SSL_CIPHER* c = SSL_get_current_cipher(ssl)) {
    p.CipherSuite = SSL_CIPHER_get_protocol_id(c);
    p.CipherSuiteName = SSL_CIPHER_standard_name(c);
  }
  const unsigned char* alpn = nullptr;
  unsigned alpnLen = 0;
  SSL_get0_alpn_selected(ssl, &alpn, &alpnLen);
  p.Protocol.assign(reinterpret_cast<const char*>(alpn), alpnLen);
  p.ServerName = serverName;
  p.ClientCertificateRequested = flags.requested;
  if (const STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl)) {
    p.Chain = certificates(*chain);
    p.Name = nameMatch(*chain, serverName);
  }
  return p;
}

// At TLS 1.3 our handshake call returns before the server has read our empty certificate; a server
// that requires one says so only afterwards, with an alert. Reads until that alert, a ticket or data
// (the server went on), or the end of the attempt's time (nothing said against it).
lv::Result<void> accepted(const Context& ctx, SSL* ssl, dial::SocketHandle fd, const Flags& flags) {
  char byte = 0;
  for (;;) {
    std::size_t n = 0;
    dial::ClearSocketError();
    if (SSL_read_ex(ssl, &byte, 1, &n) == 1) return {};
    int sslError = SSL_get_error(ssl, 0);
    if (flags.ticket) return {};  // whatever follows the ticket, the server went on
    if (sslError != SSL_ERROR_WANT_READ) {
      const int sysErrno = sslError == SSL_ERROR_SYSCALL ? dial::LastSocketError() : 0;
      return Fail(failure(ctx, TakeStop(sslError, sysErrno), true));
    }
    if (!await(ctx, fd, POLLIN)) return {};
  }
}

}  // namespace

lv::Result<Presented> negotiate(const Context& ctx, dial::SocketHandle fd, const std::string& target) {
  // A name written with the root's trailing dot is the same name: sent and checked without it, as
  // other clients do (DNS keeps it).
  const std::string serverName = target.ends_with('.') ? target.substr(0, target.size() - 1) : target;
  Flags flags;
  auto sslCtx = configured(flags);
  if (!sslCtx) return Fail(sslCtx.error());
  SSLPtr ssl(SSL_new(sslCtx->get()), SSL_free);
  // OpenSSL takes a Winsock SOCKET as an int, which holds every handle Windows gives out.
  if (!ssl || SSL_set_fd(ssl.get(), static_cast<int>(fd)) != 1) {
    ERR_clear_error();
    return Fail(Ended("it could not take the connection"));
  }
  SSL_set_app_data(ssl.get(), &flags);
  // The platform sends no server name for an address.
  if (!serverName.empty() && !netaddr::IsLiteral(serverName))
    SSL_set_tlsext_host_name(ssl.get(), serverName.c_str());

  ERR_clear_error();
  for (;;) {
    dial::ClearSocketError();
    int rc = SSL_connect(ssl.get());
    if (rc == 1) break;
    int sslError = SSL_get_error(ssl.get(), rc);
    int sysErrno = sslError == SSL_ERROR_SYSCALL ? dial::LastSocketError() : 0;
    short events = sslError == SSL_ERROR_WANT_READ ? POLLIN : sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (events == 0 || !await(ctx, fd, events)) {
      return Fail(failure(ctx, TakeStop(sslError, sysErrno), flags.read));
    }
  }
  if (flags.requested && SSL_version(ssl.get()) == TLS1_3_VERSION) {
    if (auto ok = accepted(ctx, ssl.get(), fd, flags); !ok) return Fail(ok.error());
    ERR_clear_error();
  }
  auto p = presented(ssl.get(), flags, serverName);
  SSL_shutdown(ssl.get());  // one close_notify, not waited on
  ERR_clear_error();
  return p;
}

}  // namespace lv::handshake::live
