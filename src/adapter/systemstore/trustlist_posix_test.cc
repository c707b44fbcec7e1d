// The root program list parsed from certificate trust lists the openssl program encodes, so the
// DER under test comes from an encoder other than the reader's.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "adapter/systemstore/windows.h"

namespace lv::systemstore {
namespace {

// DER made by `openssl asn1parse -genconf` from a configuration whose sections follow.
Bytes Generated(const std::string& conf) {
  // mkdtemp replaces the trailing XXXXXX in place, which is why the writable buffer from data() is
  // passed.
  std::string dir = (std::filesystem::temp_directory_path() / "lv-ctl-XXXXXX").string();
  // On failure the empty result reaches the parser, which then fails the test through its error.
  if (mkdtemp(dir.data()) == nullptr) return {};
  std::ofstream(dir + "/ctl.conf") << conf;
  std::string cmd =
      "openssl asn1parse -genconf '" + dir + "/ctl.conf' -noout -out '" + dir + "/ctl.der' 2>/dev/null";
  // The exit code is checked only after cleanup, and with EXPECT rather than ASSERT, so the
  // temporary directory is always removed.
  int rc = std::system(cmd.c_str());
  std::ifstream in(dir + "/ctl.der", std::ios::binary);
  // A missing output file reads as zero bytes rather than throwing.
  Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0) << conf;
  return der;
}

// The default fields describe a well-formed list; each fault case changes one field so that
// exactly one check in the parser trips.
struct Ctl {
  std::string outer_type = "1.2.840.113549.1.7.2";
  std::string content_type = "1.3.6.1.4.1.311.10.1";
  std::string date = "thisupdate = UTCTIME:261101000000Z\n";
  std::string entries = "s1 = SEQUENCE:subject1\n";
  std::string subject =
      "id = FORMAT:HEX,OCTETSTRING:0123456789abcdef0123456789abcdef01234567\nattrs = SET:attrs\n";

