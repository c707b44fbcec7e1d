// Test support: certificates for localhost made by the openssl command in a temporary folder that
// lives as long as the test binary.
#pragma once

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tool/certfacts/pki_test.h"

namespace lv::handshake::live::fixture {

using certfacts::fixture::Shell;

// A root, an intermediate, leaves for localhost (with and without a subjectAltName), and an impostor
// with the intermediate's name and another key. Each file NAME.pem holds one certificate.
inline constexpr const char* kMakeLocalhostPki = R"SH(
set -e
command -v openssl >/dev/null 2>&1 || exit 77
cd "$1"
exec 2>gen.log
ec="-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
ca="basicConstraints=critical,CA:TRUE"
openssl req -x509 $ec -keyout root.key -subj "/CN=Lab Root" -days 3 -addext "$ca" -out root.pem
openssl req -new $ec -keyout inter.key -subj "/O=Lab/CN=Lab Intermediate" -addext "$ca" -out inter.csr
openssl x509 -req -in inter.csr -CA root.pem -CAkey root.key -set_serial 2 -days 2 -copy_extensions copy -out inter.pem
openssl req -x509 $ec -keyout impostor.key -subj "/O=Lab/CN=Lab Intermediate" -days 2 -addext "$ca" -out impostor.pem
leaf() {
  openssl req -new $ec -keyout "$1.key" -subj "$2" ${3:+-addext "$3"} -out "$1.csr"
  openssl x509 -req -in "$1.csr" -CA inter.pem -CAkey inter.key -set_serial "$4" -days 1 -copy_extensions copy \
    -out "$1.pem"
}
leaf leaf "/CN=localhost" "subjectAltName=DNS:localhost,DNS:*.lab.test,IP:127.0.0.1,IP:::1" 3
leaf cnonly "/CN=localhost" "" 4
leaf wildcn "/CN=*.lab.test" "" 5
leaf ipsan "/CN=localhost" "subjectAltName=IP:127.0.0.1" 6
cat leaf.pem inter.pem > leaf-chain.pem
# What servers too old to be trusted still present: a 1024-bit RSA key under a SHA-1 signature.
openssl req -new -newkey rsa:1024 -nodes -keyout weak.key -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost" -out weak.csr
openssl x509 -req -sha1 -in weak.csr -CA inter.pem -CAkey inter.key -set_serial 7 -days 1 -copy_extensions copy \
  -out weak.pem
cat weak.pem inter.pem > weak-chain.pem
)SH";

// Owns one temporary folder of generated certificates. Get makes the only instance, and the
// destructor deletes the folder.
class Pki {
 public:
  // Null when the openssl command is not there; a failed generation fails the calling test.
  static const Pki* Get() {
    // The function-local static is built on the first call only. Later calls return the same
    // pointer, so a null result is never retried. It is destroyed at program exit, which removes
    // the folder.
    static std::unique_ptr<Pki> pki = Make();
    return pki.get();
  }
  // This removes everything the script wrote there, keys, requests and gen.log included.
  ~Pki() { std::filesystem::remove_all(dir_); }

  // This only joins the name to the folder and does not check that the file exists.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  static std::unique_ptr<Pki> Make() {
    // mkdtemp rewrites the trailing XXXXXX in place, so tmpl then names the folder it created.
    std::string tmpl = (std::filesystem::temp_directory_path() / "lv-handshake-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      return nullptr;
    }
    // The owner exists before the script runs, so every early return below still deletes the
    // folder and any partial files.
    auto pki = std::unique_ptr<Pki>(new Pki(tmpl));
    auto run = Shell(kMakeLocalhostPki, {tmpl});
    if (run.status == certfacts::fixture::kMissingTool) return nullptr;
    if (run.status != 0) {
      // The script sends its errors to gen.log, so the log is read back here before returning null
      // deletes the folder.
      ADD_FAILURE() << "making the certificates failed: " << Shell("cat \"$1\"", {pki->Path("gen.log")}).out;
      return nullptr;
    }
    return pki;
  }
  explicit Pki(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::filesystem::path dir_;
};

// This declares pki in the test body. When pki is null, the test is skipped only if Make recorded
// no failure, so a failed generation stays a failure. Either way the test body ends here.
#define LV_NEED_LOCALHOST_PKI(pki)                                         \
  const auto* pki = ::lv::handshake::live::fixture::Pki::Get();            \
  if (pki == nullptr) {                                                    \
    if (!HasFailure()) GTEST_SKIP() << "the openssl command is not there"; \
    return;                                                                \
  }

struct FreeChain {
  // Frees each certificate in the stack and then the stack itself.
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using Chain = std::unique_ptr<STACK_OF(X509), FreeChain>;

// The certificates of the named files, in order.
inline Chain Load(const Pki& pki, const std::vector<std::string>& names) {
  Chain chain(sk_X509_new_null());
  for (const auto& n : names) {
    // The BIO closes its file at the end of each turn of the loop.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(pki.Path(n + ".pem").c_str(), "r"), BIO_free);
    // Only the first certificate in the file is read, which is enough because each file holds one.
    X509* cert = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    EXPECT_NE(cert, nullptr) << n;
    // A file that is missing or unreadable records a failure and is left out, so the chain can be
    // shorter than names. Otherwise the order is kept: {"leaf", "inter"} puts the leaf at index 0.
    if (cert) sk_X509_push(chain.get(), cert);
  }
  return chain;
}

}  // namespace lv::handshake::live::fixture
