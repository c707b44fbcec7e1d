// The signs Linux shows of a container, read in the order of their certainty: the files and variables
// the container managers leave, the cgroup paths they create, the layers of the root file system, and
// last the namespaces that only the machine's own processes share with PID 1.
#include <array>
#include <vector>

#include <fmt/format.h>

#include "adapter/container/container.h"
#include "base/text.h"

namespace lv::container {
namespace {

// The inode of the machine's first PID namespace, fixed by the kernel (PROC_PID_INIT_INO).
constexpr std::string_view kFirstPidNamespace = "pid:[4026531836]";

// clang-format off
constexpr std::string_view kLookedAt = "/.dockerenv, /run/.containerenv, the variables container and KUBERNETES_SERVICE_HOST, the cgroups of PID 1 and of this process, and the root mount were looked at";
// clang-format on

struct Marker {
  std::string_view path, detail;
};
constexpr std::array<Marker, 2> kMarkers{{
    {"/.dockerenv", "/.dockerenv exists, which Docker puts in every container it starts"},
    {"/run/.containerenv", "/run/.containerenv exists, which Podman puts in every container it starts"},
}};

std::vector<std::string_view> Split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto end = s.find(at, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The manager whose naming a cgroup path follows, or nothing. The host's own services
// ("containerd.service") are not containers, so only the names given to a container's group count.
std::optional<std::string_view> ManagerOfCgroup(std::string_view path) {
  const auto segments = Split(path, '/');
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string_view s = segments[i];
    const bool has_next = i + 1 < segments.size() && !segments[i + 1].empty();
    if ((s == "docker" && has_next) || (s.starts_with("docker-") && s.ends_with(".scope"))) return "Docker";
    if (s.starts_with("kubepods")) return "Kubernetes";
    if ((s == "lxc" && has_next) || s.starts_with("lxc.payload")) return "LXC";
    if (s.starts_with("libpod-") && s.ends_with(".scope")) return "Podman";
    if (s.starts_with("cri-containerd-")) return "containerd";
    if (s.starts_with("crio-")) return "CRI-O";
  }
  return std::nullopt;
}

std::optional<std::string> CgroupSign(const LinuxEvidence& e) {
  if (!e.read) return std::nullopt;
  const std::array<std::pair<std::string_view, std::string_view>, 2> files{
      {{"/proc/1/cgroup", "PID 1"}, {"/proc/self/cgroup", "this process"}}};
  for (const auto& [file, whom] : files) {
    auto text = e.read(std::string(file));
    if (!text) continue;
    for (std::string_view line : Split(*text, '\n')) {
      const auto fields = Split(line, ':');
      if (fields.size() < 3) continue;
      const std::string_view path = line.substr(fields[0].size() + fields[1].size() + 2);
      if (auto manager = ManagerOfCgroup(path)) {
        return fmt::format("{} places {} in the cgroup {}, which is how {} names a container's group", file,
                           whom, text::Quote(path), *manager);
      }
    }
  }
  return std::nullopt;
}

// The root mount as /proc/self/mountinfo lists it: its file system type and its super options.
struct RootMount {
  std::string_view type, options;
};

std::optional<RootMount> RootMountOf(std::string_view mountinfo) {
  std::optional<RootMount> root;
  for (std::string_view line : Split(mountinfo, '\n')) {
    const auto fields = Split(line, ' ');
    const auto dash = line.find(" - ");
    if (fields.size() < 5 || fields[4] != "/" || dash == std::string_view::npos) continue;
    const auto after = Split(line.substr(dash + 3), ' ');
    if (after.size() < 3) continue;
    root = RootMount{after[0], after[2]};  // the last mount on "/" is the one seen
  }
  return root;
}

struct Store {
  std::string_view path, manager;
};
constexpr std::array<Store, 3> kStores{{
    {"/var/lib/docker/", "Docker"},
    {"/var/lib/containers/storage/", "Podman or CRI-O"},
    {"io.containerd.snapshotter", "containerd"},
}};

// A root overlay whose layers lie in a container manager's store is a sure sign; a root overlay
// alone is not (live systems run on one too), and is only mentioned.
std::optional<std::string> MountSign(const std::optional<RootMount>& root) {
  if (!root || root->type != "overlay") return std::nullopt;
  for (const auto& store : kStores) {
    if (root->options.find(store.path) != std::string_view::npos) {
      return fmt::format(
          "the root file system is an overlay whose layers lie in {}, where {} keeps its containers' files",
          text::Quote(store.path), store.manager);
    }
  }
  return std::nullopt;
}

std::optional<std::string> SureSign(const LinuxEvidence& e, const std::optional<RootMount>& root) {
  if (e.exists) {
    for (const auto& m : kMarkers) {
      if (e.exists(std::string(m.path))) return std::string(m.detail);
    }
  }
  if (e.lookup_env) {
    if (auto v = e.lookup_env("container"); v && !v->empty()) {
      return fmt::format(
          "the variable container is set to {}, as systemd-nspawn, Podman and LXC set it in a container",
          text::Quote(*v));
    }
    if (auto v = e.lookup_env("KUBERNETES_SERVICE_HOST"); v && !v->empty())
      return "the variable KUBERNETES_SERVICE_HOST is set, as Kubernetes sets it in every container of a pod";
  }
  if (auto cgroup = CgroupSign(e)) return cgroup;
  return MountSign(root);
}

// Why this process cannot be told to run on the machine itself; nothing when it can.
std::optional<std::string> NotSurelyOnTheMachine(const LinuxEvidence& e) {
  if (!e.read_link) return "this build cannot read the namespaces this process runs in";
  auto pid = e.read_link("/proc/self/ns/pid");
  if (!pid) return fmt::format("this process's PID namespace could not be read ({})", pid.error().Text());
  if (*pid != kFirstPidNamespace)
    return "this process runs in a PID namespace of its own, as a process in a container or a sandbox does";
  auto first = e.read_link("/proc/1/ns/mnt");
  if (!first) {
    return fmt::format("PID 1's mount namespace could not be compared with this process's ({})",
                       first.error().Text());
  }
  auto own = e.read_link("/proc/self/ns/mnt");
  if (!own) return fmt::format("this process's mount namespace could not be read ({})", own.error().Text());
  if (*own != *first)
    return "this process has a mount namespace other than PID 1's, as a process in a container or a sandbox has";
  return std::nullopt;
}

}  // namespace

Answer Detect(const LinuxEvidence& e) {
  const Result<std::string> mountinfo =
      e.read ? e.read("/proc/self/mountinfo") : Result<std::string>(std::unexpected(Error("not read")));
  const std::optional<RootMount> root = mountinfo ? RootMountOf(*mountinfo) : std::nullopt;  // views into it
  if (auto sign = SureSign(e, root)) return Answer{report::kTristateYes, std::move(*sign)};
  auto why = NotSurelyOnTheMachine(e);
  if (!why) {
    return Answer{
        report::kTristateNo,
        "this process shares the machine's first PID namespace and PID 1's mount namespace, which no process in a container does"};
  }
  if (root && root->type == "overlay")
    *why += ", and the root file system is an overlay, as in a container or a live system";
  // clang-format off
  return Answer{report::kTristateUndetermined, fmt::format("no sign of a container was found ({}), but a container need not show any of them, and {}, so this is left empty rather than answered no", kLookedAt, *why)};
  // clang-format on
}

}  // namespace lv::container
