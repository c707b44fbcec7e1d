#include "app/run/wire.h"

#include <memory>

namespace lv::run {

Answer NotImplemented() { return Answer{status::UNKNOWN, status::ProbeError, "not implemented", std::nullopt}; }

namespace {

// What one layer learned for the next, written only by the producing layer after its contract check.
struct HandOver {
  std::optional<std::vector<std::string>> resolved;  // absent until L1 kept its contract
  std::optional<std::vector<std::string>> connected;
  // The chain L4 saw, for the trust layer.
  std::optional<std::vector<handshake::Bytes>> presented;
  bool chainWhole = false;
  int otherChains = 0;
  std::optional<report::Certificate> leaf;
};

template <class R>
Answer AnswerOf(R& r) {
  Answer a{r.Status, r.Reason, r.Detail, std::nullopt};
  if (!r.Findings.empty()) a.Findings = std::move(r.Findings);
  return a;
}

}  // namespace

Layers Wire(Wiring wiring, Entries entries) {
  auto w = std::make_shared<const Wiring>(std::move(wiring));
  auto shared = std::make_shared<HandOver>();
  auto e = std::make_shared<const Entries>(std::move(entries));
  Layers layers;
  for (const auto& id : layer::All()) {
    layers[id] = [](const Context&) { return NotImplemented(); };
  }
  layers[layer::L0] = [w, e](const Context&) {
    machine::Lookup none = [](std::string_view) { return std::optional<std::string>(); };
    machine::Result r = e->context(w->Environment ? w->Environment : none);
    return Answer{r.Status, r.Reason, r.Detail, std::move(r.Findings)};
  };
  layers[layer::L1] = [w, e, shared](const Context& ctx) {
    resolve::Result r = e->resolution(ctx, w->Resolution);
    Answer a = AnswerOf(r);
    if (ContractBreach(a).empty()) {
      shared->resolved = r.Addresses;
      if (w->Authorise) w->Authorise(r.Addresses);
    }
    return a;
  };
  layers[layer::L2] = [w, e](const Context& ctx) {
    proxy::Reading reading = e->proxyRead(ctx, w->Proxy);
    if (w->AuthoriseScripts) w->AuthoriseScripts(reading.Scripts);
    proxy::Result r = e->proxyAsk(ctx, w->Proxy, reading);
    proxy::Result checked = r;
    if (!ContractBreach(AnswerOf(checked)).empty()) return AnswerOf(r);
    if (w->AuthoriseProxies) w->AuthoriseProxies(r.Dialable());
    r = e->proxyChallenge(ctx, w->Proxy, std::move(r));
    return AnswerOf(r);
  };
  layers[layer::L3] = [w, e, shared](const Context& ctx) {
    tcp::Input in = w->Reach;
    in.Addresses = [shared] { return shared->resolved; };
    tcp::Result r = e->reach(ctx, in);
    Answer a = AnswerOf(r);
    if (ContractBreach(a).empty()) shared->connected = r.Connected;
    return a;
  };
  layers[layer::L4] = [w, e, shared](const Context& ctx) {
    handshake::Input in = w->Handshake;
    in.Addresses = [shared] { return shared->connected; };
    handshake::Result r = e->tls(ctx, in);
    Answer a = AnswerOf(r);
    if (ContractBreach(a).empty()) {
      shared->presented = std::move(r.Presented);
      shared->chainWhole = r.ChainWhole;
      shared->otherChains = r.OtherChains;
      shared->leaf = std::move(r.Leaf);
    }
    return a;
  };
  return layers;
}

}  // namespace lv::run
