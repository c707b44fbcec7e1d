// The tool command line end to end on certificates the openssl program makes, and on special files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "adapter/file/live.h"
#include "cmd/linkvetter/captured_test.h"
#include "cmd/linkvetter/routes.h"
#include "cmd/linkvetter/tool.h"
#include "cmd/linkvetter/tool_run_test.h"
#include "core/base64/base64.h"
#include "tool/certfacts/pki_test.h"

namespace lv::cmd {
namespace {

namespace fs = std::filesystem;

// Makes a fresh directory under the system temp directory, and on destruction deletes it with
// everything in it.
class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "tooltest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer with a unique suffix and creates the directory;
    // the resulting name is copied into dir_.
    dir_ = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(dir_); }
  std::string Write(const std::string& name, std::string_view bytes) const {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  // Only builds the path and creates nothing, so it can name a file that is missing.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

std::string Der(const certfacts::Bytes& b) {
  return std::string(b.begin(), b.end());
}

// Reads one certificate four ways: from a PEM file, piped as DER, inline as base64 in a request on
// standard input, and through a request that names a missing file.
TEST(ToolCommand, ReadsACertificateFromEachSource) {
  LV_NEED_PKI(pki);
  TempDir dir;
  std::string leaf = Der(pki->Der("leaf"));
  auto from_file = Tool({"cert", "--file", (pki->Dir() / "all.pem").string()});
  EXPECT_EQ(from_file.code, 0) << from_file.err;
  EXPECT_NE(from_file.out.find("\nCERTIFICATE 11\n"), std::string::npos);
  EXPECT_NE(from_file.out.find("This shows what the input carries. Read it before pasting it anywhere.\n"),
            std::string::npos);

  auto piped = Tool({"cert", "--json"}, leaf);
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_NE(piped.out.find("\"form\": \"der\""), std::string::npos);

  std::string b64 = "\"" + base64::Encode(leaf, base64::Alphabet::kStandard, true) + "\"";
  std::string request =
      R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"base64":)" + b64 + "}}}";
  auto via_request = Tool({"cert", "--request", "-", "--format=json"}, request);
  EXPECT_EQ(via_request.code, 0) << via_request.err;
  // Everything from the data key onward must match the piped run, so a request and a pipe give the
  // same decoded result.
  EXPECT_EQ(via_request.out.substr(via_request.out.find("\"data\"")),
            piped.out.substr(piped.out.find("\"data\"")));

  std::string missing = R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"path":")" +
                        dir.Path("none.pem") + "\"}}}";
  // A request naming a missing path fails with code 3, and the message names the path.
  auto r = Tool({"cert", "--request", dir.Write("req.json", missing)});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "linkvetter: the request's certificates names " + dir.Path("none.pem") +
                       ", and nothing is there\n");
}

// Each case holds the arguments, what is piped (nullopt meaning nothing) and a part of the
// expected error. Every case must exit 3 and write nothing to standard output.
TEST(ToolCommand, RefusesBadInputWithoutPrintingAnything) {
  LV_NEED_PKI(pki);
  TempDir dir;
  // 262144 bytes is 256 KiB, so big plus one byte is one byte over the cert limit, both piped and
  // as a file.
  std::string big(262144, 'A');
  // A FIFO is a special file, and reading one could block, so the tool has to refuse it by its
  // type.
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir.Path("folder"));
  int requests = 0;
  // Names the request files r1.json, r2.json and so on. It is called while the cases array is
  // built, so every file exists before the loop runs.
  auto request = [&](std::string_view body) { return dir.Write(fmt::format("r{}.json", ++requests), body); };
  // Inputs holding NUL bytes are built with explicit lengths so the NUL is kept: 12 for the binary
  // garbage, 4 for abc with its NUL, and 6 for the UTF-16 token. The jwt string is 25 bytes, its
  // last byte being the 0xff the message points at.
  const std::tuple<std::vector<std::string>, std::optional<std::string>, std::string_view> cases[] = {
      {{"cert"}, "", "The input is empty - give it a certificate in PEM, base64 or DER."},
      {{"cert"},
       big + "A",
       "standard input carries more than 256 KiB - the most linkvetter tool cert reads for its certificates - so it was not read"},
      {{"cert", "--file", dir.Write("big", big + "A")},
       std::nullopt,
       "which is larger than 256 KiB - the most linkvetter tool cert reads for its certificates - so it was not read"},
      {{"cert"}, std::string("\x01\xfe\x00\x7f garbage", 12), "it is not base64 and it is not DER."},
      {{"cert"},
       "-----BEGIN CERTIFICATE-----\nMIIB\n",
       "The input has 1 block that starts like PEM, and none could be read"},
      {{"cert"}, "MIIBCg=", "does not decode as base64."},
      {{"cert"}, "MIIBCh==", "does not decode as base64."},
      {{"jwt"},
       std::string("eyJhbGciOiJub25lIn0.e30.\xff", 25),
       "the token is not UTF-8 text (it stops being UTF-8 at byte 25)"},
      {{"jwt"},
       std::string("\xff\xfe"
                   "e\0y\0",
                   6),
       "the token is UTF-16 text, and a tool reads UTF-8."},
      {{"jwt"}, std::string("abc\0", 4), "the token has a NUL byte at byte 4, so it is not text"},
      {{"cert", "--file", dir.Path("folder")},
       std::nullopt,
       ", which is a folder. Name the certificates file in it"},
      {{"cert", "--file", dir.Path("fifo")},
       std::nullopt,
       ", which is not a file, and reading it could wait for ever"},
      {{"cert", "--request", dir.Path("fifo")},
       std::nullopt,
       ", which is not a file, and reading it could wait for ever"},
      {{"cert", "--request", dir.Path("folder")},
       std::nullopt,
       ", which is a folder. Name the request file in it"},
      {{"cert", "--request", request(R"({"schema_version":"1.0","tool":"cert","inputs":{},"more":1})")},
       std::nullopt,
       "the request: the document does not have the shape of the contract: unknown field \"more\""},
      {{"cert", "--request", request(R"({"schema_version":"2.0","tool":"cert","inputs":{}})")},
       std::nullopt,
       "the request: the request has schema_version \"2.0\", and this program reads \"1.0\""},
      {{"cert", "--request", request(R"({"schema_version":"1.0","schema_version":"1.0"})")},
       std::nullopt,
       "the request: the document carries the name \"schema_version\" twice (at \"\")"},
      {{"cert", "--request", "-"},
       std::nullopt,
       "--request - reads a request document from standard input, and nothing"},
  };
  // Checks the exit code, that the expected text appears in standard error, and that standard
  // output stayed empty.
  for (const auto& [args, in, err] : cases) {
    auto r = Tool(args, in);
    EXPECT_EQ(r.code, 3) << err;
    EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// A certificate cut short at any length is refused whole, never half shown.
TEST(ToolCommand, TruncatedDERAtEveryLength) {
  LV_NEED_PKI(pki);
  std::string leaf = Der(pki->Der("inter"));
  // Tries every prefix from 1 byte to one byte short of the whole. ASSERT stops at the first
  // failing length, which the message names.
  for (std::size_t n = 1; n < leaf.size(); ++n) {
    auto r = Tool({"cert"}, leaf.substr(0, n));
    ASSERT_EQ(r.code, 3) << n;
    ASSERT_EQ(r.out, "") << n;
    if (n > 1) {  // a lone 0x30 is the digit 0, which reads as (broken) base64
      ASSERT_NE(r.err.find("The input starts like DER, but is not a certificate"), std::string::npos)
          << n << r.err;
    }
  }
}

}  // namespace
}  // namespace lv::cmd
