#include "adapter/curlprobe/curl.h"

#include <gtest/gtest.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::curlprobe {
namespace {

using namespace probe::mint;

TEST(CurlBackend, FirstNameOutsideParentheses) {
  struct Case {
    std::string_view line, want;
  };
  for (const auto& c : std::vector<Case>{
           {"curl 8.5.0 (x86_64-pc-win32) libcurl/8.5.0 Schannel (OpenSSL/3.0.12) zlib/1.3", "schannel"},
           {"curl 7.88.1 (x86_64-pc-linux-gnu) libcurl/7.88.1 OpenSSL/3.0.11 zlib/1.2.13", "openssl"},
           {"curl 8.1 (x (OpenSSL) y) libcurl/8.1 GnuTLS/3.7", "gnutls"},
           {"curl 8.1 (x) libcurl/8.1 NSS/3.9", "nss"},
           {"curl 8.1 x) OpenSSL/3", "openssl"},
           {"curl 8.1 (OpenSSL/3) unknown-tls/1", ""}}) {
    EXPECT_EQ(BackendOf(c.line), c.want) << c.line;
  }
}

TEST(CurlConfigCandidates, WindowsAndLinuxOrders) {
  Environment win;
  win.platform = "windows";
  win.homes = {{"CURL_HOME", "C:\\c"}, {"XDG_CONFIG_HOME", "C:\\x"}, {"HOME", "C:\\h"}};
  EXPECT_EQ(ConfigCandidates(win, "C:\\bin\\curl.exe"),
            (std::vector<std::string>{"C:\\c\\.curlrc", "C:\\c\\_curlrc", "C:\\x\\curlrc", "C:\\h\\.curlrc",
                                      "C:\\bin\\.curlrc", "C:\\bin\\_curlrc"}));
  Environment lin;
  lin.platform = "linux";
  lin.homes = {{"HOME", "/h"}};
  lin.account = "/root";
  EXPECT_EQ(ConfigCandidates(lin, "/usr/bin/curl"),
            (std::vector<std::string>{"/h/.curlrc", "/h/.config/curlrc", "/root/.curlrc"}));
}

}  // namespace
}  // namespace lv::curlprobe
