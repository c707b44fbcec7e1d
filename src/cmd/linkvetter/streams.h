// The standard streams made ready before anything is written to them.
#pragma once

namespace lv::cmd {

// On Linux a closed pipe on standard output becomes a write error to report rather than a signal
// that ends the process. On Windows the three streams carry bytes as they are: no line-end
// translation, so a document written to a file is the same bytes on every platform.
void PrepareStandardStreams();

}  // namespace lv::cmd
