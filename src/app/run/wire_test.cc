#include "app/run/wire.h"

#include <gtest/gtest.h>

namespace lv::run {
namespace {

report::Finding Resolved(std::string address) {
  report::Finding f{.Kind = report::KindNameResolution, .Summary = "the system resolves it",
                    .Source = report::SourceDetected};
  f.NameResolution = report::NameResolution{.Name = "example.test", .View = report::ViewSystem,
                                            .Addresses = {std::move(address)}};
  return f;
}

struct Recorder {
  std::vector<std::optional<std::vector<std::string>>> seenByReach;
  std::vector<std::vector<std::string>> authorised;
  resolve::Result l1;

  Layers Build() {
    Wiring w;
    w.Authorise = [this](const std::vector<std::string>& a) { authorised.push_back(a); };
    Entries e;
    e.resolution = [this](const Context&, const resolve::Input&) { return l1; };
    e.reach = [this](const Context&, const tcp::Input& in) {
      seenByReach.push_back(in.Addresses());
      return tcp::Result{status::UNKNOWN, status::NothingToCheck, "nothing to connect to", {}, {}};
    };
    return Wire(w, e);
  }
};

TEST(Wire, ResolvedAddressesReachTheTCPLayerAndTheAllowedSet) {
  Recorder rec;
  rec.l1 = {status::PASS, {}, "", {Resolved("192.0.2.10")}, {"192.0.2.10", "2001:db8::10"}};
  Layers layers = rec.Build();
  layers[layer::L1](Context::Background());
  layers[layer::L3](Context::Background());
  ASSERT_EQ(rec.seenByReach.size(), 1u);
  EXPECT_EQ(rec.seenByReach[0], (std::vector<std::string>{"192.0.2.10", "2001:db8::10"}));
  EXPECT_EQ(rec.authorised, (std::vector<std::vector<std::string>>{{"192.0.2.10", "2001:db8::10"}}));
}

TEST(Wire, ABreachOfTheContractPassesNothingOn) {
  Recorder rec;
  rec.l1 = {status::WARN, {}, "", {}, {"192.0.2.10"}};  // WARN without a detail breaks the contract
  Layers layers = rec.Build();
  Answer a = layers[layer::L1](Context::Background());
  EXPECT_FALSE(ContractBreach(a).empty());
  layers[layer::L3](Context::Background());
  ASSERT_EQ(rec.seenByReach.size(), 1u);
  EXPECT_FALSE(rec.seenByReach[0].has_value());  // L3 sees no addresses at all
  EXPECT_TRUE(rec.authorised.empty());
}

TEST(Wire, ConnectedAddressesReachTheTLSLayer) {
  Wiring w;
  Entries e;
  e.resolution = [](const Context&, const resolve::Input&) {
    return resolve::Result{status::PASS, {}, "", {Resolved("192.0.2.10")}, {"192.0.2.10", "192.0.2.11"}};
  };
  e.reach = [](const Context&, const tcp::Input& in) {
    tcp::Result r{status::PASS, {}, "", {}, {}};
    r.Connected = {in.Addresses()->back()};
    return r;
  };
  std::optional<std::vector<std::string>> seen;
  e.tls = [&](const Context&, const handshake::Input& in) {
    seen = in.Addresses();
    return handshake::Result{status::UNKNOWN, status::NothingToCheck, "nothing", {}};
  };
  Layers layers = Wire(w, e);
  for (const auto& id : {layer::L1, layer::L3, layer::L4}) layers[id](Context::Background());
  EXPECT_EQ(seen, (std::vector<std::string>{"192.0.2.11"}));
}

TEST(Wire, ProxyLayerAuthorisesScriptsThenDialableEndpointsThenChallenges) {
  std::vector<std::string> steps;
  Wiring w;
  w.AuthoriseScripts = [&](const std::vector<std::string>& s) { steps.push_back("scripts " + s.at(0)); };
  w.AuthoriseProxies = [&](const std::vector<std::string>& p) {
    steps.push_back("proxies " + std::to_string(p.size()) + " " + p.at(0));
  };
  Entries e;
  e.proxyRead = [&](const Context&, const proxy::Input&) {
    steps.push_back("read");
    proxy::Reading r;
    r.Scripts = {"http://wpad.example/p.pac"};
    return r;
  };
  proxy::Result asked{status::PASS, {}, "", {}, {}};
  asked.Endpoints = {{"gw:3128", "connect", "a:443", {"environment"}, false, ""},
                     {"socks:1080", "connect", "a:443", {"environment"}, false, "a SOCKS proxy"}};
  e.proxyAsk = [&](const Context&, const proxy::Input&, const proxy::Reading&) {
    steps.push_back("ask");
    return asked;
  };
  e.proxyChallenge = [&](const Context&, const proxy::Input&, proxy::Result r) {
    steps.push_back("challenge");
    r.Status = status::FAIL;
    r.Detail = "refused";
    return r;
  };
  Answer a = Wire(w, e)[layer::L2](Context::Background());
  EXPECT_EQ(steps, (std::vector<std::string>{"read", "scripts http://wpad.example/p.pac", "ask", "proxies 1 gw:3128", "challenge"}));
  EXPECT_EQ(a.Status, status::FAIL);

  // An answer that breaks the contract is the layer's answer: no endpoint is allowed or asked.
  steps.clear();
  asked.Status = status::WARN;
  Answer breach = Wire(w, e)[layer::L2](Context::Background());
  EXPECT_EQ(steps, (std::vector<std::string>{"read", "scripts http://wpad.example/p.pac", "ask"}));
  EXPECT_FALSE(ContractBreach(breach).empty());
}

TEST(Wire, L3BeforeL1SeesNothingEstablished) {
  Recorder rec;
  Layers layers = rec.Build();
  layers[layer::L3](Context::Background());
  ASSERT_EQ(rec.seenByReach.size(), 1u);
  EXPECT_FALSE(rec.seenByReach[0].has_value());
}

}  // namespace
}  // namespace lv::run
