// Whether this process runs inside a container, from the signs the platform shows of one. Each sign is
// read through a port, so the decision runs on substitutes in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/report/vocabulary.h"

namespace lv::container {

// The answer, and the evidence for it: what settled it, or what was looked at when nothing did.
struct Answer {
  report::Tristate container;
  std::string detail;
};

// What Linux shows. A member left empty is a sign this build does not look at.
struct LinuxEvidence {
  std::function<bool(const std::string& path)> exists;
  // A small file's text: the cgroup and mount lists under /proc.
  std::function<Result<std::string>(const std::string& path)> read;
  // Where a link points: a namespace link reads "pid:[4026531836]".
  std::function<Result<std::string>(const std::string& path)> read_link;
  std::function<std::optional<std::string>(std::string_view)> lookup_env;
};

// What Windows shows: the ContainerType value under HKLM\SYSTEM\CurrentControlSet\Control, which
// Windows sets inside a container; nullopt when it is not set.
struct WindowsEvidence {
  std::function<Result<std::optional<std::uint32_t>>()> container_type;
};

// Yes on the first sure sign of a container; no only when this process shares the machine's first
// PID namespace and PID 1's mount namespace, which no container does; otherwise undetermined.
Answer Detect(const LinuxEvidence& e);
// Yes when the ContainerType value is set; otherwise undetermined, since its absence is not known
// to rule every kind of container out.
Answer Detect(const WindowsEvidence& e);

// The live signs: LiveLinuxEvidence is defined only in the Linux build, LiveWindowsEvidence only in
// the Windows one.
LinuxEvidence LiveLinuxEvidence();
WindowsEvidence LiveWindowsEvidence();
// This machine's answer, from its own signs.
Answer Live();

}  // namespace lv::container
