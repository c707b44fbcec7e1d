#include <openssl/evp.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "adapter/probe/der.h"
#include "adapter/probe/mint_test.h"
#include "adapter/systemstore/windows.h"
#include "tool/certfacts/digest.h"

namespace lv::systemstore {
namespace {

using namespace probe::mint;

// DER made by `openssl asn1parse -genconf` from a configuration whose sections follow.
Bytes generated(const std::string& conf) {
  std::string dir = (std::filesystem::temp_directory_path() / "lv-ctl-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return {};
  std::ofstream(dir + "/ctl.conf") << conf;
  std::string cmd =
      "openssl asn1parse -genconf '" + dir + "/ctl.conf' -noout -out '" + dir + "/ctl.der' 2>/dev/null";
  int rc = std::system(cmd.c_str());
  std::ifstream in(dir + "/ctl.der", std::ios::binary);
  Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0) << conf;
  return der;
}

struct Ctl {
  std::string outerType = "1.2.840.113549.1.7.2";
  std::string contentType = "1.3.6.1.4.1.311.10.1";
  std::string date = "thisupdate = UTCTIME:261101000000Z\n";
  std::string entries = "s1 = SEQUENCE:subject1\n";
  std::string subject =
      "id = FORMAT:HEX,OCTETSTRING:0123456789abcdef0123456789abcdef01234567\nattrs = SET:attrs\n";

  std::string Text() const {
    return "asn1 = SEQUENCE:contentinfo\n[contentinfo]\ntype = OID:" + outerType +
           "\ncontent = EXPLICIT:0,SEQUENCE:signeddata\n[signeddata]\nversion = INTEGER:1\ndigests = "
           "SET:algs\n"
           "encap = SEQUENCE:encap\n[algs]\na = SEQUENCE:alg\n[encap]\ntype = OID:" +
           contentType +
           "\ncontent = EXPLICIT:0,SEQUENCE:ctl\n[ctl]\nusage = SEQUENCE:usage\nseq = INTEGER:5\n" + date +
           "alg = SEQUENCE:alg\nsubjects = SEQUENCE:subjects\n[usage]\nu = OID:1.3.6.1.4.1.311.10.3.9\n"
           "[alg]\na = OID:1.3.14.3.2.26\n[subjects]\n" +
           entries + "[subject1]\n" + subject +
           "[attrs]\nk = SEQUENCE:keyattr\nn = SEQUENCE:nameattr\no = SEQUENCE:otherattr\n"
           "[keyattr]\ntype = OID:1.3.6.1.4.1.311.10.11.20\nvalues = SET:keyvalue\n"
           "[keyvalue]\nv = FORMAT:HEX,OCTETSTRING:a1b2c3\n"
           "[nameattr]\ntype = OID:1.3.6.1.4.1.311.10.11.29\nvalues = SET:namevalue\n"
           "[namevalue]\nv = FORMAT:HEX,OCTETSTRING:d4e5f6\n"
           "[otherattr]\ntype = OID:1.2.3.4\nvalues = SET:othervalue\n[othervalue]\nv = "
           "FORMAT:HEX,OCTETSTRING:ff\n";
  }
};

TEST(TrustList, SubjectsKeysAndNamesOfAWellFormedList) {
  auto list = ParseTrustList(generated(Ctl{}.Text()));
  ASSERT_TRUE(list) << list.error().Text();
  EXPECT_EQ(list->subjects, std::set<std::string>{"0123456789abcdef0123456789abcdef01234567"});
  EXPECT_EQ(list->keys, std::set<std::string>{"a1b2c3"});
  EXPECT_EQ(list->names, std::set<std::string>{"d4e5f6"});
}

TEST(TrustList, EachFaultHasItsWords) {
  struct Case {
    std::function<void(Ctl&)> change;
    std::string error;
  };
  std::vector<Case> cases{
      {[](Ctl& c) { c.outerType = "1.2.840.113549.1.7.1"; }, "the value is not a signed PKCS #7 message"},
      {[](Ctl& c) { c.contentType = "1.2.840.113549.1.7.1"; },
       "the signed content is not a certificate trust list"},
      {[](Ctl& c) { c.date = ""; }, "the list carries no date"},
      {[](Ctl& c) { c.subject = "id = FORMAT:HEX,OCTETSTRING:00\nattrs = SEQUENCE:attrs\n"; },
       "an entry carries attributes that are not a set"},
      {[](Ctl& c) { c.subject = "id = INTEGER:7\n"; }, "an entry carries no subject identifier"},
  };
  for (const auto& c : cases) {
    Ctl ctl;
    c.change(ctl);
    auto list = ParseTrustList(generated(ctl.Text()));
    ASSERT_FALSE(list) << c.error;
    EXPECT_EQ(list.error().Text(), c.error);
  }
  EXPECT_EQ(ParseTrustList(Bytes{0x02, 0x01, 0x00}).error().Text(), "the outer envelope is not a sequence");
  EXPECT_EQ(ParseTrustList(Bytes{0x30, 0x05}).error().Text(),
            "the outer envelope could not be read: it is not one whole DER element");
}

TEST(ProgramList, RegistryValuesAndTheSyncDate) {
  Ctl ctl;
  // 2026-11-30 00:00:00 UTC as 100-nanosecond intervals since 1601.
  std::uint64_t ticks = (1796000000ull + 11644473600ull) * 10000000ull;
  RegistryValue sync{3, {}};
  for (int i = 0; i < 8; ++i) sync.data.push_back(static_cast<std::uint8_t>(ticks >> (8 * i)));
  auto list = ProgramListFrom(RegistryValue{3, generated(ctl.Text())}, sync);
  EXPECT_EQ(list.unreadable, "");
  EXPECT_EQ(std::chrono::system_clock::to_time_t(list.synced), 1796000000);

  auto huge = ProgramListFrom(RegistryValue{3, Bytes(16777217, 0)}, std::nullopt);
  EXPECT_EQ(huge.unreadable,
            "could not be read from the registry (the value EncodedCtl holds 16777217 bytes)");
  EXPECT_EQ(
      ProgramListFrom(RegistryValue{1, {1}}, std::nullopt).unreadable,
      "could not be read from the registry (the value EncodedCtl is of registry type 1 rather than binary)");
  EXPECT_EQ(ProgramListFrom(Fail("the system cannot find the file specified"), std::nullopt).unreadable,
            "could not be read from the registry (the system cannot find the file specified)");
}

struct Chain {
  Minted root = Make({"/CN=Judge Root", {}, 2, 1, CAExtensions()});
  Minted inter = Make({"/CN=Judge Intermediate",
                       {},
                       2,
                       2,
                       [] {
                         auto e = CAExtensions();
                         e.emplace_back(NID_info_access, "caIssuers;URI:http://ca.example/root.crt");
                         return e;
                       }()},
                      &root);
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 3, LeafExtensions()}, &inter);
};

