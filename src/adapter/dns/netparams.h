// The DNS servers in the network-parameters report of Windows (GetNetworkParams and its FIXED_INFO),
// read through a port that stands for the call, so the reading is the same wherever it is tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace lv::dns {

// FIXED_INFO as 64-bit Windows lays it out, and the place of its DNS server list.
inline constexpr std::size_t kFixedInfoSize = 600;
inline constexpr std::size_t kDnsServerListAt = 272;
// One IP_ADDR_STRING of that list: Next (the next record's address, or null), Address and Mask (16
// bytes each), Context (32 bits), padded to the pointer's alignment.
inline constexpr std::size_t kAddrStringSize = 48;
inline constexpr std::size_t kAddrStringAddressAt = 8;
inline constexpr std::size_t kAddrStringAddressSize = 16;

// GetNetworkParams: fills buffer (null: none) of *size bytes, or sets *size to the bytes it needs;
// returns 0 or a system error number.
using GetNetworkParamsCall = std::function<std::uint32_t(void* buffer, std::uint32_t* size)>;

// The servers of the report's DNS list: the size asked first, then the report read into a buffer of
// that size.
Result<std::vector<std::string>> ReportedServers(const GetNetworkParamsCall& call);

// The DNS list of a filled report, from its head along Next, in order, repeats kept and empty
// addresses skipped. A record the chain points to outside the report ends the walk.
std::vector<std::string> ServerList(std::span<const std::byte> report);

}  // namespace lv::dns
