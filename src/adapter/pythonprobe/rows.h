// The python and pip rows made from an interpreter's answer.
#pragma once

#include <string>
#include <vector>

#include "adapter/pythonprobe/answer.h"
#include "adapter/pythonprobe/python.h"

namespace lv::pythonprobe {

// reply fails when the interpreter could not be asked, saying why.
report::TrustStore PythonRow(const Ports& ports, const std::string& path,
                             const std::vector<std::string>& selected_by, const Result<Answer>& reply,
                             const std::vector<trust::Bytes>& chain, report::Instant at);
report::TrustStore PipRow(const Ports& ports, const std::string& path,
                          const std::vector<std::string>& selected_by, const Answer& reply,
                          const std::vector<trust::Bytes>& chain, report::Instant at);

}  // namespace lv::pythonprobe
