// The platform's own store on Linux: the distribution's CA bundle, judged the way OpenSSL judges it,
// with the hashed CA directories weighed beside it.
#pragma once

#include <functional>

#include "adapter/file/ports.h"
#include "adapter/probe/files.h"
#include "core/trust/trust.h"

namespace lv::systemstore {

struct LinuxPorts {
  file::Source Source;
  probe::Lister Files;
  std::function<report::Instant()> Clock;
};

// The "system-store" probe: one row, instance the distribution's ID, path the first bundle found.
trust::Probe LinuxProbe(LinuxPorts ports);

}  // namespace lv::systemstore
