/*
 * Drives Probe end to end against a fake world: a fake file system, a run port that answers "curl
 * --version" from a map, and a fixed environment. Each Ask builds fresh Ports over the same fake
 * state, so a test can change files, versions or variables between calls and ask again. ran keeps
 * every executable and first argument the probe ran. The tests check one row per curl build found
 * in the two PATH directories, which file decides each verdict, and the wording of not_assessed
 * for each reason a row stays open.
 */
#include "adapter/curlprobe/curl.h"

#include <gtest/gtest.h>

#include "adapter/probe/world_test.h"

namespace lv::curlprobe {
namespace {

using namespace probe::mint;

struct World : probe::fake::World {
  // operator[] inserts an empty entry for any executable not listed, so an unlisted build also
  // answers exit status 1 with no output, as one that did not report its version.
  std::map<std::string, std::string> versions;  // executable -> first line (empty: exits 1)
  Environment env{.platform = "linux"};
  std::vector<std::string> ran;

  std::vector<report::TrustStore> Ask() {
    Ports ports;
    ports.source = fs.Source();
    ports.resolve = NoLinks();
    ports.path_dirs = {"/a", "/b"};
    ports.files = fs.List();
    ports.clock = Clock();
    // Records each run, then answers with the mapped first line followed by a second line, giving
    // the output the shape of a real "curl --version".
    ports.run = [this](const Context&, const std::string& exe,
                       const std::vector<std::string>& args) -> Result<probe::Output> {
      ran.push_back(exe + " " + args.at(0));
      if (versions[exe].empty()) return probe::Output{"", "", 1, false};
      return probe::Output{versions[exe] + "\nRelease-Date: x\n", "", 0, false};
    };
    return Rows(Probe(ports, env));
  }
};

constexpr std::string_view kOpenSSL = "curl 7.88.1 (x86_64-pc-linux-gnu) libcurl/7.88.1 OpenSSL/3.0.11";

TEST(CurlProbe, OneRowPerBuildJudgedByTheFileInEffect) {
  World w;
  // /ca.pem holds two certificates, w.other then w.root, hence trust_anchor_count 2; the root in
  // it is what lets the OpenSSL build accept the presented chain.
  w.fs.content = {{"/a/curl", "ELF"}, {"/b/curl", "ELF"}, {"/ca.pem", Pem(w.other) + Pem(w.root)}};
  w.versions = {{"/a/curl", std::string(kOpenSSL)}, {"/b/curl", "curl 8 (x) libcurl/8 GnuTLS/3.7"}};
  w.env.ca_bundle = "/ca.pem";
  w.env.cert_dir = "/dir";  // ignored beside CURL_CA_BUNDLE
  auto rows = w.Ask();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].instance, "/a/curl");
  EXPECT_EQ(rows[0].backend, "openssl");
  EXPECT_EQ(rows[0].store_form, report::kFormFile);
  EXPECT_EQ(rows[0].store_path, "/ca.pem");
  EXPECT_EQ(rows[0].trusts_presented_chain, true);
  EXPECT_EQ(rows[0].trust_anchor_count, 2);
  EXPECT_EQ(*rows[0].selected_by, std::vector<std::string>{"PATH"});
  // The GnuTLS build is not judged: it is not marked as trusting the chain, and not_assessed gives
  // the reason.
  EXPECT_EQ(rows[1].backend, "gnutls");
  EXPECT_FALSE(rows[1].trusts_presented_chain);
  EXPECT_TRUE(
      rows[1].not_assessed.starts_with("this build uses gnutls, which reads the CA file curl hands it"));

  // SSL_CERT_FILE naming a bundle without the root: refused for an unknown authority.
  w.env.ca_bundle.clear();
  // With both earlier variables cleared, only SSL_CERT_FILE is in effect; /other.pem lacks w.root,
  // so the OpenSSL row fails for an unknown authority and names that file.
  w.env.cert_dir.clear();
  w.env.cert_file = "/other.pem";
  w.fs.content["/other.pem"] = Pem(w.other);
  rows = w.Ask();
  EXPECT_EQ(rows[0].trusts_presented_chain, false);
  EXPECT_EQ(rows[0].trust_failure, report::kFailureUnknownAuthority);
  EXPECT_EQ(rows[0].store_path, "/other.pem");
}

