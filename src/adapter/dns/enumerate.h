// Which resolvers this machine uses: on Linux read the way glibc's resolver reads them, on Windows
// from GetNetworkParams and the registry (discover.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/file/ports.h"
#include "base/error.h"
#include "core/resolve/nameservers.h"

namespace lv::dns {

// The resolver files of Linux.
inline constexpr std::string_view kResolvConf = "/etc/resolv.conf";
// What systemd-resolved publishes as the servers behind its local stub.
inline constexpr std::string_view kStubUpstream = "/run/systemd/resolve/resolv.conf";
// The most the resolver files are read up to.
inline constexpr std::int64_t kMaxResolverFile = 1 << 20;
// glibc's MAXNS: nameserver lines past the third are never asked.
inline constexpr int kMaxAsked = 3;

// The nameserver addresses of a resolv.conf text that glibc's resolver uses, in order, repeats
// included, each written canonically ("nameserver 127.054.1" is 127.44.0.1), an IPv6 zone kept.
std::vector<std::string> NameserverLines(std::string_view text);

// On Linux reads kResolvConf through source (the guarded file source, capped at kMaxResolverFile),
// and kStubUpstream as well when the machine asks a local stub. Windows reads no file, so source is
// not used there, and its list is never trimmed.
Result<resolve::Nameservers> Enumerate(const file::Source& source);

}  // namespace lv::dns
