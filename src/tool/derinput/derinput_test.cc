/*
 * Tests Kind::Read through a kind that takes only certificate blocks, covering PEM input with
 * mixed and broken blocks, escaped line breaks, the quoted, base64 and DER bare forms, and the
 * exact refusal texts, along with DecodeBase64 and Unquote. Pem builds a well-formed block from
 * raw bytes, so the expected objects can be written as plain strings.
 */
#include "tool/derinput/derinput.h"

#include <gtest/gtest.h>

#include "core/base64/base64.h"

namespace lv::derinput {
namespace {

Kind TestKind() {
  Kind k{.thing = "certificate", .header = "-----BEGIN CERTIFICATE-----"};
  // Takes a block when ReadBy names "cert" for its type, so CERTIFICATE and X509 CERTIFICATE are
  // taken, and keeps the block's decoded bytes as the object.
  k.reads = [](int, const Block& b) { return Taken{.took = ReadBy(b.type) == "cert", .der = b.bytes}; };
  return k;
}

std::string Pem(std::string_view type, std::string_view bytes) {
  return "-----BEGIN " + std::string(type) + "-----\n" +
         base64::Encode(bytes, base64::Alphabet::kStandard, true) + "\n-----END " + std::string(type) +
         "-----\n";
}

// Returns "read" on success, so a case that was meant to be refused shows up as a text mismatch,
// and each refusal is checked to carry a refusal record.
std::string Refusal(std::string_view raw) {
  auto in = TestKind().Read(raw);
  if (in) return "read";
  EXPECT_NE(toolkit::RefusalOf(in.error()), nullptr);
  return in.error().Text();
}

TEST(Read, PEMBlocksWithTheirNotes) {
  // Five BEGIN markers and four well-formed blocks: certificate, private key, request,
  // certificate; the last BEGIN has no END, so one block is broken, and "junk" and "between" make
  // text outside the blocks.
  std::string raw = "junk\n" + Pem("CERTIFICATE", "0one") + Pem("EC PRIVATE KEY", "k") + "between\n" +
                    Pem("CERTIFICATE REQUEST", "r") + Pem("X509 CERTIFICATE", "0two") +
                    "-----BEGIN CERTIFICATE-----\nZZ\n";
  auto in = TestKind().Read(raw);
  ASSERT_TRUE(in.has_value()) << in.error().Text();
  EXPECT_EQ(in->form, "pem");
  EXPECT_EQ(in->objects, (std::vector<std::string>{"0one", "0two"}));
  ASSERT_EQ(in->skipped.size(), 2u);
  // The private key is block 2 because numbers count well-formed blocks in order.
  EXPECT_EQ(in->skipped[0].block, 2);
  EXPECT_EQ(
      in->notes,
      (std::vector<std::string>{
          "Block 2 of the input, a private key, was not read and is not shown.",
          "Block 3 of the input, a certificate request (CSR), was not read - linkvetter tool csr reads it.",
          "Text outside the PEM blocks was not read.",
          "1 block that starts like PEM could not be read: an END line is missing or the base64 inside is broken.",
      }));
  auto check = PrivateKeyCheck(in->skipped);
  ASSERT_TRUE(check.has_value());
  // Only the first 43 characters are compared, enough to check the singular wording.
  EXPECT_EQ(check->summary.substr(0, 43), "Block 2 of the input is a private key. It w");
}

TEST(Read, EscapedLineBreaksAreReadOnTheSecondAttempt) {
  std::string raw = Pem("CERTIFICATE", "0abc");
  std::string escaped;
  // Every line break is written as backslash-n, so no BEGIN marker starts a line and the first PEM
  // pass finds no block.
  for (char c : raw) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  auto in = TestKind().Read(escaped);
  ASSERT_TRUE(in.has_value()) << in.error().Text();
  EXPECT_EQ(in->objects, std::vector<std::string>{"0abc"});
  EXPECT_EQ(in->notes.front(), "Read each \\n written in the text as a line break.");
}

TEST(Read, BareForms) {
  // The surrounding spaces and newline are trimmed and the quotes removed before the base64 is
  // decoded, and the quote note is kept.
  auto quoted = TestKind().Read("  \"MGFi\"\n");
  ASSERT_TRUE(quoted.has_value());
  EXPECT_EQ(quoted->form, "base64");
  EXPECT_EQ(quoted->objects, std::vector<std::string>{"0ab"});
  EXPECT_EQ(quoted->notes, std::vector<std::string>{"Took off the quotes around the input."});

  auto url = TestKind().Read("MP-_");  // URL-safe, unpadded: the fourth attempt
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->objects, std::vector<std::string>{"\x30\xff\xbf"});

