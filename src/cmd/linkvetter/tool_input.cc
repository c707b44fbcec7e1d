#include <fmt/format.h>

#include "adapter/file/unreadable.h"
#include "base/text.h"
#include "cmd/linkvetter/not_utf8.h"
#include "cmd/linkvetter/tool.h"
#include "tool/toolkit/request.h"

namespace lv::cmd {
namespace {

constexpr std::size_t kRestLimit = 4096;

Fault Config(std::string message) {
  return Fault{exitcode::kConfig, std::move(message)};
}

std::string SizePhrase(const toolkit::Tool& t, const toolkit::Input& in) {
  return fmt::format("larger than {} KiB - the most {} tool {} reads for its {}", in.max_bytes / 1024,
                     kProgram, t.id, in.name);
}

std::string Order(const toolkit::Tool& t) {
  std::string out;
  for (const auto& in : t.inputs) out += (out.empty() ? "the " : ", then the ") + in.name;
  return out;
}

// A named file under a cap, every failure worded the one shared way.
Faulted<std::string> ReadFile(const Environment& env, const std::string& path, std::int64_t cap,
                              std::string_view by, std::string_view what, std::string_view too_large) {
  if (!env.open_file) {
    return std::unexpected(
        Fault{exitcode::kRuntime,
              fmt::format("this build has no way to read a file, so {} cannot be answered", by)});
  }
  auto fail = [&](const Error& err) {
    auto u = file::UnreadableNamed(by, what, std::string(too_large) + " -", path, err);
    return std::unexpected(Fault{u.code, u.message});
  };
  auto reader = env.open_file(cap)(path);
  if (!reader) return fail(reader.error());
  auto bytes = file::ReadAll(*reader);
  if (!bytes) return fail(bytes.error());
  return std::move(*bytes);
}

// Standard input read whole under the input's cap.
Faulted<std::string> ReadWhole(file::Reader& r, const toolkit::Tool& t, const toolkit::Input& in,
                               std::string_view source) {
  std::string out;
  char buf[65536];
  auto limit = static_cast<std::size_t>(in.max_bytes) + 1;
  while (out.size() < limit) {
    auto n = r.Read(std::span<char>(buf, std::min(sizeof buf, limit - out.size())));
    if (!n) return std::unexpected(Config(fmt::format("{} could not be read: {}", source, n.error().Text())));
    if (*n == 0) break;
    out.append(buf, *n);
  }
  if (out.size() > static_cast<std::size_t>(in.max_bytes)) {
    return std::unexpected(Config(
        fmt::format("{} carries more than {} KiB - the most {} tool {} reads for its {} - so it was not read",
                    source, in.max_bytes / 1024, kProgram, t.id, in.name)));
  }
  return out;
}

Fault NothingPiped(const toolkit::Tool& t, const toolkit::Input& in, std::size_t i) {
  return Config(fmt::format(
      "{} tool {} reads its {} from standard input, and nothing is piped in. Pipe the {} in or name a file with --{}",
      kProgram, t.id, in.name, in.name, t.FileSwitch(i)));
}

// One line from the console as its own line editing delivers it, after a prompt. Read a byte at a
// time so nothing of the next paste is taken with this one.
Faulted<std::string> ReadPlain(const toolkit::Tool& t, const toolkit::Input& in, Result<file::Reader> console,
                               const Environment& env) {
  auto unreadable = [](const Error& e) {
    return Config(fmt::format("the terminal could not be read: {}", e.Text()));
  };
  if (!console) return std::unexpected(unreadable(console.error()));
  ToStderr(env, fmt::format("Paste the {} and press Enter:\n", in.name));
  std::string line;
  char c = 0;
  for (;;) {
    auto n = console->Read(std::span<char>(&c, 1));
    if (!n) return std::unexpected(unreadable(n.error()));
    if (*n == 0 || c == '\n') break;
    line += c;
    if (line.size() > static_cast<std::size_t>(in.max_bytes) + 1) break;
  }
  if (line.ends_with('\r')) line.pop_back();
  if (line.size() > static_cast<std::size_t>(in.max_bytes)) {
    return std::unexpected(
        Config(fmt::format("what was pasted is {}, so it was not read", SizePhrase(t, in))));
  }
  return line;
}

Faulted<std::string> ReadPasted(const toolkit::Tool& t, std::size_t i, KeySession& keys,
                                const Environment& env) {
  const auto& in = t.inputs[i];
  if (in.shape == toolkit::Shape::kBytes) return std::unexpected(NothingPiped(t, in, i));
  if (keys.Terminal() != nullptr) return keys.Read(t, in);
  if (!env.console) return std::unexpected(NothingPiped(t, in, i));
  // Asked before the prompt: standard input from NUL is a character device but no console.
  auto console = env.console();
  if (!console && console.error().Is(kErrNothingPiped)) return std::unexpected(NothingPiped(t, in, i));
  return ReadPlain(t, in, std::move(console), env);
}

Faulted<std::string> ReadStdinWhole(const toolkit::Tool& t, std::size_t i, const Environment& env,
                                    KeySession& keys) {
  if (!env.stdin_reader)
    return std::unexpected(Fault{exitcode::kRuntime, "this build has no standard input to read"});
  auto r = env.stdin_reader();
  if (!r && r.error().Is(kErrNothingPiped)) return ReadPasted(t, i, keys, env);
  if (!r)
    return std::unexpected(Config(fmt::format("standard input could not be read: {}", r.error().Text())));
  return ReadWhole(*r, t, t.inputs[i], "standard input");
}

// One line per input from a pipe, or one paste per input from a console.
class StdinLines {
 public:
  StdinLines(const Environment& env, const toolkit::Tool& t, KeySession& keys)
      : env_(env), t_(t), keys_(keys) {}

