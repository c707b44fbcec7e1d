#include "adapter/pythonprobe/python.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "adapter/launch/launch.h"
#include "adapter/probe/paths.h"
#include "adapter/probe/verify.h"
#include "adapter/pythonprobe/answer.h"
#include "adapter/pythonprobe/launcher.h"
#include "adapter/pythonprobe/rows.h"
#include "adapter/pythonprobe/script.h"
#include "base/path.h"
#include "base/text.h"
#include "core/fanout/fanout.h"

namespace lv::pythonprobe {
namespace {

constexpr std::size_t kHead = 4096;
// The package of the store's installer stub, which stands in for Python until Python is installed.
constexpr std::string_view kInstallerStub = "microsoft.desktopappinstaller_8wekyb3d8bbwe";

std::string BaseName(const std::string& path) {
  return TextOf(PathOf(path).filename());
}
std::string Parent(const std::string& path) {
  return TextOf(PathOf(path).parent_path());
}
std::string Lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
bool NamesPython(const std::string& name) {
  return Lower(name).starts_with("python");
}

// The first bytes of a file, at most limit; none when it does not open.
std::optional<std::string> Read(const file::Source& source, const std::string& path, std::size_t limit) {
  auto reader = source(path);
  if (!reader) return std::nullopt;
  std::string out, chunk(std::min<std::size_t>(limit, 65536), '\0');
  while (out.size() < limit) {
    auto n = reader->Read(std::span<char>(chunk.data(), std::min(chunk.size(), limit - out.size())));
    if (!n || *n == 0) break;
    out.append(chunk.data(), *n);
  }
  return out;
}

std::string Head(const file::Source& source, const std::string& path) {
  return Read(source, path, kHead).value_or("");
}

struct Interpreter {
  std::string path, identity;
  std::vector<std::string> selected_by;
  std::optional<Result<Answer>> reply;  // nullopt until asked; an error saying why it could not be
};

Result<Answer> Ask(const Context& ctx, const Ports& ports, const std::string& path) {
  auto out = ports.run(ctx, path, {"-I", "-S", "-B", "-c", std::string(kScript)});
  if (!out)
    return Fail(fmt::format("python could not be asked for its certificate list: {}", out.error().Text()));
  if (out->truncated)
    return Fail("python answered with more than this program keeps, so the list it sent is incomplete");
  if (out->exit_code != 0)
    return Fail(fmt::format("python exited with {} when asked for its certificate list", out->exit_code));
  auto decoded = Decode(out->stdout_text);
  if (!decoded) {
    return Fail(
        fmt::format("python's answer was not the JSON this program asked for: {}", decoded.error().Text()));
  }
  if (decoded->version.empty() || !decoded->flags)
    return Fail(
        "python's answer was not the JSON this program asked for: the version or the verification flags are missing");
  return decoded;
}

// The first file named name in the folders of PATH.
std::optional<std::string> FirstOnPath(const Ports& ports, const std::string& name) {
  auto hits = probe::OnPath(ports.source, ports.path_dirs, {name});
  if (hits.empty()) return std::nullopt;
  return hits[0].path;
}

// The interpreter a hit leads to, if any. On Windows a file beside the hit, named as the hit with
// ".__target__" added, names it before anything else does.
std::optional<std::string> LeadsTo(const Ports& ports, const probe::Hit& hit) {
  const bool windows = ports.platform == "windows";
  std::string target;
  auto named = windows ? Read(ports.source, hit.path + ".__target__", kHead) : std::nullopt;
  if (named) {
    target = std::string(text::TrimSpace(*named));
  } else if (NamesPython(hit.name)) {
    target = hit.path;
  } else {
    auto on_path = [&](const std::string& name) { return FirstOnPath(ports, name); };
    auto launched = windows ? LauncherTarget(Read(ports.source, hit.path, kLauncherLimit).value_or(""))
                            : ScriptTarget(Head(ports.source, hit.path), on_path);
    // A launcher that runs a shell or a version manager is not an interpreter to ask.
    if (!launched || !NamesPython(BaseName(*launched))) return std::nullopt;
    target = std::move(*launched);
  }
  if (target.empty() || !launch::IsAbsolute(target) || Head(ports.source, target).empty())
    return std::nullopt;
  return target;
}

std::string Identity(const Ports& ports, const std::string& target) {
  std::string env;
  for (const auto& dir : {Parent(Parent(target)), Parent(target)})
    if (ports.source(dir + "/pyvenv.cfg")) {
      env = probe::PathKey(dir);
      break;
    }
  return probe::IdentityKey(ports.resolve, target) + std::string(1, '\0') + env;
}

// An app execution alias: the installer's stub and the aliases of pip lead nowhere; a python alias is
// asked at once and stands for the executable it reports when that is absolute, else for its package.
bool FollowAlias(const Context& ctx, const Ports& ports, const probe::Hit& hit, const std::string& package,
                 Interpreter& out) {
  if (package == kInstallerStub || !NamesPython(hit.name)) return false;
  out.reply = Ask(ctx, ports, hit.path);
  if (*out.reply && launch::IsAbsolute((*out.reply)->executable)) {
    out.path = (*out.reply)->executable;
    out.identity = Identity(ports, out.path);
  } else {
    out.path = hit.path;
    out.identity = std::string(1, '\0') + package;
  }
  return true;
}

std::vector<Interpreter> Interpreters(const Context& ctx, const Ports& ports) {
  std::vector<Interpreter> found;
  std::set<std::string> commands, asked_packages;
  const bool windows = ports.platform == "windows";
  auto names = windows ? std::vector<std::string>{"python.exe", "python3.exe", "pip.exe", "pip3.exe"}
                       : std::vector<std::string>{"python", "python3", "pip", "pip3"};
  for (const auto& hit : probe::OnPathOrAliases(ports.source, ports.path_dirs, names, ports.alias)) {
    auto command = hit.name;
    if (command.size() > 4 && command.ends_with(".exe")) command.resize(command.size() - 4);
    // What a command runs is its first hit, whatever that leads to.
    const bool first = commands.insert(command).second;
    Interpreter next;
    if (hit.package.empty()) {
      auto leads = LeadsTo(ports, hit);
      if (!leads) continue;
      next.path = std::move(*leads);
      next.identity = Identity(ports, next.path);
    } else {
      auto package = Lower(hit.package);
      if (!first && asked_packages.contains(package)) continue;
      if (!FollowAlias(ctx, ports, hit, package, next)) continue;
      asked_packages.insert(package);
    }
    auto it = std::ranges::find_if(found, [&](const Interpreter& i) { return i.identity == next.identity; });
    if (it == found.end()) {
      next.selected_by = {"PATH"};
      found.push_back(std::move(next));
      it = std::prev(found.end());
    } else if (!it->reply && next.reply) {
      it->reply = std::move(next.reply);
    }
    if (first) it->selected_by.push_back(command);
  }
  return found;
}

}  // namespace

trust::Probe Probe(Ports ports) {
  return [ports = std::move(ports)](
             const Context& ctx,
             const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    // Each interpreter starts its own process and imports pip, which is most of the probe's time, so
    // they are asked side by side; the rows still come in the order PATH found them. Asked one after
    // another, a few interpreters on a busy machine outlast the layer's limit and the last ones lose
    // their rows.
    auto found = Interpreters(ctx, ports);
    auto asked = fanout::Over(static_cast<int>(found.size()), [&](int i) {
      auto& in = found[static_cast<std::size_t>(i)];
      if (!in.reply) in.reply = Ask(ctx, ports, in.path);
    });
    if (!asked) return Fail(asked.error());
    std::vector<report::TrustStore> rows;
    for (auto& in : found) {
      auto at = ports.clock();
      const Result<Answer>& reply = *in.reply;
      rows.push_back(PythonRow(ports, in.path, in.selected_by, reply, chain, at));
      if (reply && reply->pip) rows.push_back(PipRow(ports, in.path, in.selected_by, *reply, chain, at));
    }
    return rows;
  };
}

}  // namespace lv::pythonprobe
