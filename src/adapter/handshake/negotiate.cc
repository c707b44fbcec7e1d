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

int RecordRead(X509_STORE_CTX*, void* arg) {
  static_cast<Flags*>(arg)->read = true;
  return 1;  // accept whatever was presented: trust is judged elsewhere
}

int AnswerEmpty(SSL* ssl, X509**, EVP_PKEY**) {
  static_cast<Flags*>(SSL_get_app_data(ssl))->requested = true;
  return 0;  // no certificate, so the handshake goes on without one
}

// A TLS 1.3 server sends its tickets once it has accepted our (empty) certificate; the session is
// not kept.
int RecordTicket(SSL* ssl, SSL_SESSION*) {
  static_cast<Flags*>(SSL_get_app_data(ssl))->ticket = true;
  return 0;
}

lv::Result<CtxPtr> Configured(Flags& flags) {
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
  SSL_CTX_set_cert_verify_callback(ctx.get(), RecordRead, &flags);
  SSL_CTX_set_client_cert_cb(ctx.get(), AnswerEmpty);
  SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(ctx.get(), RecordTicket);
  return ctx;
}

std::string VersionName(int version, const SSL* ssl) {
  for (const auto& [v, name] : kVersions) {
    if (v == version) return name;
  }
  return SSL_get_version(ssl);
}

// Waits for the socket to be ready for what the library wants (an error on it counts as ready: the
// library reads it); false once the context is done or waiting itself fails.
bool Await(const Context& ctx, dial::SocketHandle fd, short events) {
  return dial::WaitFd(ctx, fd, events).has_value();
}

Presented DescribePresented(SSL* ssl, const Flags& flags, const std::string& server_name) {
  Presented p;
  p.completed = true;
  p.version = VersionName(SSL_version(ssl), ssl);
  if (const SSL_CIPHER* c = SSL_get_current_cipher(ssl)) {
    p.cipher_suite = SSL_CIPHER_get_protocol_id(c);
    p.cipher_suite_name = SSL_CIPHER_standard_name(c);
  }
  const unsigned char* alpn = nullptr;
  unsigned alpn_len = 0;
  SSL_get0_alpn_selected(ssl, &alpn, &alpn_len);
  p.protocol.assign(reinterpret_cast<const char*>(alpn), alpn_len);
  p.server_name = server_name;
  p.client_certificate_requested = flags.requested;
  if (const STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl)) {
    p.chain = Certificates(*chain);
    p.name = MatchName(*chain, server_name);
  }
  return p;
}

// At TLS 1.3 our handshake call returns before the server has read our empty certificate; a server
// that requires one says so only afterwards, with an alert. Reads until that alert, a ticket or data
// (the server went on), or the end of the attempt's time (nothing said against it).
lv::Result<void> Accepted(const Context& ctx, SSL* ssl, dial::SocketHandle fd, const Flags& flags) {
  char byte = 0;
  for (;;) {
    std::size_t n = 0;
    dial::ClearSocketError();
    if (SSL_read_ex(ssl, &byte, 1, &n) == 1) return {};
    int ssl_error = SSL_get_error(ssl, 0);
    if (flags.ticket) return {};  // whatever follows the ticket, the server went on
    if (ssl_error != SSL_ERROR_WANT_READ) {
      const int sys_errno = ssl_error == SSL_ERROR_SYSCALL ? dial::LastSocketError() : 0;
      return Fail(Failure(ctx, TakeStop(ssl_error, sys_errno), true));
    }
    if (!Await(ctx, fd, POLLIN)) return {};
  }
}

}  // namespace

lv::Result<Presented> Negotiate(const Context& ctx, dial::SocketHandle fd, const std::string& target) {
  // A name written with the root's trailing dot is the same name: sent and checked without it, as
  // other clients do (DNS keeps it).
  const std::string server_name = target.ends_with('.') ? target.substr(0, target.size() - 1) : target;
  Flags flags;
  auto ssl_ctx = Configured(flags);
  if (!ssl_ctx) return Fail(ssl_ctx.error());
  SSLPtr ssl(SSL_new(ssl_ctx->get()), SSL_free);
  // OpenSSL takes a Winsock SOCKET as an int, which holds every handle Windows gives out.
  if (!ssl || SSL_set_fd(ssl.get(), static_cast<int>(fd)) != 1) {
    ERR_clear_error();
    return Fail(Ended("it could not take the connection"));
  }
  SSL_set_app_data(ssl.get(), &flags);
  // The platform sends no server name for an address.
  if (!server_name.empty() && !netaddr::IsLiteral(server_name))
    SSL_set_tlsext_host_name(ssl.get(), server_name.c_str());

  ERR_clear_error();
  for (;;) {
    dial::ClearSocketError();
    int rc = SSL_connect(ssl.get());
    if (rc == 1) break;
    int ssl_error = SSL_get_error(ssl.get(), rc);
    int sys_errno = ssl_error == SSL_ERROR_SYSCALL ? dial::LastSocketError() : 0;
    short events = ssl_error == SSL_ERROR_WANT_READ    ? POLLIN
                   : ssl_error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                       : 0;
    if (events == 0 || !Await(ctx, fd, events)) {
      return Fail(Failure(ctx, TakeStop(ssl_error, sys_errno), flags.read));
    }
  }
  if (flags.requested && SSL_version(ssl.get()) == TLS1_3_VERSION) {
    if (auto ok = Accepted(ctx, ssl.get(), fd, flags); !ok) return Fail(ok.error());
    ERR_clear_error();
  }
  auto p = DescribePresented(ssl.get(), flags, server_name);
  SSL_shutdown(ssl.get());  // one close_notify, not waited on
  ERR_clear_error();
  return p;
}

}  // namespace lv::handshake::live