  std::string Text() const {
    return "asn1 = SEQUENCE:contentinfo\n[contentinfo]\ntype = OID:" + outer_type +
           "\ncontent = EXPLICIT:0,SEQUENCE:signeddata\n[signeddata]\nversion = INTEGER:1\ndigests = SET:algs\n"
           "encap = SEQUENCE:encap\n[algs]\na = SEQUENCE:alg\n[encap]\ntype = OID:" +
           content_type +
           "\ncontent = EXPLICIT:0,SEQUENCE:ctl\n[ctl]\nusage = SEQUENCE:usage\nseq = INTEGER:5\n" + date +
           "alg = SEQUENCE:alg\nsubjects = SEQUENCE:subjects\n[usage]\nu = OID:1.3.6.1.4.1.311.10.3.9\n"
           "[alg]\na = OID:1.3.14.3.2.26\n[subjects]\n" +
           entries + "[subject1]\n" + subject +
           "[attrs]\nk = SEQUENCE:keyattr\nn = SEQUENCE:nameattr\no = SEQUENCE:otherattr\n"
           "[keyattr]\ntype = OID:1.3.6.1.4.1.311.10.11.20\nvalues = SET:keyvalue\n"
           "[keyvalue]\nv = FORMAT:HEX,OCTETSTRING:a1b2c3\n"
           "[nameattr]\ntype = OID:1.3.6.1.4.1.311.10.11.29\nvalues = SET:namevalue\n"
           "[namevalue]\nv = FORMAT:HEX,OCTETSTRING:d4e5f6\n"
           "[otherattr]\ntype = OID:1.2.3.4\nvalues = SET:othervalue\n[othervalue]\nv = FORMAT:HEX,OCTETSTRING:ff\n";
  }
};

TEST(TrustList, SubjectsKeysAndNamesOfAWellFormedList) {
  auto list = ParseTrustList(Generated(Ctl{}.Text()));
  ASSERT_TRUE(list) << list.error().Text();
  // The subject identifier comes back as the same 20 bytes, written in lower-case hex.
  EXPECT_EQ(list->subjects, std::set<std::string>{"0123456789abcdef0123456789abcdef01234567"});
  EXPECT_EQ(list->keys, std::set<std::string>{"a1b2c3"});
  EXPECT_EQ(list->names, std::set<std::string>{"d4e5f6"});
}

// Each case breaks one thing in an otherwise valid list and expects that fault's own message, word
// for word.
TEST(TrustList, EachFaultHasItsWords) {
  struct Case {
    std::function<void(Ctl&)> change;
    std::string error;
  };
  std::vector<Case> cases{
      {[](Ctl& c) { c.outer_type = "1.2.840.113549.1.7.1"; }, "the value is not a signed PKCS #7 message"},
      {[](Ctl& c) { c.content_type = "1.2.840.113549.1.7.1"; },
       "the signed content is not a certificate trust list"},
      {[](Ctl& c) { c.date = ""; }, "the list carries no date"},
      {[](Ctl& c) { c.subject = "id = FORMAT:HEX,OCTETSTRING:00\nattrs = SEQUENCE:attrs\n"; },
       "an entry carries attributes that are not a set"},
      {[](Ctl& c) { c.subject = "id = INTEGER:7\n"; }, "an entry carries no subject identifier"},
  };
  for (const auto& c : cases) {
    Ctl ctl;
    c.change(ctl);
    auto list = ParseTrustList(Generated(ctl.Text()));
    ASSERT_FALSE(list) << c.error;
    EXPECT_EQ(list.error().Text(), c.error);
  }
  // 02 01 00 is a complete DER INTEGER, so it parses as an element but is not a sequence.
  EXPECT_EQ(ParseTrustList(Bytes{0x02, 0x01, 0x00}).error().Text(), "the outer envelope is not a sequence");
  // 30 05 opens a sequence that claims five content bytes and has none.
  EXPECT_EQ(ParseTrustList(Bytes{0x30, 0x05}).error().Text(),
            "the outer envelope could not be read: it is not one whole DER element");
}

TEST(ProgramList, RegistryValuesAndTheSyncDate) {
  Ctl ctl;
  // 2026-11-30 00:00:00 UTC as 100-nanosecond intervals since 1601.
  std::uint64_t ticks = (1796000000ull + 11644473600ull) * 10000000ull;
  // Type 3 is REG_BINARY.
  RegistryValue sync{3, {}};
  // The tick count is stored little-endian, with the lowest byte first, as eight bytes.
  for (int i = 0; i < 8; ++i) sync.data.push_back(static_cast<std::uint8_t>(ticks >> (8 * i)));
  auto list = ProgramListFrom(RegistryValue{3, Generated(ctl.Text())}, sync);
  EXPECT_EQ(list.unreadable, std::nullopt);
  // Reading the list converts the ticks back to Unix seconds, which must round-trip exactly.
  EXPECT_EQ(std::chrono::system_clock::to_time_t(list.synced), 1796000000);

  // One byte over the 16777216 cap, so ProgramListFrom refuses the value without parsing it.
  auto huge = ProgramListFrom(RegistryValue{3, Bytes(16777217, 0)}, std::nullopt);
  EXPECT_EQ(huge.unreadable,
            "could not be read from the registry (the value EncodedCtl holds 16777217 bytes)");
  // Type 1, REG_SZ, is refused even though the bytes are present.
  EXPECT_EQ(
      ProgramListFrom(RegistryValue{1, {1}}, std::nullopt).unreadable,
      "could not be read from the registry (the value EncodedCtl is of registry type 1 rather than binary)");
  // A read error is carried into the unreadable text as given.
  EXPECT_EQ(ProgramListFrom(Fail("the system cannot find the file specified"), std::nullopt).unreadable,
            "could not be read from the registry (the system cannot find the file specified)");
}

}  // namespace
}  // namespace lv::systemstore
