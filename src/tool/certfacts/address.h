// IP addresses as certificates carry them: the platform's own reading and writing of address text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lv::certfacts {

// The text of a 4- or 16-byte address as the platform writes it; nothing for any other length.
std::optional<std::string> AddressText(std::string_view raw);
// Whether the whole text is an IPv4 dotted quad or an IPv6 address as the platform reads them.
bool IsAddressText(const std::string& text);

}  // namespace lv::certfacts