  Faulted<std::string> Next(std::size_t i) {
    if (!opened_) {
      if (auto f = Open()) return std::unexpected(*f);
    }
    const auto& in = t_.inputs[i];
    if (!pipe_) return ReadPasted(t_, i, keys_, env_);
    auto line = LineOf(static_cast<std::size_t>(in.max_bytes));
    if (!line) return std::unexpected(line.error());
    if (!*line) {
      return std::unexpected(
          Config(fmt::format("standard input ended before the {} - {} tool {} reads one line each: {}",
                             in.name, kProgram, t_.id, Order(t_))));
    }
    if ((*line)->size() > static_cast<std::size_t>(in.max_bytes)) {
      return std::unexpected(Config(fmt::format("the {} line of standard input is {}, so it was not read",
                                                in.name, SizePhrase(t_, in))));
    }
    return std::move(**line);
  }

  // Whatever follows the last line may only be white space.
  std::optional<Fault> Rest() {
    if (!pipe_) return std::nullopt;
    std::string rest;
    for (;;) {
      auto b = Byte();
      if (!b) return Config(fmt::format("standard input could not be read: {}", b.error().Text()));
      if (!*b) break;
      rest += static_cast<char>(**b);
      if (rest.size() > kRestLimit) break;
    }
    bool blank = rest.size() <= kRestLimit && text::TrimSpace(rest).empty();
    if (blank) return std::nullopt;
    return Config(fmt::format("standard input carries more lines than {} tool {} reads - one line each: {}",
                              kProgram, t_.id, Order(t_)));
  }

 private:
  std::optional<Fault> Open() {
    opened_ = true;
    if (!env_.stdin_reader) return Fault{exitcode::kRuntime, "this build has no standard input to read"};
    auto r = env_.stdin_reader();
    if (!r && r.error().Is(kErrNothingPiped)) return std::nullopt;
    if (!r) return Config(fmt::format("standard input could not be read: {}", r.error().Text()));
    pipe_ = std::move(*r);
    return std::nullopt;
  }

  Result<std::optional<std::uint8_t>> Byte() {
    if (at_ == len_) {
      auto n = pipe_->Read(std::span<char>(buf_, sizeof buf_));
      if (!n) return Fail(n.error());
      if (*n == 0) return std::optional<std::uint8_t>();
      at_ = 0;
      len_ = *n;
    }
    return static_cast<std::uint8_t>(buf_[at_++]);
  }

  // The next line without its line feed (and one carriage return before it); nullopt when no byte was left.
  Faulted<std::optional<std::string>> LineOf(std::size_t limit) {
    std::string line;
    bool any = false;
    for (;;) {
      auto b = Byte();
      if (!b)
        return std::unexpected(Config(fmt::format("standard input could not be read: {}", b.error().Text())));
      if (!*b) break;
      any = true;
      if (**b == '\n') {
        if (line.ends_with('\r')) line.pop_back();
        return std::optional(std::move(line));
      }
      line += static_cast<char>(**b);
      if (line.size() > limit + 1) return std::optional(std::move(line));
    }
    if (!any) return std::optional<std::string>();
    if (line.ends_with('\r')) line.pop_back();
    return std::optional(std::move(line));
  }

