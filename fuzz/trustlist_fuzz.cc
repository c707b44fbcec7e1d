// The root program list reader and the PEM and release-file readers of the probes refuse or read any
// bytes without a fault; what they read is no larger than what they were given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapter/file/reader.h"
#include "adapter/probe/files.h"
#include "adapter/probe/verify.h"
#include "adapter/systemstore/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto list = lv::systemstore::ParseTrustList({data, size});
  if (list && list->subjects.size() + list->keys.size() + list->names.size() > size) std::abort();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t decoded = 0;
  for (const auto& der : lv::probe::PEMCertificates(text)) decoded += der.size();
  if (decoded > size) std::abort();
  lv::file::Source source = [text](const std::string&) -> lv::Result<lv::file::Reader> {
    return lv::file::StringReader(std::string(text), 7);
  };
  auto id = lv::probe::Distribution(source, lv::probe::kLinuxReleases);
  if (id.empty() || id.size() > 64) std::abort();
  return 0;
}