// Each step changes one input and checks the resulting text, so order matters: CURL_HOME and its
// .curlrc stay in place until the last step removes them.
TEST(CurlProbe, WhatLeavesARowOpen) {
  World w;
  w.fs.content = {{"/a/curl", "ELF"}};
  w.versions = {{"/a/curl", std::string(kOpenSSL)}};
  w.env.cert_dir = "/certs";
  EXPECT_TRUE(
      w.Ask()[0].not_assessed.starts_with("SSL_CERT_DIR names the directory /certs, which this build reads"));

  // /certs is still set, yet the configuration file's sentence replaces the SSL_CERT_DIR one
  // entirely, so a present .curlrc outranks the directory.
  w.env.homes = {{"CURL_HOME", "/ch"}};
  w.fs.content["/ch/.curlrc"] = "";
  EXPECT_EQ(
      w.Ask()[0].not_assessed,
      "curl reads the configuration file /ch/.curlrc on every run, and a line in it can name a CA file or switch a certificate check off - this program does not read it");

  // An empty version line makes the run exit 1, so no backend is known, and that reason wins over
  // the .curlrc still present.
  w.versions["/a/curl"] = "";
  EXPECT_EQ(w.Ask()[0].not_assessed, "the backend could not be established: curl did not report its version");
  w.versions["/a/curl"] = "curl 7 (x) libcurl/7 NSS/3.9";
  EXPECT_EQ(w.Ask()[0].not_assessed,
            "this build uses nss, which curl removed in 8.3.0, and which store it reads was not established");
  // The backend is told before the configuration file.
  w.versions["/a/curl"] = "curl 8 (x) libcurl/8 GnuTLS/3.8";
  EXPECT_EQ(
      w.Ask()[0].not_assessed,
      "this build uses gnutls, which reads the CA file curl hands it - the one CURL_CA_BUNDLE, SSL_CERT_FILE or SSL_CERT_DIR names, or its build-time default - and how gnutls judges a chain against that file was not measured");
  w.versions["/a/curl"] = "curl 8 (x) libcurl/8 NoSuchTLS/1";
  EXPECT_EQ(
      w.Ask()[0].not_assessed,
      "this build reports a TLS backend this program does not recognise, so which store it reads is undetermined");

  // Back to OpenSSL with no configuration file and no directory, so the only open question left is
  // the unreadable CURL_CA_BUNDLE file.
  w.versions["/a/curl"] = std::string(kOpenSSL);
  w.fs.content.erase("/ch/.curlrc");
  w.env.cert_dir.clear();
  w.env.ca_bundle = "/missing.pem";
  EXPECT_TRUE(w.Ask()[0].not_assessed.starts_with("the bundle named by CURL_CA_BUNDLE could not be read: "));
}

// On debian, a build that the dpkg file list for curl names is taken as the platform's own and
// defers to the system store; the same executable absent from that list is judged as a
// file-reading build with its build-time default.
TEST(CurlProbe, TheDistributionsOwnBuildDefersToThePlatform) {
  World w;
  w.fs.content = {{"/a/curl", "ELF"},
                  {"/etc/os-release", "ID=debian\n"},
                  {"/etc/ssl/certs/ca-certificates.crt", Pem(w.root)},
                  {"/var/lib/dpkg/info/curl.list", "/.\n/a/curl\n"}};
  w.versions = {{"/a/curl", std::string(kOpenSSL)}};
  auto rows = w.Ask();
  ASSERT_TRUE(rows[0].defers_to);
  EXPECT_EQ(rows[0].defers_to->runtime, "system-store");
  EXPECT_EQ(rows[0].defers_to->instance, "debian");

  // The list now names only /usr/bin/curl, so /a/curl is no longer the distribution's build.
  w.fs.content["/var/lib/dpkg/info/curl.list"] = "/usr/bin/curl\n";
  rows = w.Ask();
  EXPECT_FALSE(rows[0].defers_to);
  EXPECT_TRUE(rows[0].not_assessed.starts_with(
      "this build reads a CA file and none of CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR is set, so the bundle it reads is its build-time default - "));
}

// On windows a Schannel build defers to the CurrentUser store, and the presented leaf names no
// revocation address, so the verdict is a refusal for missing revocation information.
TEST(CurlProbe, SchannelRefusesALeafNamingNoRevocationAddress) {
  World w;
  w.env.platform = "windows";
  w.fs.content = {{"/a/curl.exe", "MZ"}};
  w.versions = {{"/a/curl.exe", "curl 8.5.0 (x86_64-pc-win32) libcurl/8.5.0 Schannel"}};
  auto rows = w.Ask();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].defers_to);
  EXPECT_EQ(rows[0].defers_to->instance, "CurrentUser");
  EXPECT_EQ(rows[0].trusts_presented_chain, false);
  EXPECT_EQ(rows[0].trust_failure, report::kFailureNoRevocationInfo);
}

}  // namespace
}  // namespace lv::curlprobe
