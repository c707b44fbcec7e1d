// Builds the six layer functions from the layers' inputs, handing on what one layer learned (the
// resolved addresses, the connected addresses, the presented chain) to the next.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/run/answer.h"
#include "core/handshake/handshake.h"
#include "core/machine/machine.h"
#include "core/proxy/layer.h"
#include "core/resolve/resolve.h"
#include "core/tcp/tcp.h"
#include "core/trust/trust.h"

namespace lv::run {

struct Wiring {
  machine::Lookup environment;  // L0
  resolve::Input resolution;    // L1
  proxy::Input proxy;           // L2
  tcp::Input reach;             // L3; its addresses come from L1
  handshake::Input handshake;   // L4; its addresses come from L3
  trust::Input trust;           // L5; its chain comes from L4
  // Told what earlier layers discovered, so later layers may reach it.
  std::function<void(const std::vector<std::string>& addresses)> authorise;
  std::function<void(const std::vector<std::string>& scripts)> authorise_scripts;
  std::function<void(const std::vector<std::string>& endpoints)> authorise_proxies;
};

// The layers' entry points; tests put substitutes here to drive the hand-over between layers.
struct Entries {
  std::function<machine::Result(const machine::Lookup&)> context = machine::Read;
  std::function<resolve::Result(const Context&, const resolve::Input&)> resolution = resolve::Ask;
  std::function<proxy::Reading(const Context&, const proxy::Input&)> proxy_read = proxy::Read;
  std::function<proxy::Result(const Context&, const proxy::Input&, const proxy::Reading&)> proxy_ask =
      proxy::Ask;
  std::function<proxy::Result(const Context&, const proxy::Input&, proxy::Result)> proxy_challenge =
      proxy::Challenge;
  std::function<tcp::Result(const Context&, const tcp::Input&)> reach = tcp::Ask;
  std::function<handshake::Result(const Context&, const handshake::Input&)> tls = handshake::Ask;
  std::function<trust::Result(const Context&, const trust::Input&)> trust = trust::Ask;
};

Layers Wire(Wiring wiring, Entries entries = {});

// The answer of a layer this build does not have yet.
Answer NotImplemented();

}  // namespace lv::run
