// The licence and notices texts, gathered from the machine at build time, and the build's platform.
#pragma once

#include <string_view>

namespace lv::cmd {

std::string_view LicenceBody();
std::string_view NoticesBody();

#if defined(_WIN32)
inline constexpr std::string_view kBuildOS = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kBuildOS = "darwin";
#else
inline constexpr std::string_view kBuildOS = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kBuildArch = "amd64";
#elif defined(__aarch64__)
inline constexpr std::string_view kBuildArch = "arm64";
#else
inline constexpr std::string_view kBuildArch = "unknown";
#endif

}  // namespace lv::cmd
