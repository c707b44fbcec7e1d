// What the live trust probes take from the platform they run on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/files.h"
#include "core/trust/trust.h"

namespace lv::cmd {

// The platform's name as the probes compare it: "linux" or "windows".
extern const char* const kProbePlatform;

// A variable of this process's environment, absent when unset.
std::optional<std::string> LookupVariable(const std::string& name);
// The folders of PATH in order, empty entries dropped.
std::vector<std::string> PathDirectories();
// The non-empty entries of a list split on sep.
std::vector<std::string> SplitList(const std::string& list, char sep);
// The home folder of the account this program runs as; nullopt when unknown.
std::optional<std::string> AccountHome();
// The probe of the platform's own store.
trust::Probe SystemStoreProbe(file::Source source, probe::Lister lister);

}  // namespace lv::cmd
