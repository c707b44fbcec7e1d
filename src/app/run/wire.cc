#include "app/run/wire.h"

#include <memory>

namespace lv::run {

Answer NotImplemented() { return Answer{status::UNKNOWN, status::ProbeError, "not implemented", std::nullopt}; }

Layers Wire(Wiring wiring) {
  auto w = std::make_shared<const Wiring>(std::move(wiring));
  Layers layers;
  for (const auto& id : layer::All()) {
    layers[id] = [](const Context&) { return NotImplemented(); };
  }
  layers[layer::L0] = [w](const Context&) {
    machine::Lookup none = [](std::string_view) { return std::optional<std::string>(); };
    machine::Result r = machine::Read(w->Environment ? w->Environment : none);
    return Answer{r.Status, r.Reason, r.Detail, std::move(r.Findings)};
  };
  return layers;
}

}  // namespace lv::run