  // Starts with 0x30 but holds a space and a 0xff byte, so it is not base64-like, and all 7 bytes
  // are kept as DER.
  auto der = TestKind().Read(std::string("\x30\x03\x02\x01\x00 \xff", 7));
  ASSERT_TRUE(der.has_value());
  EXPECT_EQ(der->form, "der");
  EXPECT_EQ(der->objects[0].size(), 7u);
}

TEST(Read, Refusals) {
  // The second case is a quoted blank, which counts as empty once trimmed and unquoted; the three
  // short strings fail all four base64 attempts.
  const std::pair<std::string, std::string_view> cases[] = {
      {"", "The input is empty - give it a certificate in PEM, base64 or DER."},
      {" \"  \" ", "The input is empty - give it a certificate in PEM, base64 or DER."},
      {"MGF", "The input has no PEM block (-----BEGIN CERTIFICATE-----) and does not decode as base64."},
      {"MGF=",
       "The input has no PEM block (-----BEGIN CERTIFICATE-----) and does not decode as base64."},  // stray
                                                                                                    // bits
      {"MG==", "The input has no PEM block (-----BEGIN CERTIFICATE-----) and does not decode as base64."},
      {std::string("\x01\x02\xff", 3),
       "The input is not a certificate: it has no PEM block (-----BEGIN CERTIFICATE-----), it is not base64 and it is not DER."},
      {Pem("RSA PRIVATE KEY", "k") + Pem("CERTIFICATE REQUEST", "r") + Pem("X509 CRL", "c"),
       "The input holds no certificate - its PEM blocks are a private key, a certificate request (CSR) and a revocation list (CRL). linkvetter tool csr reads a certificate request (CSR)."},
      {Pem("PUBLIC KEY", "p"), "The input holds no certificate - its PEM block is a public key."},
      {"-----BEGIN CERTIFICATE-----\nMGFi\n-----BEGIN CERTIFICATE-----\n",
       "The input has 2 blocks that start like PEM, and none could be read: an END line is missing or the base64 inside is broken."},
      {"-----BEGIN CERTIFICATE-----\nMG=i\n-----END CERTIFICATE-----\n",
       "The input has 1 block that starts like PEM, and none could be read: an END line is missing or the base64 inside is broken."},
  };
  for (const auto& [raw, want] : cases) EXPECT_EQ(Refusal(raw), want) << raw;
}

TEST(DecodeBase64, FourAlphabetsAndNoStrayBits) {
  EXPECT_EQ(DecodeBase64("Zm8="), "fo");
  EXPECT_EQ(DecodeBase64("Zm8"), "fo");
  EXPECT_EQ(DecodeBase64("_-8="), "\xff\xef");
  EXPECT_EQ(DecodeBase64("Zm 8\r\n"), "fo");
  // Refused under every alphabet, matching the header's rule that stray bits are refused.
  EXPECT_EQ(DecodeBase64("Zm9="), std::nullopt);
  EXPECT_EQ(Unquote("\"a\""), "a");
  EXPECT_EQ(Unquote("\"a"), "\"a");
}

}  // namespace
}  // namespace lv::derinput
