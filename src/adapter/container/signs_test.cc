/*
 * Tests both container decisions. The Linux side runs on a fake machine whose files, links and
 * variables are plain maps, so each case is a host baseline plus one change. Sure signs must
 * answer yes even with every namespace link unreadable, and only the unchanged host may answer no.
 * Each undetermined case must build its detail from a fixed head, its own reason and a fixed tail.
 * The Windows cases feed fixed registry results through the port.
 */
#include <map>

#include <gtest/gtest.h>

#include "adapter/container/container.h"

namespace lv::container {
namespace {

// A machine made of files, links and variables; whatever is not listed is absent or unreadable.
struct Machine {
  // Keys are exact paths or names. The ports below look only in these maps, so a key spelled
  // differently from what the code asks for reads as absent.
  std::map<std::string, std::string> files, links, variables;

  // Each lambda captures this, so the evidence must not outlive its Machine; every test keeps the
  // machine alive across its Detect call.
  LinuxEvidence Evidence() const {
    return LinuxEvidence{
        .exists = [this](const std::string& path) { return files.contains(path); },
        .read = [this](const std::string& path) -> Result<std::string> {
          if (auto it = files.find(path); it != files.end()) return it->second;
          // exists() and read() share the files map, so a listed file both exists and reads. This
          // error text is what an unlisted file contributes to a detail.
          return Fail(path + ": No such file or directory");
        },
        .read_link = [this](const std::string& path) -> Result<std::string> {
          if (auto it = links.find(path); it != links.end()) return it->second;
          // A missing link fails with "Permission denied", and the undetermined details quote that
          // text verbatim, as the PID 1 unreadable case shows.
          return Fail(path + ": Permission denied");
        },
        .lookup_env = [this](std::string_view name) -> std::optional<std::string> {
          // A name absent from the map is unset. A name mapped to an empty string counts as set
          // here, but SureSign ignores empty values.
          if (auto it = variables.find(std::string(name)); it != variables.end()) return it->second;
          return std::nullopt;
        },
    };
  }
};

// The machine itself as a host shows it: PID 1's namespaces are this process's, cgroups are the
// host's own (with containerd's service among them), the root is a plain file system.
Machine Host() {
  Machine m;
  m.files["/proc/1/cgroup"] = "0::/init.scope\n";
  // The containerd.service path checks that a host service under system.slice gives no cgroup
  // sign: ManagerOfCgroup matches only the cri-containerd- prefix.
  m.files["/proc/self/cgroup"] = "0::/system.slice/containerd.service\n";
  // The fifth field of the first line is / and its type after " - " is ext4, so RootMountOf finds
  // a root that is not an overlay, and MountSign says nothing.
  m.files["/proc/self/mountinfo"] =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw\n";
  // The PID link equals kFirstPidNamespace and the two mount links match, so NotSurelyOnTheMachine
  // finds no reason and Detect answers no.
  m.links["/proc/self/ns/pid"] = "pid:[4026531836]";
  m.links["/proc/self/ns/mnt"] = "mnt:[4026531841]";
  m.links["/proc/1/ns/mnt"] = "mnt:[4026531841]";
  return m;
}

// The root entry's type is overlay and its super options contain the first store path in kStores,
// which MountSign turns into a yes.
constexpr char kOverlayRoot[] =
    "300 250 0:50 / / rw,relatime master:1 - overlay overlay rw,lowerdir=/var/lib/docker/overlay2/l/AB:/var/lib/docker/overlay2/l/CD,upperdir=/var/lib/docker/overlay2/x/diff\n";

// Each case adds exactly one sign to a host that has none, so the expected detail shows which
// check in SureSign's order fired.
TEST(Detect, EachSureSignAnswersYesAndNamesItself) {
  struct Case {
    std::string name;
    std::function<void(Machine&)> change;
    std::string detail;
  };
  // In a cgroup line, everything after the second colon is the path, so "12:pids:/docker/3f2a9c"
  // yields "/docker/3f2a9c". There the manager's segment has a non-empty next segment, as
  // ManagerOfCgroup requires.
  const std::vector<Case> cases{
      {"docker's file", [](Machine& m) { m.files["/.dockerenv"] = ""; },
       "/.dockerenv exists, which Docker puts in every container it starts"},
      {"podman's file", [](Machine& m) { m.files["/run/.containerenv"] = ""; },
       "/run/.containerenv exists, which Podman puts in every container it starts"},
      {"container variable", [](Machine& m) { m.variables["container"] = "systemd-nspawn"; },
       "the variable container is set to \"systemd-nspawn\", as systemd-nspawn, Podman and LXC set it in a container"},
      {"kubernetes variable", [](Machine& m) { m.variables["KUBERNETES_SERVICE_HOST"] = "10.96.0.1"; },
       "the variable KUBERNETES_SERVICE_HOST is set, as Kubernetes sets it in every container of a pod"},
      {"docker cgroup of PID 1",
       [](Machine& m) { m.files["/proc/1/cgroup"] = "12:pids:/docker/3f2a9c\n0::/docker/3f2a9c\n"; },
       "/proc/1/cgroup places PID 1 in the cgroup \"/docker/3f2a9c\", which is how Docker names a container's group"},
      {"docker scope under systemd",
       [](Machine& m) { m.files["/proc/self/cgroup"] = "0::/system.slice/docker-3f2a9c.scope\n"; },
       "/proc/self/cgroup places this process in the cgroup \"/system.slice/docker-3f2a9c.scope\", which is how Docker names a container's group"},
      {"kubernetes pod cgroup",
       [](Machine& m) {
         // Segments are scanned left to right and kubepods.slice matches first, so the detail
         // names Kubernetes even though a cri-containerd- segment follows.
         m.files["/proc/self/cgroup"] =
             "0::/kubepods.slice/kubepods-besteffort.slice/cri-containerd-ab.scope\n";
       },
       "/proc/self/cgroup places this process in the cgroup \"/kubepods.slice/kubepods-besteffort.slice/cri-containerd-ab.scope\", which is how Kubernetes names a container's group"},
      {"lxc cgroup", [](Machine& m) { m.files["/proc/1/cgroup"] = "0::/lxc.payload.web/init.scope\n"; },
       "/proc/1/cgroup places PID 1 in the cgroup \"/lxc.payload.web/init.scope\", which is how LXC names a container's group"},
      {"podman cgroup",
       [](Machine& m) { m.files["/proc/self/cgroup"] = "0::/machine.slice/libpod-9d.scope/container\n"; },
       "/proc/self/cgroup places this process in the cgroup \"/machine.slice/libpod-9d.scope/container\", which is how Podman names a container's group"},
      {"overlay root in docker's store", [](Machine& m) { m.files["/proc/self/mountinfo"] = kOverlayRoot; },
       "the root file system is an overlay whose layers lie in \"/var/lib/docker/\", where Docker keeps its containers' files"},
  };
  for (const auto& c : cases) {
    // A fresh Host for every case keeps one case's change from leaking into the next.
    Machine m = Host();
    m.links.clear();  // a sure sign needs no namespace
    c.change(m);
    // Evidence() captures m, which lives until the end of this iteration, beyond Detect's return.
    Answer a = Detect(m.Evidence());
    EXPECT_EQ(a.container, report::kTristateYes) << c.name;
    EXPECT_EQ(a.detail, c.detail) << c.name;
  }
}

TEST(Detect, NoOnlyWhereThisProcessSharesThePIDAndMountNamespacesOfTheMachine) {
  // The unchanged host is the only machine in this test expected to answer no.
  Answer host = Detect(Host().Evidence());
  EXPECT_EQ(host.container, report::kTristateNo);
  EXPECT_EQ(
      host.detail,
      "this process shares the machine's first PID namespace and PID 1's mount namespace, which no process in a container does");

  // head repeats kLookedAt word for word, so any change to that constant's wording must be copied
  // here.
  const std::string head =
      "no sign of a container was found (/.dockerenv, /run/.containerenv, the variables container and KUBERNETES_SERVICE_HOST, the cgroups of PID 1 and of this process, and the root mount were looked at), but a container need not show any of them, and ";
  const std::string tail = ", so this is left empty rather than answered no";
  struct Case {
    std::string name;
    std::function<void(Machine&)> change;
    std::string why;
  };
  // Each case breaks one step of NotSurelyOnTheMachine. That function stops at the first step that
  // fails, so only that step's reason appears in the detail.
  const std::vector<Case> cases{
      {"own PID namespace", [](Machine& m) { m.links["/proc/self/ns/pid"] = "pid:[4026532200]"; },
       "this process runs in a PID namespace of its own, as a process in a container or a sandbox does"},
      {"PID 1 unreadable", [](Machine& m) { m.links.erase("/proc/1/ns/mnt"); },
       "PID 1's mount namespace could not be compared with this process's (/proc/1/ns/mnt: Permission denied)"},
      {"own mount namespace", [](Machine& m) { m.links["/proc/self/ns/mnt"] = "mnt:[4026532300]"; },
       "this process has a mount namespace other than PID 1's, as a process in a container or a sandbox has"},
      {"no namespaces and an overlay root",
       [](Machine& m) {
         // Clearing the links makes the very first read_link fail. The overlay's lowerdir lies
         // outside every store in kStores, so it is no sure sign, and its mention is appended to
         // the namespace reason.
         m.links.clear();
         m.files["/proc/self/mountinfo"] =
             "300 250 0:50 / / rw - overlay overlay rw,lowerdir=/run/live/rootfs\n";
       },
       "this process's PID namespace could not be read (/proc/self/ns/pid: Permission denied), and the root file system is an overlay, as in a container or a live system"},
  };
  for (const auto& c : cases) {
    Machine m = Host();
    // Host is rebuilt for each case, so erasing or replacing a link affects only that case.
    c.change(m);
    Answer a = Detect(m.Evidence());
    EXPECT_EQ(a.container, report::kTristateUndetermined) << c.name;
    EXPECT_EQ(a.detail, head + c.why + tail) << c.name;
  }
  // With no way to look, nothing is answered either way.
  EXPECT_EQ(Detect(LinuxEvidence{}).container, report::kTristateUndetermined);
}

TEST(Detect, WindowsAnswersYesOnlyOnItsRegistryValue) {
  struct Case {
    Result<std::optional<std::uint32_t>> value;
    report::Tristate want;
    std::string detail;
  };
  // The three results cover a present value, an absent value and a failed read; only the first
  // answers yes.
  const std::vector<Case> cases{
      {std::optional<std::uint32_t>(2), report::kTristateYes,
       R"(the registry holds ContainerType under HKLM\SYSTEM\CurrentControlSet\Control (set to 2), which Windows sets inside a container)"},
      {std::optional<std::uint32_t>(), report::kTristateUndetermined,
       R"(the registry holds no ContainerType under HKLM\SYSTEM\CurrentControlSet\Control, which Windows sets inside its own containers, but its absence is not known to rule out every kind of container, so this is left empty rather than answered no)"},
      {Fail("access denied"), report::kTristateUndetermined,
       R"(the registry's ContainerType under HKLM\SYSTEM\CurrentControlSet\Control could not be read (access denied), so this is left empty rather than guessed)"},
  };
  for (const auto& c : cases) {
    // The lambda captures c by reference. It is called inside Detect during this iteration, while
    // c is still alive.
    Answer a = Detect(WindowsEvidence{.container_type = [&c] { return c.value; }});
    EXPECT_EQ(a.container, c.want) << a.detail;
    EXPECT_EQ(a.detail, c.detail);
  }
}

}  // namespace
}  // namespace lv::container
