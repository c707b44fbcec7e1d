/*
 * Runs the openssl command line tool through a shell to make real requests, decodes them with
 * Decode, and checks the statuses, notes, view fields and data that come out. It covers four
 * requests: a server request, a client request, an authority request and a SHA-1 request with only
 * an e-mail name. It also checks that a certificate given to Decode is refused with a pointer to
 * the certificate tool. When openssl is not installed the shell exits with 77 and the test is
 * skipped.
 */
#include "tool/csr/csr.h"

#include <gtest/gtest.h>

#include "tool/certfacts/pki_test.h"
#include "tool/csr/checks.h"

namespace lv::csr {
namespace {

struct Made {
  int status;
  std::string pem;
};
// Makes a fresh key and request in a temporary directory, with subject CN a.example.test plus
// args. Errors go to /dev/null, and the directory is removed after the PEM is printed.
Made Request(const std::string& args) {
  auto run = certfacts::fixture::Shell(
      "command -v openssl >/dev/null || exit 77; d=$(mktemp -d); openssl req -new -nodes -keyout \"$d/k\" -subj /CN=a.example.test " +
          args + " -out \"$d/r\" 2>/dev/null && cat \"$d/r\"; rm -rf \"$d\"",
      {});
  return {run.status, run.out};
}

// Maps each check id to its status text. A repeated id keeps the last one.
std::map<std::string, std::string> Statuses(const toolkit::Outcome& o) {
  std::map<std::string, std::string> out;
  for (const auto& c : o.checks) out[c.id] = c.status.String();
  return out;
}

TEST(Decode, ServerClientAndAuthorityRequests) {
  auto server = Request(
      "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -addext subjectAltName=DNS:a.example.test,DNS:b.example.test -addext extendedKeyUsage=serverAuth");
  if (server.status == 77) GTEST_SKIP() << "the openssl command is not there";
  auto o = Decode(server.pem);
  ASSERT_TRUE(o.has_value()) << o.error().Text();
  // A P-256 key, two well-spelled DNS names matching the CN, and serverAuth should leave no check
  // short of PASS.
  for (const auto& [id, s] : Statuses(*o)) EXPECT_EQ(s, "PASS") << id;

  auto client = Decode(Request("-newkey rsa:2048 -addext extendedKeyUsage=clientAuth").pem);
  ASSERT_TRUE(client.has_value());
  // With clientAuth only, the request is not a TLS server request, so KeyType never runs and the
  // last note explains why.
  EXPECT_FALSE(Statuses(*client).contains("key_type"));
  EXPECT_EQ(
      client->notes.back(),
      "The request asks for purposes that leave out serving TLS, so its names and its kind of key are not judged by the rules for a TLS server's certificate.");

  auto ca = Decode(Request("-newkey rsa:2048 -addext basicConstraints=critical,CA:TRUE,pathlen:0").pem);
  ASSERT_TRUE(ca.has_value());
  bool seen = false;
  // view[1] is the Request block, since ViewOf returns Input first and Request second.
  for (const auto& f : ca->view[1].fields) {
    if (f.label == "Authority") seen = f.value == "asks to be one, with no authority below it";
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(ca->data.Find("request")->Find("max_path_length")->text, "0");

  // SHA-1 warns even though the signature verifies. An e-mail-only name list warns in names, and
  // signature_valid stays "true".
  auto sha1 = Decode(Request("-newkey rsa:2048 -sha1 -addext subjectAltName=email:x@example.test").pem);
  ASSERT_TRUE(sha1.has_value());
  auto s = Statuses(*sha1);
  EXPECT_EQ(s["signature"], "WARN");
  EXPECT_EQ(s["names"], "WARN");
  EXPECT_EQ(sha1->data.Find("request")->Find("signature_valid")->text, "true");
}

TEST(Decode, ACertificateIsSentToTheOtherTool) {
  // LV_NEED_PKI supplies the test PKI, whose root certificate is fed to Decode as raw DER.
  LV_NEED_PKI(pki);
  const auto& der = pki->Der("root");
  auto o = Decode(std::string(der.begin(), der.end()));
  ASSERT_FALSE(o.has_value());
  EXPECT_EQ(o.error().Text(),
            "The input is a certificate, not a certificate request - linkvetter tool cert reads it.");
}

}  // namespace
}  // namespace lv::csr
