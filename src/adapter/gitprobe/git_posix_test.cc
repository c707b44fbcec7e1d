#include "adapter/gitprobe/git.h"

#include <gtest/gtest.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::gitprobe {
namespace {

using namespace probe::mint;

struct World {
  Minted root = Make({"/CN=Git Root", {}, 2, 1, CAExtensions()});
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 3, LeafExtensions()}, &root);
  probe::fake::Files fs;
  std::map<std::string, std::string> vars{{"HOME", "/home/u"}};

  report::TrustStore Row() {
    fs.content.try_emplace("/usr/bin/git", "ELF");
    Lookup lookup = [this](const std::string& name) -> std::optional<std::string> {
      auto it = vars.find(name);
      return it == vars.end() ? std::nullopt : std::optional(it->second);
    };
    Ports ports{fs.Source(), [](const std::string& p) -> Result<std::string> { return p; }, {"/usr/bin"},
                [](const Context&, const std::string&, const std::vector<std::string>&) -> Result<probe::Output> {
                  return Fail("git is never run");
                },
                fs.List(), [] { return std::chrono::system_clock::now(); }};
    auto rows = Probe(ports, EnvironmentFrom(lookup, "linux"))(Context::Background(), {Der(leaf)});
    EXPECT_TRUE(rows && rows->size() == 1);
    return rows && !rows->empty() ? rows->front() : report::TrustStore{};
  }
};

TEST(GitProbe, TheCAFileTheConfigurationNames) {
  World w;
  w.fs.content = {{"/etc/gitconfig", "\xEF\xBB\xBF[http]\r\n\tsslBackend = gnutls\r\n"},
                  {"/home/u/.config/git/config", "[http]\n sslBackend\n"},  // standing alone: unset again
                  {"/home/u/.gitconfig", "[include]\n path = inc/ca.inc\n"},
                  {"/home/u/inc/ca.inc", "[http]\n sslCAInfo = ~/ca.pem\n"},
                  {"/home/u/ca.pem", Pem(w.root)}};
  auto row = w.Row();
  EXPECT_EQ(row.Instance, "/usr/bin/git");
  EXPECT_EQ(row.Backend, "");
  EXPECT_EQ(row.StoreForm, report::FormFile);
  EXPECT_EQ(row.StorePath, "/home/u/ca.pem");
  EXPECT_EQ(row.TrustsPresentedChain, true);
  EXPECT_EQ(*row.SelectedBy, std::vector<std::string>{"PATH"});

  // The environment's file wins over the configuration's.
  w.vars["GIT_SSL_CAINFO"] = "/other.pem";
  w.fs.content["/other.pem"] = Pem(Make({"/CN=Other", {}, 2, 9, CAExtensions()}));
  row = w.Row();
  EXPECT_EQ(row.StorePath, "/other.pem");
  EXPECT_EQ(row.TrustsPresentedChain, false);
  EXPECT_EQ(row.TrustFailure, report::FailureUnknownAuthority);

  // The command pairs come last and win.
  w.vars.insert({{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "HTTP.sslBackend"}, {"GIT_CONFIG_VALUE_0", "schannel"}});
  EXPECT_EQ(w.Row().NotAssessed, "http.sslBackend is schannel at the command level, a backend libcurl has only on Windows, so git stops before it connects");
}

TEST(GitProbe, WhatLeavesTheRowOpen) {
  struct Case {
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> vars;
    std::string want;
  };
  // clang-format off
  for (const auto& c : std::vector<Case>{
      {{{"/home/u/.gitconfig", "[http]\n\tsslVerify = false\n"}}, {},
       "http.sslVerify is false at the global level, so git does not verify the server's certificate at all and no store decides what it makes of the chain"},
      {{}, {{"GIT_SSL_NO_VERIFY", ""}},
       "GIT_SSL_NO_VERIFY is set, so git does not verify the server's certificate at all and no store decides what it makes of the chain"},
      {{{"/home/u/.gitconfig", "[http \"https://a.test/\"]\n\tsslCAInfo = /ca.pem\n"}}, {},
       "/home/u/.gitconfig sets http.sslCAInfo for https://a.test/ only, and whether that is the address being diagnosed is not checked here"},
      {{{"/home/u/.gitconfig", "[includeIf \"gitdir:~/w/\"]\n\tpath = /w.inc\n"}, {"/w.inc", "[http]\nsslBackend = openssl\n"}}, {},
       "/home/u/.gitconfig includes \"/w.inc\" only when \"gitdir:~/w/\" holds, and /w.inc sets http.sslBackend there"},
      {{{"/etc/gitconfig", "\xEF\xBB[http]\n"}}, {},
       "this install's configuration could not be read in full, so what it points at is unknown: line 1 of /etc/gitconfig is not configuration git can read, and git stops there"},
      {{}, {{"GIT_CONFIG_COUNT", "2"}, {"GIT_CONFIG_KEY_0", "a.b"}, {"GIT_CONFIG_VALUE_0", "c"}},
       "this install's configuration could not be read in full, so what it points at is unknown: GIT_CONFIG_COUNT is 2 and pair 1 of it is not set, and git stops there"},
      {{}, {{"GIT_CONFIG_PARAMETERS", "'http.sslverify'='false'"}},
       "this install's configuration could not be read in full, so what it points at is unknown: GIT_CONFIG_PARAMETERS is set, which carries configuration git was given with -c, and this program does not read it"},
      {{{"/home/u/.gitconfig", "[http]\nsslCAInfo = ~other/ca.pem\n"}}, {},
       "this install's configuration could not be read in full, so what it points at is unknown: /home/u/.gitconfig sets http.sslCAInfo to \"~other/ca.pem\", and that names another account's home directory, which this program does not look up"},
      {{{"/g", "[http]\nsslBackend = openssl\n"}}, {{"GIT_CONFIG_GLOBAL", "/g"}},
       "git is set to use openssl and neither http.sslCAInfo nor GIT_SSL_CAINFO names a file, so the bundle it would read is its build-time default"},
      {{{"/home/u/.gitconfig", "[http]\nsslCAPath = /certs\n"}}, {},
       "http.sslCAPath names the directory /certs, which git hands its libcurl beside any CA file, and which certificates there count depends on the TLS library it was built with, which this program does not check"},
  }) {
    // clang-format on
    World w;
    w.fs.content = c.files;
    w.vars.insert(c.vars.begin(), c.vars.end());
    auto row = w.Row();
    EXPECT_EQ(row.NotAssessed, c.want);
    EXPECT_FALSE(row.TrustsPresentedChain);
  }
}

TEST(GitProbe, NothingNamedDefersToTheDistributionsBundle) {
  World w;
  w.fs.content = {{"/etc/os-release", "ID=debian\n"},
                  {"/etc/ssl/certs/ca-certificates.crt", Pem(w.root)},
                  {"/var/lib/dpkg/info/git.list", "/usr/bin/git\n"}};
  auto row = w.Row();
  ASSERT_TRUE(row.DefersTo);
  EXPECT_EQ(row.DefersTo->Instance, "debian");
}

}  // namespace
}  // namespace lv::gitprobe
