// The readers of what Windows says about its resolvers take any input without a fault: the walk of a
// network-parameters report never leaves the report and never loops, and a registry server list splits
// into non-empty, trimmed pieces free of separators. The report's Next fields are written as offsets
// into the input and turned into the pointers Windows would put there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/dns/netparams.h"
#include "adapter/dns/registry.h"
#include "base/text.h"

namespace {

void CheckReport(const std::uint8_t* data, std::size_t size) {
  const std::size_t bytes = std::max(size, lv::dns::kFixedInfoSize);
  std::vector<std::uint64_t> words((bytes + 7) / 8);
  auto* report = reinterpret_cast<std::byte*>(words.data());
  std::memcpy(report, data, size);
  for (auto& w : words) {
    if (w != 0 && w < bytes) w += reinterpret_cast<std::uintptr_t>(report);
  }
  const auto servers = lv::dns::ServerList(std::span<const std::byte>(report, bytes));
  if (servers.size() > bytes / lv::dns::kAddrStringSize + 1) std::abort();
  for (const auto& s : servers) {
    if (s.empty() || s.size() > lv::dns::kAddrStringAddressSize || s.find('\0') != std::string::npos)
      std::abort();
  }
}

void CheckList(std::string_view text) {
  for (const auto& piece : lv::dns::SplitServers(text)) {
    if (piece.empty() || piece.find_first_of(" \t,;") != std::string::npos) std::abort();
    if (lv::text::TrimSpace(piece) != piece) std::abort();
  }
}

// A report in the input's form: FIXED_INFO with its list head, then two records, Next as offsets.
std::string SeedReport() {
  std::string r(lv::dns::kFixedInfoSize + 2 * lv::dns::kAddrStringSize, '\0');
  auto put = [&](std::size_t record, std::uint64_t next, std::string_view address) {
    std::memcpy(r.data() + record, &next, sizeof next);
    std::memcpy(r.data() + record + lv::dns::kAddrStringAddressAt, address.data(), address.size());
  };
  const std::size_t second = lv::dns::kFixedInfoSize;
  const std::size_t third = second + lv::dns::kAddrStringSize;
  put(lv::dns::kDnsServerListAt, second, "192.0.2.1");
  put(second, third, "2001:db8::53");
  put(third, 0, "192.0.2.1");
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckReport(data, size);
  CheckList(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

std::vector<std::string> LvFuzzSeeds() {
  return {SeedReport(), "192.0.2.1, 192.0.2.2;192.0.2.3  2001:db8::4", " ,;\t\r\n"};
}
