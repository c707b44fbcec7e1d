/*
 * Decides on Windows whether this process runs in a container from one registry value read through
 * the WindowsEvidence port. A build without the port, a failed read and an absent value all answer
 * undetermined; only a present value answers yes, and its number is quoted in the detail.
 */
#include "adapter/container/container.h"

#include <fmt/format.h>

namespace lv::container {

Answer Detect(const WindowsEvidence& e) {
  constexpr std::string_view kValue = R"(ContainerType under HKLM\SYSTEM\CurrentControlSet\Control)";
  // An empty std::function means this build supplies no reader, and calling one would throw, so
  // this check has to come before the call.
  if (!e.container_type) {
    return Answer{
        report::kTristateUndetermined,
        fmt::format("this build cannot read the registry's {}, so this is left empty rather than guessed",
                    kValue)};
  }
  auto type = e.container_type();
  if (!type) {
    return Answer{
        report::kTristateUndetermined,
        fmt::format("the registry's {} could not be read ({}), so this is left empty rather than guessed",
                    kValue, type.error().Text())};
  }
  // Any present value counts, zero included: *type tests the optional and **type is the number, so
  // a value of 2 answers yes with "set to 2".
  if (*type) {
    return Answer{report::kTristateYes,
                  fmt::format("the registry holds {} (set to {}), which Windows sets inside a container",
                              kValue, **type)};
  }
  // clang-format off
  return Answer{report::kTristateUndetermined, fmt::format("the registry holds no {}, which Windows sets inside its own containers, but its absence is not known to rule out every kind of container, so this is left empty rather than answered no", kValue)};
  // clang-format on
}

}  // namespace lv::container
