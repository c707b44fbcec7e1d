// The fixed, ordered list of variables the context layer reports; its order is the report's.
#pragma once

#include <span>
#include <string_view>

namespace lv::machine {

std::span<const std::string_view> Variables();

// True for names shaped like SCHEME_PROXY in either case: one underscore, ending in "_PROXY".
bool CarriesProxyAddress(std::string_view name);

}  // namespace lv::machine
