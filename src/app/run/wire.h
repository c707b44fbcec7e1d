// Builds the six layer functions from the layers' inputs, handing on what one layer learned (the
// resolved addresses, the connected addresses, the presented chain) to the next.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/run/answer.h"
#include "core/machine/machine.h"

namespace lv::run {

struct Wiring {
  machine::Lookup Environment;  // L0
  // Told what earlier layers discovered, so later layers may reach it.
  std::function<void(const std::vector<std::string>& addresses)> Authorise;
  std::function<void(const std::vector<std::string>& scripts)> AuthoriseScripts;
  std::function<void(const std::vector<std::string>& endpoints)> AuthoriseProxies;
};

Layers Wire(Wiring wiring);

// The answer of a layer this build does not have yet.
Answer NotImplemented();

}  // namespace lv::run
