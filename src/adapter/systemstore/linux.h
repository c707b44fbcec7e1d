// The platform's own store on Linux: the distribution's CA bundle, judged the way OpenSSL judges it,
// with the hashed CA directories weighed beside it.
#pragma once

#include <functional>

#include "adapter/file/ports.h"
#include "adapter/probe/files.h"
#include "core/trust/trust.h"

namespace lv::systemstore {

struct LinuxPorts {
  file::Source source;
  probe::Lister files;
  std::function<report::Instant()> clock;
};

// The "system-store" probe: one row, instance the distribution's ID, path the first bundle found.
trust::Probe LinuxProbe(LinuxPorts ports);

}  // namespace lv::systemstore
