// Test support: certificates made by the openssl command, each set in a temporary folder that lives
// as long as the test binary; shell runs, PEM reading and DER surgery. The tools' tests read a set of
// many key and signature kinds; the live handshake's tests serve a chain for localhost.
#pragma once

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/certfacts/handle.h"

namespace lv::certfacts::fixture {

// Exit status 77 tells that a tool the script needs is missing.
inline constexpr int kMissingTool = 77;

struct ShellRun {
  int status = -1;
  std::string out;
};

// Runs `sh -c script sh args...`; the arguments must not hold a single quote.
inline ShellRun Shell(const std::string& script, const std::vector<std::string>& args) {
  std::string cmd = "sh -c '" + script + "' sh";
  for (const auto& a : args) cmd += " '" + a + "'";
  ShellRun run;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return run;
  char buf[8192];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.out.append(buf, n);
  int st = pclose(p);
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

// Double quotes only: the script travels inside single quotes.
inline constexpr const char* kMakePki = R"SH(
set -e
command -v openssl >/dev/null 2>&1 || exit 77
cd "$1"
exec 2>gen.log
ca="basicConstraints=critical,CA:TRUE"
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -subj "/CN=Test Root/O=Lab" -days 30 -sha256 \
  -addext "$ca" -addext "keyUsage=critical,keyCertSign,cRLSign" -out root.pem
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout inter.key \
  -subj "/CN=Test Intermediate/O=Lab" -addext "$ca" -out inter.csr
openssl x509 -req -in inter.csr -CA root.pem -CAkey root.key -set_serial 2 -days 20 -sha256 \
  -copy_extensions copy -out inter.pem
openssl req -new -newkey ed25519 -nodes -keyout leaf.key -subj "/CN=leaf.test" \
  -addext "keyUsage=critical,digitalSignature,decipherOnly" \
  -addext "extendedKeyUsage=serverAuth,1.2.3.4,clientAuth,1.3.6.1.4.1.311.10.3.3" -out leaf.csr
openssl x509 -req -in leaf.csr -CA inter.pem -CAkey inter.key -set_serial 3 -days 10 -sha256 \
  -copy_extensions copy -out leaf.pem
openssl req -x509 -newkey ed25519 -nodes -keyout ed.key -subj "/CN=Ed Root" -days 30 -out edroot.pem
openssl req -x509 -newkey rsa:1024 -nodes -keyout old.key -subj "/CN=Old Root" -days 30 -sha1 -out oldroot.pem
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-384 -nodes -keyout p384.key -subj "/CN=p384.test" -out p384.csr
openssl x509 -req -in p384.csr -CA root.pem -CAkey root.key -set_serial 4 -days 10 -sha256 \
  -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest -out pss.pem
openssl x509 -req -in p384.csr -CA root.pem -CAkey root.key -set_serial 5 -days 10 -sha384 \
  -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:20 -out pssodd.pem
openssl x509 -req -in p384.csr -CA root.pem -CAkey root.key -set_serial 6 -days 10 -md5 -out md5.pem
openssl req -x509 -newkey rsa:2048 -nodes -keyout md5root.key -subj "/CN=MD5 Root" -days 30 -md5 -out md5root.pem
openssl x509 -req -in p384.csr -CA inter.pem -CAkey inter.key -set_serial 7 -days 10 -sha384 -out ec384.pem
openssl req -x509 -newkey rsa:2048 -nodes -keyout impostor.key -subj "/CN=Test Root/O=Lab" -days 30 -sha256 \
  -out impostor.pem
for c in root inter leaf edroot oldroot pss pssodd md5 md5root ec384 impostor; do
  openssl x509 -in "$c.pem" -outform der -out "$c.der"
  cat "$c.pem" >> all.pem
done
)SH";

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

inline Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sets of certificates the tests ask for, each made by its script.
enum class PkiSet { kFacts, kLocalhost };

class Pki {
 public:
  // Made once per test binary; null when the openssl command is not there, and a failing generation
  // fails the calling test.
  static const Pki* Get(PkiSet set) {
    static std::map<PkiSet, std::unique_ptr<Pki>> made;
    auto [it, fresh] = made.try_emplace(set);
    if (fresh) it->second = Make(set == PkiSet::kFacts ? kMakePki : kMakeLocalhostPki);
    return it->second.get();
  }
  ~Pki() { std::filesystem::remove_all(dir_); }

