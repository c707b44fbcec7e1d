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
#include "adapter/pythonprobe/rows.h"
#include "adapter/pythonprobe/script.h"
#include "core/fanout/fanout.h"

namespace lv::pythonprobe {
namespace {

constexpr std::size_t kHead = 4096;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string Parent(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

std::string Head(const file::Source& source, const std::string& path) {
  auto reader = source(path);
  if (!reader) return {};
  std::string out(kHead, '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    auto n = reader->Read(std::span<char>(out.data() + got, out.size() - got));
    if (!n || *n == 0) break;
    got += *n;
  }
  out.resize(got);
  return out;
}

struct Interpreter {
  std::string path, identity;
  std::vector<std::string> selected_by;
  bool asked = false;
  Answer reply;
  std::string why;
};

std::string Ask(const Context& ctx, const Ports& ports, const std::string& path, Answer& reply) {
  auto out = ports.Run(ctx, path, {"-I", "-S", "-B", "-c", std::string(kScript)});
  if (!out) return fmt::format("python could not be asked for its certificate list: {}", out.error().Text());
  if (out->Truncated) return "python answered with more than this program keeps, so the list it sent is incomplete";
  if (out->ExitCode != 0) return fmt::format("python exited with {} when asked for its certificate list", out->ExitCode);
  auto decoded = Decode(out->Stdout);
  if (!decoded) return fmt::format("python's answer was not the JSON this program asked for: {}", decoded.error().Text());
  if (decoded->Version.empty() || !decoded->Flags)
    return "python's answer was not the JSON this program asked for: the version or the verification flags are missing";
  reply = std::move(*decoded);
  return {};
}

// The interpreter a hit leads to, or empty.
std::string LeadsTo(const Ports& ports, const probe::Hit& hit) {
  std::string target;
  if (BaseName(hit.Path).starts_with("python")) {
    target = hit.Path;
  } else {
    target = ScriptTarget(Head(ports.Source, hit.Path), [&](const std::string& name) {
      auto hits = probe::OnPath(ports.Source, ports.PathDirs, {name});
      return hits.empty() ? std::string() : hits[0].Path;
    });
    // A launcher that runs a shell or a version manager is not an interpreter to ask.
    if (!BaseName(target).starts_with("python")) return {};
  }
  if (target.empty() || !launch::IsAbsolute(target) || Head(ports.Source, target).empty()) return {};
  return target;
}

std::string Identity(const Ports& ports, const std::string& target) {
  std::string env;
  for (const auto& dir : {Parent(Parent(target)), Parent(target)})
    if (ports.Source(dir + "/pyvenv.cfg")) {
      env = probe::PathKey(dir);
      break;
    }
  return probe::IdentityKey(ports.Resolve, target) + std::string(1, '\0') + env;
}

std::vector<Interpreter> Interpreters(const Ports& ports) {
  std::vector<Interpreter> found;
  std::set<std::string> commands;
  const bool windows = ports.Platform == "windows";
  auto names = windows ? std::vector<std::string>{"python.exe", "python3.exe", "pip.exe", "pip3.exe"}
                       : std::vector<std::string>{"python", "python3", "pip", "pip3"};
  for (const auto& hit : probe::OnPath(ports.Source, ports.PathDirs, names)) {
    auto command = hit.Name;
    if (command.size() > 4 && command.ends_with(".exe")) command.resize(command.size() - 4);
    auto target = LeadsTo(ports, hit);
    if (target.empty()) continue;
    auto id = Identity(ports, target);
    auto it = std::ranges::find_if(found, [&](const Interpreter& i) { return i.identity == id; });
    if (it == found.end()) {
      found.push_back({target, id, {"PATH"}});
      it = std::prev(found.end());
    }
    if (commands.insert(command).second) it->selected_by.push_back(command);
  }
  return found;
}

}  // namespace

std::string ScriptTarget(std::string_view head, const std::function<std::string(const std::string&)>& on_path) {
  if (!head.starts_with("#!")) return {};
  auto line_end = head.find('\n');
  std::string_view first = head.substr(2, line_end == std::string_view::npos ? head.size() - 2 : line_end - 2);
  if (first.ends_with('\r')) first.remove_suffix(1);
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < first.size()) {
    while (at < first.size() && (first[at] == ' ' || first[at] == '\t')) ++at;
    if (at >= first.size()) break;
    if (first[at] == '"') {
      auto close = first.find('"', at + 1);
      if (close == std::string_view::npos) close = first.size();
      words.emplace_back(first.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      auto end = first.find_first_of(" \t", at);
      if (end == std::string_view::npos) end = first.size();
      words.emplace_back(first.substr(at, end - at));
      at = end;
    }
  }
  if (words.empty()) return {};
  if (words[0] == "/bin/sh" && line_end != std::string_view::npos) {
    auto second = head.substr(line_end + 1);
    if (second.starts_with("'''exec' ")) {
      second.remove_prefix(9);
      return std::string(second.substr(0, second.find_first_of(" \t\r\n")));
    }
  }
  if (BaseName(words[0]) == "env") return words.size() > 1 ? on_path(words[1]) : std::string();
  return words[0];
}

trust::Probe Probe(Ports ports) {
  return [ports = std::move(ports)](const Context& ctx,
                                    const std::vector<trust::Bytes>& chain) -> Result<std::vector<report::TrustStore>> {
    // Each interpreter starts its own process and imports pip, which is most of the probe's time, so
    // they are asked side by side; the rows still come in the order PATH found them. Asked one after
    // another, a few interpreters on a busy machine outlast the layer's limit and the last ones lose
    // their rows.
    auto found = Interpreters(ports);
    auto asked = fanout::Over(static_cast<int>(found.size()), [&](int i) {
      auto& in = found[static_cast<std::size_t>(i)];
      in.why = Ask(ctx, ports, in.path, in.reply);
    });
    if (!asked) return Fail(asked.error());
    std::vector<report::TrustStore> rows;
    for (auto& in : found) {
      auto at = ports.Clock();
      rows.push_back(PythonRow(ports, in.path, in.selected_by, in.why.empty() ? &in.reply : nullptr, in.why, chain, at));
      if (in.why.empty() && in.reply.Pip)
        rows.push_back(PipRow(ports, in.path, in.selected_by, in.reply, chain, at));
    }
    return rows;
  };
}

}  // namespace lv::pythonprobe
