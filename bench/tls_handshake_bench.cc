// One loopback TLS handshake of ours (the live handshake port, certificate facts included) against the
// openssl command's s_client doing the same handshake with the same server, in one run. s_client's time
// includes starting a process; `openssl version` is timed too, so that share can be taken out. Neither
// client loads a trust store: ours verifies nothing, and s_client is told not to.
#include <benchmark/benchmark.h>
#include <openssl/ssl.h>
#include <stdlib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "adapter/handshake/server_test.h"
#include "adapter/handshake/shake.h"

namespace {

// A self-signed P-256 certificate for localhost, made by the openssl command once.
std::string MakeCertificate() {
  char dir[] = "/tmp/lv-shake-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) throw std::runtime_error("no temporary folder");
  std::string cmd =
      std::string("cd ") + dir +
      " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout key.pem -out cert.pem -subj /CN=localhost -addext subjectAltName=DNS:localhost -days 1 2>/dev/null";
  if (std::system(cmd.c_str()) != 0)
    throw std::runtime_error("the openssl command could not make a certificate");
  return dir;
}

// The server sends no session tickets: no writes after the handshake for either client to wait on.
lv::handshake::live::fixture::CtxPtr ServerContext(const std::string& dir) {
  auto ctx =
      lv::handshake::live::fixture::ServerContext(TLS_server_method(), dir + "/cert.pem", dir + "/key.pem");
  if (!ctx) throw std::runtime_error("the server cannot present the certificate");
  SSL_CTX_set_num_tickets(ctx.get(), 0);
  return ctx;
}

struct Lab {
  std::string dir = MakeCertificate();
  lv::handshake::live::fixture::Server server{
      lv::handshake::live::fixture::TLSServe(std::shared_ptr<SSL_CTX>(ServerContext(dir)))};
  ~Lab() { std::filesystem::remove_all(dir); }
};

Lab& SharedLab() {
  static Lab l;
  return l;
}

void RunOrFail(benchmark::State& state, const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) state.SkipWithError(("failed: " + cmd).c_str());
}

void BmOurHandshake(benchmark::State& state) {
  std::signal(SIGPIPE, SIG_IGN);
  int port = SharedLab().server.Port();
  auto shake = lv::handshake::live::Shake([](const std::string&) -> lv::Result<void> { return {}; });
  for (auto _ : state) {
    auto p = shake(lv::Context(), "127.0.0.1", port, "localhost");
    if (!p || p->chain.empty()) state.SkipWithError("the handshake did not complete");
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BmOurHandshake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BmSClientHandshake(benchmark::State& state) {
  std::string cmd =
      "openssl s_client -connect 127.0.0.1:" + std::to_string(SharedLab().server.Port()) +
      " -servername localhost -alpn h2,http/1.1 -no-CAfile -no-CApath -no-CAstore </dev/null >/dev/null 2>&1";
  for (auto _ : state) RunOrFail(state, cmd);
}
BENCHMARK(BmSClientHandshake)->Unit(benchmark::kMillisecond)->UseRealTime();

// What starting the command costs without any handshake.
void BmOpenSslStartOnly(benchmark::State& state) {
  for (auto _ : state) RunOrFail(state, "openssl version >/dev/null 2>&1");
}
BENCHMARK(BmOpenSslStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