  const Environment& env_;
  const toolkit::Tool& t_;
  KeySession& keys_;
  bool opened_ = false;
  std::optional<file::Reader> pipe_;
  char buf_[4096];
  std::size_t at_ = 0, len_ = 0;
};

Faulted<ToolInputs> ReadRequest(const ToolOptions& o, const Environment& env) {
  const toolkit::Tool& t = *o.tool;
  std::int64_t cap = 65536;
  for (const auto& in : t.inputs) cap += in.max_bytes / 3 * 4 + 4;
  toolkit::Input doc{.name = "request", .max_bytes = cap};
  Faulted<std::string> bytes;
  std::string too_large = fmt::format("larger than {} KiB - the most {} tool {} reads for its request",
                                      cap / 1024, kProgram, t.id);
  if (*o.request == "-") {
    if (!env.stdin_reader)
      return std::unexpected(Fault{exitcode::kRuntime, "this build has no standard input to read"});
    auto r = env.stdin_reader();
    if (!r && r.error().Is(kErrNothingPiped)) {
      return std::unexpected(Config(
          "--request - reads a request document from standard input, and nothing is piped in. Pipe one in or name the file"));
    }
    if (!r)
      return std::unexpected(Config(fmt::format("standard input could not be read: {}", r.error().Text())));
    bytes = ReadWhole(*r, t, doc, "standard input");
  } else {
    bytes = ReadFile(env, *o.request, cap, "--request", "request", too_large);
  }
  if (!bytes) return std::unexpected(bytes.error());
  auto req = toolkit::ReadRequest(*bytes, t);
  if (!req) return std::unexpected(Config(req.error().Text()));
  ToolInputs out;
  for (const auto& in : t.inputs) {
    const auto& given = req->inputs.at(in.name);
    std::string value;
    if (given.path) {
      auto read =
          ReadFile(env, *given.path, in.max_bytes, "the request's " + in.name, in.name, SizePhrase(t, in));
      if (!read) return std::unexpected(read.error());
      value = std::move(*read);
    } else {
      value = given.text ? *given.text : *given.bytes;
    }
    if (value.size() > static_cast<std::size_t>(in.max_bytes)) {
      return std::unexpected(
          Config(fmt::format("the request gives a {} {}, so it was not read", in.name, SizePhrase(t, in))));
    }
    if (auto f = CheckText(in, value)) return std::unexpected(*f);
    out[in.name] = std::move(value);
  }
  return out;
}

}  // namespace

std::optional<Fault> CheckText(const toolkit::Input& in, std::string_view v) {
  if (in.shape != toolkit::Shape::kLine) return std::nullopt;
  if (v.starts_with("\xff\xfe") || v.starts_with("\xfe\xff")) {
    return Config(fmt::format(
        "the {} is UTF-16 text, and a tool reads UTF-8. Windows PowerShell 5.1 writes UTF-16 when output is redirected with >, so save it with Out-File -Encoding utf8, or pipe it in",
        in.name));
  }
  if (auto nul = v.find('\0'); nul != std::string_view::npos) {
    return Config(fmt::format("the {} has a NUL byte at byte {}, so it is not text", in.name, nul + 1));
  }
  return NotUTF8(in.name, v, exitcode::kConfig);
}

Faulted<ToolInputs> ReadToolInputs(const ToolOptions& o, const Environment& env) {
  if (o.request) return ReadRequest(o, env);
  const toolkit::Tool& t = *o.tool;
  bool line_tool = t.inputs.size() >= 2 && t.inputs.front().shape == toolkit::Shape::kLine;
  KeySession keys(env);
  StdinLines lines(env, t, keys);
  bool used_lines = false;
  ToolInputs out;
  for (std::size_t i = 0; i < t.inputs.size(); ++i) {
    const auto& in = t.inputs[i];
    Faulted<std::string> value;
    if (auto f = o.files.find(in.name); f != o.files.end()) {
      value = ReadFile(env, f->second, in.max_bytes, "--" + t.FileSwitch(i), in.name, SizePhrase(t, in));
    } else if (i == 0 && !line_tool) {
      value = ReadStdinWhole(t, i, env, keys);
    } else if (line_tool && in.shape == toolkit::Shape::kLine) {
      value = lines.Next(i);
      used_lines = true;
    } else {
      return std::unexpected(
          Fault{exitcode::kUsage, fmt::format("{} tool {} needs its {} - name a file with --{}", kProgram,
                                              t.id, in.name, t.FileSwitch(i))});
    }
    if (!value) return std::unexpected(value.error());
    if (auto f = CheckText(in, *value)) return std::unexpected(*f);
    out[in.name] = std::move(*value);
  }
  if (used_lines) {
    if (auto f = lines.Rest()) return std::unexpected(*f);
  }
  return out;
}

}  // namespace lv::cmd
