#include "app/run/wire.h"

#include <gtest/gtest.h>

namespace lv::run {
namespace {

report::Finding Resolved(std::string address) {
  report::Finding f{.kind = report::kKindNameResolution,
                    .summary = "the system resolves it",
                    .source = report::kSourceDetected};
  f.name_resolution = report::NameResolution{
      .name = "example.test", .view = report::kViewSystem, .addresses = {std::move(address)}};
  return f;
}

struct Recorder {
  std::vector<std::optional<std::vector<std::string>>> seen_by_reach;
  std::vector<std::vector<std::string>> authorised;
  resolve::Result l1;

  Layers Build() {
    Wiring w;
    w.authorise = [this](const std::vector<std::string>& a) { authorised.push_back(a); };
    Entries e;
    e.resolution = [this](const Context&, const resolve::Input&) { return l1; };
    e.reach = [this](const Context&, const tcp::Input& in) {
      seen_by_reach.push_back(in.addresses());
      return tcp::Result{status::kUnknown, status::kNothingToCheck, "nothing to connect to", {}, {}};
    };
    return Wire(w, e);
  }
};

TEST(Wire, ResolvedAddressesReachTheTCPLayerAndTheAllowedSet) {
  Recorder rec;
  rec.l1 = {status::kPass, {}, "", {Resolved("192.0.2.10")}, {"192.0.2.10", "2001:db8::10"}};
  Layers layers = rec.Build();
  layers[layer::kL1](Context());
  layers[layer::kL3](Context());
  ASSERT_EQ(rec.seen_by_reach.size(), 1u);
  EXPECT_EQ(rec.seen_by_reach[0], (std::vector<std::string>{"192.0.2.10", "2001:db8::10"}));
  EXPECT_EQ(rec.authorised, (std::vector<std::vector<std::string>>{{"192.0.2.10", "2001:db8::10"}}));
}

TEST(Wire, ABreachOfTheContractPassesNothingOn) {
  Recorder rec;
  rec.l1 = {status::kWarn, {}, "", {}, {"192.0.2.10"}};  // WARN without a detail breaks the contract
  Layers layers = rec.Build();
  Answer a = layers[layer::kL1](Context());
  EXPECT_TRUE(ContractBreach(a));
  layers[layer::kL3](Context());
  ASSERT_EQ(rec.seen_by_reach.size(), 1u);
  EXPECT_FALSE(rec.seen_by_reach[0].has_value());  // L3 sees no addresses at all
  EXPECT_TRUE(rec.authorised.empty());
}

TEST(Wire, ConnectedAddressesReachTheTLSLayer) {
  Wiring w;
  Entries e;
  e.resolution = [](const Context&, const resolve::Input&) {
    return resolve::Result{status::kPass, {}, "", {Resolved("192.0.2.10")}, {"192.0.2.10", "192.0.2.11"}};
  };
  e.reach = [](const Context&, const tcp::Input& in) {
    tcp::Result r{status::kPass, {}, "", {}, {}};
    r.connected = {in.addresses()->back()};
    return r;
  };
  std::optional<std::vector<std::string>> seen;
  e.tls = [&](const Context&, const handshake::Input& in) {
    seen = in.addresses();
    return handshake::Result{status::kUnknown, status::kNothingToCheck, "nothing", {}};
  };
  Layers layers = Wire(w, e);
  for (const auto& id : {layer::kL1, layer::kL3, layer::kL4}) layers[id](Context());
  EXPECT_EQ(seen, (std::vector<std::string>{"192.0.2.11"}));
}

TEST(Wire, ProxyLayerAuthorisesScriptsThenDialableEndpointsThenChallenges) {
  std::vector<std::string> steps;
  Wiring w;
  w.authorise_scripts = [&](const std::vector<std::string>& s) { steps.push_back("scripts " + s.at(0)); };
  w.authorise_proxies = [&](const std::vector<std::string>& p) {
    steps.push_back("proxies " + std::to_string(p.size()) + " " + p.at(0));
  };
  Entries e;
  e.proxy_read = [&](const Context&, const proxy::Input&) {
    steps.push_back("read");
    proxy::Reading r;
    r.script_urls = {"http://wpad.example/p.pac"};
    return r;
  };
  proxy::Result asked{status::kPass, {}, "", {}, {}};
  asked.endpoints = {{"gw:3128", "connect", "a:443", {"environment"}, false, std::nullopt},
                     {"socks:1080", "connect", "a:443", {"environment"}, false, "a SOCKS proxy"}};
  e.proxy_ask = [&](const Context&, const proxy::Input&, const proxy::Reading&) {
    steps.push_back("ask");
    return asked;
  };
  e.proxy_challenge = [&](const Context&, const proxy::Input&, proxy::Result r) {
    steps.push_back("challenge");
    r.status = status::kFail;
    r.detail = "refused";
    return r;
  };
  Answer a = Wire(w, e)[layer::kL2](Context());
  EXPECT_EQ(steps, (std::vector<std::string>{"read", "scripts http://wpad.example/p.pac", "ask",
                                             "proxies 1 gw:3128", "challenge"}));
  EXPECT_EQ(a.status, status::kFail);

  // An answer that breaks the contract is the layer's answer: no endpoint is allowed or asked.
  steps.clear();
  asked.status = status::kWarn;
  Answer breach = Wire(w, e)[layer::kL2](Context());
  EXPECT_EQ(steps, (std::vector<std::string>{"read", "scripts http://wpad.example/p.pac", "ask"}));
  EXPECT_TRUE(ContractBreach(breach));
}

TEST(Wire, ThePresentedChainReachesTheTrustLayer) {
  Wiring w;
  Entries e;
  e.tls = [](const Context&, const handshake::Input&) {
    handshake::Result r{status::kPass, {}, "", {}};
    r.presented = std::vector<handshake::Bytes>{{1}, {2}};
    r.chain_whole = true;
    r.other_chains = 2;
    r.leaf = report::Certificate{.subject = "CN=leaf", .issuer = "CN=ca"};
    return r;
  };
  struct Seen {
    std::vector<trust::Bytes> chain;
    bool whole = false;
    std::optional<report::Certificate> leaf;
    int others = 0;
  };
  std::vector<Seen> seen;
  e.trust = [&](const Context&, const trust::Input& in) {
    seen.push_back({in.presented_chain(), in.chain_complete(), in.presented_leaf(), in.other_chains()});
    return trust::Result{status::kUnknown, status::kNothingToCheck, "nothing", {}};
  };
  Layers layers = Wire(w, e);
  layers[layer::kL5](Context());  // before L4: nothing presented
  layers[layer::kL4](Context());
  layers[layer::kL5](Context());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].chain.empty());
  EXPECT_FALSE(seen[0].leaf);
  EXPECT_EQ(seen[1].chain, (std::vector<trust::Bytes>{{1}, {2}}));
  EXPECT_TRUE(seen[1].whole);
  EXPECT_EQ(seen[1].leaf->issuer, "CN=ca");
  EXPECT_EQ(seen[1].others, 2);
}

TEST(Wire, L3BeforeL1SeesNothingEstablished) {
  Recorder rec;
  Layers layers = rec.Build();
  layers[layer::kL3](Context());
  ASSERT_EQ(rec.seen_by_reach.size(), 1u);
  EXPECT_FALSE(rec.seen_by_reach[0].has_value());
}

}  // namespace
}  // namespace lv::run
