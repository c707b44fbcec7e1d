#include "app/run/wire.h"

#include <memory>

namespace lv::run {

Answer NotImplemented() {
  return report::Unknown(status::kProbeError, "not implemented");
}

namespace {

// What one layer learned for the next, written only by the producing layer after its contract check.
struct HandOver {
  std::optional<std::vector<std::string>> resolved;  // absent until L1 kept its contract
  std::optional<std::vector<std::string>> connected;
  // The chain L4 saw, for the trust layer.
  std::optional<std::vector<handshake::Bytes>> presented;
  bool chain_whole = false;
  int other_chains = 0;
  std::optional<report::Certificate> leaf;
};

using WiringRef = std::shared_ptr<const Wiring>;
using EntriesRef = std::shared_ptr<const Entries>;
using HandOverRef = std::shared_ptr<HandOver>;

Layer ContextLayer(WiringRef w, EntriesRef e) {
  return [w, e](const Context&) {
    machine::Lookup none = [](std::string_view) { return std::optional<std::string>(); };
    return e->context(w->environment ? w->environment : none);
  };
}

// Hands the addresses on, and allows dialing them, once the layer kept its contract.
Layer ResolutionLayer(WiringRef w, EntriesRef e, HandOverRef shared) {
  return [w, e, shared](const Context& ctx) {
    resolve::Result r = e->resolution(ctx, w->resolution);
    if (!ContractBreach(r)) {
      shared->resolved = r.addresses;
      if (w->authorise) w->authorise(r.addresses);
    }
    return Answer{std::move(r)};
  };
}

// The scripts the settings name may be fetched; the proxies found may be challenged once the layer
// kept its contract.
Layer ProxyLayer(WiringRef w, EntriesRef e) {
  return [w, e](const Context& ctx) {
    proxy::Reading reading = e->proxy_read(ctx, w->proxy);
    if (w->authorise_scripts) w->authorise_scripts(reading.script_urls);
    proxy::Result r = e->proxy_ask(ctx, w->proxy, reading);
    if (ContractBreach(r)) return Answer{std::move(r)};
    if (w->authorise_proxies) w->authorise_proxies(r.Dialable());
    return Answer{e->proxy_challenge(ctx, w->proxy, std::move(r))};
  };
}

Layer ReachLayer(WiringRef w, EntriesRef e, HandOverRef shared) {
  return [w, e, shared](const Context& ctx) {
    tcp::Input in = w->reach;
    in.addresses = [shared] { return shared->resolved; };
    tcp::Result r = e->reach(ctx, in);
    if (!ContractBreach(r)) shared->connected = r.connected;
    return Answer{std::move(r)};
  };
}

Layer HandshakeLayer(WiringRef w, EntriesRef e, HandOverRef shared) {
  return [w, e, shared](const Context& ctx) {
    handshake::Input in = w->handshake;
    in.addresses = [shared] { return shared->connected; };
    handshake::Result r = e->tls(ctx, in);
    if (!ContractBreach(r)) {
      shared->presented = std::move(r.presented);
      shared->chain_whole = r.chain_whole;
      shared->other_chains = r.other_chains;
      shared->leaf = std::move(r.leaf);
    }
    return Answer{std::move(r)};
  };
}

Layer TrustLayer(WiringRef w, EntriesRef e, HandOverRef shared) {
  return [w, e, shared](const Context& ctx) {
    trust::Input in = w->trust;
    in.presented_chain = [shared] { return shared->presented.value_or(std::vector<handshake::Bytes>{}); };
    in.chain_complete = [shared] { return shared->chain_whole; };
    in.presented_leaf = [shared] { return shared->leaf; };
    in.other_chains = [shared] { return shared->other_chains; };
    return e->trust(ctx, in);
  };
}

}  // namespace

Layers Wire(Wiring wiring, Entries entries) {
  auto w = std::make_shared<const Wiring>(std::move(wiring));
  auto e = std::make_shared<const Entries>(std::move(entries));
  auto shared = std::make_shared<HandOver>();
  Layers layers;
  for (const auto& id : layer::All()) {
    layers[id] = [](const Context&) { return NotImplemented(); };
  }
  layers[layer::kL0] = ContextLayer(w, e);
  layers[layer::kL1] = ResolutionLayer(w, e, shared);
  layers[layer::kL2] = ProxyLayer(w, e);
  layers[layer::kL3] = ReachLayer(w, e, shared);
  layers[layer::kL4] = HandshakeLayer(w, e, shared);
  layers[layer::kL5] = TrustLayer(w, e, shared);
  return layers;
}

}  // namespace lv::run
