#include "adapter/dns/netparams.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace lv::dns {
namespace {

std::uint64_t PointerAt(std::span<const std::byte> report, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i)
    v |= std::uint64_t(std::to_integer<unsigned char>(report[at + i])) << (8 * i);
  return v;
}

// The offset of the record next points to, when a whole record fits there inside the report.
std::optional<std::size_t> RecordAt(std::span<const std::byte> report, std::uint64_t next) {
  const auto base = reinterpret_cast<std::uintptr_t>(report.data());
  if (next < base || next - base > report.size() || report.size() - (next - base) < kAddrStringSize)
    return std::nullopt;
  return static_cast<std::size_t>(next - base);
}

// The address text up to its first NUL, all 16 bytes when there is none.
std::string AddressAt(std::span<const std::byte> report, std::size_t record) {
  const char* text = reinterpret_cast<const char*>(report.data() + record + kAddrStringAddressAt);
  return std::string(text, strnlen(text, kAddrStringAddressSize));
}

}  // namespace

std::vector<std::string> ServerList(std::span<const std::byte> report) {
  std::vector<std::string> out;
  if (report.size() < kFixedInfoSize) return out;
  std::optional<std::size_t> record = kDnsServerListAt;
  // Every record lies in the report, so a chain longer than the report holds records has a loop.
  for (std::size_t left = report.size() / kAddrStringSize + 1; record && left > 0; --left) {
    if (std::string a = AddressAt(report, *record); !a.empty()) out.push_back(std::move(a));
    const std::uint64_t next = PointerAt(report, *record);
    record = next == 0 ? std::nullopt : RecordAt(report, next);
  }
  return out;
}

Result<std::vector<std::string>> ReportedServers(const GetNetworkParamsCall& call) {
  std::uint32_t size = 0;
  call(nullptr, &size);
  if (size == 0) return Fail("GetNetworkParams did not report a buffer size");
  if (size < kFixedInfoSize) {
    // clang-format off
    return Fail(fmt::format("GetNetworkParams asked for {} bytes and FIXED_INFO is {}, so the answer was refused rather than read past its end", size, kFixedInfoSize));
    // clang-format on
  }
  // Pointer-aligned: the report holds pointers into itself.
  std::vector<std::uint64_t> buffer((size + 7) / 8);
  if (std::uint32_t code = call(buffer.data(), &size); code != 0)
    return Fail(fmt::format("GetNetworkParams returned {}", code));
  return ServerList(std::as_bytes(std::span(buffer)).first(std::min<std::size_t>(size, buffer.size() * 8)));
}

}  // namespace lv::dns