  const std::filesystem::path& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const Bytes& Der(const std::string& name) const { return der_.at(name); }

 private:
  static std::unique_ptr<Pki> Make(const char* script) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lv-pki-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      return nullptr;
    }
    auto pki = std::unique_ptr<Pki>(new Pki(tmpl));
    auto run = Shell(script, {tmpl});
    if (run.status == kMissingTool) return nullptr;
    if (run.status != 0) {
      std::ifstream log(pki->dir_ / "gen.log");
      ADD_FAILURE() << "making the certificates failed: "
                    << std::string(std::istreambuf_iterator<char>(log), {});
      return nullptr;
    }
    for (const auto& e : std::filesystem::directory_iterator(pki->dir_)) {
      if (e.path().extension() == ".der") pki->der_[e.path().stem().string()] = ReadFile(e.path());
    }
    return pki;
  }
  explicit Pki(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::filesystem::path dir_;
  std::map<std::string, Bytes> der_;
};

// Declares pki, the set's certificates, or skips the test when the openssl command is not there.
#define LV_NEED_PKI_SET(pki, set)                                          \
  const auto* pki = ::lv::certfacts::fixture::Pki::Get(set);               \
  if (pki == nullptr) {                                                    \
    if (!HasFailure()) GTEST_SKIP() << "the openssl command is not there"; \
    return;                                                                \
  }
#define LV_NEED_PKI(pki) LV_NEED_PKI_SET(pki, ::lv::certfacts::fixture::PkiSet::kFacts)
#define LV_NEED_LOCALHOST_PKI(pki) LV_NEED_PKI_SET(pki, ::lv::certfacts::fixture::PkiSet::kLocalhost)

inline X509Ptr Parsed(const Bytes& der) {
  auto cert = ParseCertificate(der);
  EXPECT_TRUE(cert.has_value()) << (cert ? "" : cert.error().Text());
  return cert ? std::move(*cert) : X509Ptr();
}

// Every certificate of a PEM file, as its exact DER bytes, in file order.
inline std::vector<Bytes> ReadPEMCertificates(const std::filesystem::path& path) {
  std::vector<Bytes> out;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "r"), BIO_free);
  if (!bio) return out;
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    if (PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) break;
    if (std::string(name) == "CERTIFICATE") out.emplace_back(data, data + len);
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  ERR_clear_error();  // the end of the file reads as an error
  return out;
}

// der with every occurrence of from replaced by to (same length); fails the test when from is absent.
inline Bytes Patched(Bytes der, const Bytes& from, const Bytes& to) {
  int n = 0;
  for (auto it = der.begin(); (it = std::search(it, der.end(), from.begin(), from.end())) != der.end(); ++n) {
    it = std::copy(to.begin(), to.end(), it);
  }
  EXPECT_GT(n, 0) << "nothing to patch";
  return der;
}

struct FreeChain {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using Chain = std::unique_ptr<STACK_OF(X509), FreeChain>;

// The certificates of the named files, in order.
inline Chain Load(const Pki& pki, const std::vector<std::string>& names) {
  Chain chain(sk_X509_new_null());
  for (const auto& n : names) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(pki.Path(n + ".pem").c_str(), "r"), BIO_free);
    X509* cert = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    EXPECT_NE(cert, nullptr) << n;
    if (cert) sk_X509_push(chain.get(), cert);
  }
  return chain;
}

}  // namespace lv::certfacts::fixture