const Chain& chain() {
  static Chain c;
  return c;
}

report::TrustStore judged(std::uint32_t status, std::vector<Element> elements, const ProgramList& list,
                          report::Instant now = std::chrono::system_clock::now()) {
  report::TrustStore s;
  Judge(s, Built{status, std::move(elements)}, list, now);
  return s;
}

ProgramList freshList() {
  ProgramList l;
  l.subjects = {"00"};
  l.synced = std::chrono::system_clock::now() - std::chrono::hours(24);
  return l;
}

TEST(Judge, StatusWords) {
  const auto& c = chain();
  std::vector<Element> full{{Der(c.leaf), 0}, {Der(c.inter), 0}, {Der(c.root), 0}};
  EXPECT_EQ(judged(0, full, freshList()).TrustsPresentedChain, true);
  auto late = std::chrono::system_clock::now() + std::chrono::hours(24 * 400);
  auto expired = judged(kNotTimeValid, {{Der(c.leaf), kNotTimeValid}}, freshList(), late);
  EXPECT_EQ(expired.TrustFailure, report::FailureExpired);
  auto early = std::chrono::system_clock::now() - std::chrono::hours(24 * 5);
  EXPECT_EQ(judged(kNotTimeValid, {{Der(c.leaf), kNotTimeValid}}, freshList(), early).TrustFailure,
            report::FailureNotYetValid);
  EXPECT_EQ(judged(8 | kUntrustedRoot, full, freshList()).TrustFailure, report::FailureOther);
  EXPECT_EQ(
      judged(2 | kUntrustedRoot, full, freshList()).NotAssessed,
      "Windows reported a chain status this program does not classify (0x00000022), so what this store makes "
      "of the chain is undetermined");
  EXPECT_EQ(judged(kPartialChain, {}, freshList()).NotAssessed,
            "Windows returned no chain to inspect, so what this store makes of it is undetermined");
}

TEST(Judge, AMissingRootIsUnknownOnlyWhenTheListRulesOutAFetch) {
  const auto& c = chain();
  std::vector<Element> sent{{Der(c.leaf), 0}, {Der(c.inter), 0}, {Der(c.root), kUntrustedRoot}};
  auto unknown = judged(kUntrustedRoot, sent, freshList());
  EXPECT_EQ(unknown.TrustsPresentedChain, false);
  EXPECT_EQ(unknown.TrustFailure, report::FailureUnknownAuthority);

  auto listed = freshList();
  listed.subjects.insert(certfacts::FingerprintSHA1(Der(c.root)));
  EXPECT_TRUE(judged(kUntrustedRoot, sent, listed).NotAssessed.starts_with("the root the server sent is on"));

  // The root not sent: the intermediate names where to fetch its issuer.
  std::vector<Element> partial{{Der(c.leaf), 0}, {Der(c.inter), kPartialChain}};
  EXPECT_TRUE(judged(kPartialChain, partial, freshList())
                  .NotAssessed.starts_with("the server did not send the issuer"));
  auto byName = freshList();
  const unsigned char* raw = nullptr;
  size_t len = 0;
  X509_NAME_get0_der(X509_get_issuer_name(c.inter.cert.get()), &raw, &len);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  EVP_Digest(raw, len, md, &mdLen, EVP_md5(), nullptr);
  byName.names.insert(probe::der::Hex({md, mdLen}));
  EXPECT_TRUE(
      judged(kPartialChain, partial, byName).NotAssessed.starts_with("the issuer this chain needs is on"));

  auto stale = freshList();
  stale.synced = std::chrono::system_clock::now() - std::chrono::hours(24 * 45);
  auto old = judged(kUntrustedRoot, sent, stale);
  EXPECT_FALSE(old.TrustsPresentedChain);
  EXPECT_TRUE(
      old.NotAssessed.starts_with("this store holds no root for this chain, but this machine's copy of "
                                  "Microsoft's root program list was last brought up to date on "));
  EXPECT_TRUE(old.NotAssessed.ends_with(
      ", too long ago to rule out a root added since, so whether Windows would fetch one is undetermined"));
  auto undated = freshList();
  undated.synced = {};
  EXPECT_EQ(
      judged(kUntrustedRoot, sent, undated).NotAssessed,
      "this store holds no root for this chain, but this machine records no date for its copy of Microsoft's "
      "root program list, so whether Windows would fetch one is undetermined");
}

}  // namespace
}  // namespace lv::systemstore
