#include <fmt/format.h>

#include "adapter/file/unreadable.h"
#include "base/text.h"
#include "cmd/linkvetter/tool.h"
#include "tool/spec/request.h"

namespace lv::cmd {
namespace {

constexpr std::size_t kRestLimit = 4096;

Fault config(std::string message) { return Fault{exitcode::CONFIG, std::move(message)}; }

std::string sizePhrase(const spec::Tool& t, const spec::Input& in) {
  return fmt::format("larger than {} KiB - the most {} tool {} reads for its {}", in.MaxBytes / 1024, kProgram, t.ID,
                     in.Name);
}

std::string order(const spec::Tool& t) {
  std::string out;
  for (const auto& in : t.Inputs) out += (out.empty() ? "the " : ", then the ") + in.Name;
  return out;
}

// A named file under a cap, every failure worded the one shared way.
Faulted<std::string> readFile(const Environment& env, const std::string& path, std::int64_t cap, std::string_view by,
                              std::string_view what, std::string_view tooLarge) {
  if (!env.openFile) {
    return std::unexpected(Fault{exitcode::RUNTIME,
                                 fmt::format("this build has no way to read a file, so {} cannot be answered", by)});
  }
  auto fail = [&](const Error& err) {
    auto u = file::UnreadableNamed(by, what, std::string(tooLarge) + " -", path, err);
    return std::unexpected(Fault{u.code, u.message});
  };
  auto reader = env.openFile(cap)(path);
  if (!reader) return fail(reader.error());
  auto bytes = file::ReadAll(*reader);
  if (!bytes) return fail(bytes.error());
  return std::move(*bytes);
}

// Standard input read whole under the input's cap.
Faulted<std::string> readWhole(file::Reader& r, const spec::Tool& t, const spec::Input& in, std::string_view source) {
  std::string out;
  char buf[65536];
  auto limit = static_cast<std::size_t>(in.MaxBytes) + 1;
  while (out.size() < limit) {
    auto n = r.Read(std::span<char>(buf, std::min(sizeof buf, limit - out.size())));
    if (!n) return std::unexpected(config(fmt::format("{} could not be read: {}", source, n.error().Text())));
    if (*n == 0) break;
    out.append(buf, *n);
  }
  if (out.size() > static_cast<std::size_t>(in.MaxBytes)) {
    return std::unexpected(config(fmt::format("{} carries more than {} KiB - the most {} tool {} reads for its {} - so it was not read",
                                              source, in.MaxBytes / 1024, kProgram, t.ID, in.Name)));
  }
  return out;
}

Fault nothingPiped(const spec::Tool& t, const spec::Input& in, std::size_t i) {
  return config(fmt::format("{} tool {} reads its {} from standard input, and nothing is piped in. Pipe the {} in or "
                            "name a file with --{}",
                            kProgram, t.ID, in.Name, in.Name, t.FileSwitch(i)));
}

// One line from the console as its own line editing delivers it, after a prompt. Read a byte at a
// time so nothing of the next paste is taken with this one.
Faulted<std::string> readPlain(const spec::Tool& t, const spec::Input& in, const Environment& env) {
  if (env.stderr_) (void)env.stderr_(fmt::format("Paste the {} and press Enter:\n", in.Name));
  auto unreadable = [](const Error& e) { return config(fmt::format("the terminal could not be read: {}", e.Text())); };
  auto console = env.console();
  if (!console) return std::unexpected(unreadable(console.error()));
  std::string line;
  char c = 0;
  for (;;) {
    auto n = console->Read(std::span<char>(&c, 1));
    if (!n) return std::unexpected(unreadable(n.error()));
    if (*n == 0 || c == '\n') break;
    line += c;
    if (line.size() > static_cast<std::size_t>(in.MaxBytes) + 1) break;
  }
  if (line.ends_with('\r')) line.pop_back();
  if (line.size() > static_cast<std::size_t>(in.MaxBytes)) {
    return std::unexpected(config(fmt::format("what was pasted is {}, so it was not read", sizePhrase(t, in))));
  }
  return line;
}

Faulted<std::string> readPasted(const spec::Tool& t, std::size_t i, KeySession& keys, const Environment& env) {
  const auto& in = t.Inputs[i];
  if (in.Shape == spec::Shape::kBytes) return std::unexpected(nothingPiped(t, in, i));
  if (keys.Terminal() != nullptr) return keys.Read(t, in);
  if (!env.console) return std::unexpected(nothingPiped(t, in, i));
  return readPlain(t, in, env);
}

Faulted<std::string> readStdinWhole(const spec::Tool& t, std::size_t i, const Environment& env, KeySession& keys) {
  if (!env.stdin_) return std::unexpected(Fault{exitcode::RUNTIME, "this build has no standard input to read"});
  auto r = env.stdin_();
  if (!r && r.error().Is(ErrNothingPiped)) return readPasted(t, i, keys, env);
  if (!r) return std::unexpected(config(fmt::format("standard input could not be read: {}", r.error().Text())));
  return readWhole(*r, t, t.Inputs[i], "standard input");
}

// One line per input from a pipe, or one paste per input from a console.
class StdinLines {
 public:
  StdinLines(const Environment& env, const spec::Tool& t, KeySession& keys) : env_(env), t_(t), keys_(keys) {}

  Faulted<std::string> Next(std::size_t i) {
    if (!opened_) {
      if (auto f = open()) return std::unexpected(*f);
    }
    const auto& in = t_.Inputs[i];
    if (!pipe_) return readPasted(t_, i, keys_, env_);
    auto line = lineOf(static_cast<std::size_t>(in.MaxBytes));
    if (!line) return std::unexpected(line.error());
    if (!*line) {
      return std::unexpected(config(fmt::format("standard input ended before the {} - {} tool {} reads one line each: {}",
                                                in.Name, kProgram, t_.ID, order(t_))));
    }
    if ((*line)->size() > static_cast<std::size_t>(in.MaxBytes)) {
      return std::unexpected(config(fmt::format("the {} line of standard input is {}, so it was not read", in.Name,
                                                sizePhrase(t_, in))));
    }
    return std::move(**line);
  }

  // Whatever follows the last line may only be white space.
  std::optional<Fault> Rest() {
    if (!pipe_) return std::nullopt;
    std::string rest;
    for (;;) {
      auto b = byte();
      if (!b) return config(fmt::format("standard input could not be read: {}", b.error().Text()));
      if (!*b) break;
      rest += static_cast<char>(**b);
      if (rest.size() > kRestLimit) break;
    }
    bool blank = rest.size() <= kRestLimit && text::TrimSpace(rest).empty();
    if (blank) return std::nullopt;
    return config(fmt::format("standard input carries more lines than {} tool {} reads - one line each: {}", kProgram,
                              t_.ID, order(t_)));
  }

 private:
  std::optional<Fault> open() {
    opened_ = true;
    if (!env_.stdin_) return Fault{exitcode::RUNTIME, "this build has no standard input to read"};
    auto r = env_.stdin_();
    if (!r && r.error().Is(ErrNothingPiped)) return std::nullopt;
    if (!r) return config(fmt::format("standard input could not be read: {}", r.error().Text()));
    pipe_ = std::move(*r);
    return std::nullopt;
  }

  Result<std::optional<std::uint8_t>> byte() {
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
  Faulted<std::optional<std::string>> lineOf(std::size_t limit) {
    std::string line;
    bool any = false;
    for (;;) {
      auto b = byte();
      if (!b) return std::unexpected(config(fmt::format("standard input could not be read: {}", b.error().Text())));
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
  const spec::Tool& t_;
  KeySession& keys_;
  bool opened_ = false;
  std::optional<file::Reader> pipe_;
  char buf_[4096];
  std::size_t at_ = 0, len_ = 0;
};

Faulted<ToolInputs> readRequest(const ToolOptions& o, const Environment& env) {
  const spec::Tool& t = *o.tool;
  std::int64_t cap = 65536;
  for (const auto& in : t.Inputs) cap += in.MaxBytes / 3 * 4 + 4;
  spec::Input doc{.Name = "request", .MaxBytes = cap};
  Faulted<std::string> bytes;
  std::string tooLarge = fmt::format("larger than {} KiB - the most {} tool {} reads for its request", cap / 1024,
                                     kProgram, t.ID);
  if (*o.request == "-") {
    if (!env.stdin_) return std::unexpected(Fault{exitcode::RUNTIME, "this build has no standard input to read"});
    auto r = env.stdin_();
    if (!r && r.error().Is(ErrNothingPiped)) {
      return std::unexpected(config("--request - reads a request document from standard input, and nothing is piped "
                                    "in. Pipe one in or name the file"));
    }
    if (!r) return std::unexpected(config(fmt::format("standard input could not be read: {}", r.error().Text())));
    bytes = readWhole(*r, t, doc, "standard input");
  } else {
    bytes = readFile(env, *o.request, cap, "--request", "request", tooLarge);
  }
  if (!bytes) return std::unexpected(bytes.error());
  auto req = spec::ReadRequest(*bytes, t);
  if (!req) return std::unexpected(config(req.error().Text()));
  ToolInputs out;
  for (const auto& in : t.Inputs) {
    const auto& given = req->Inputs.at(in.Name);
    std::string value;
    if (given.Path) {
      auto read = readFile(env, *given.Path, in.MaxBytes, "the request's " + in.Name, in.Name, sizePhrase(t, in));
      if (!read) return std::unexpected(read.error());
      value = std::move(*read);
    } else {
      value = given.Text ? *given.Text : *given.Bytes;
    }
    if (value.size() > static_cast<std::size_t>(in.MaxBytes)) {
      return std::unexpected(
          config(fmt::format("the request gives a {} {}, so it was not read", in.Name, sizePhrase(t, in))));
    }
    if (auto f = CheckText(in, value)) return std::unexpected(*f);
    out[in.Name] = std::move(value);
  }
  return out;
}

}  // namespace

std::optional<Fault> CheckText(const spec::Input& in, std::string_view v) {
  if (in.Shape != spec::Shape::kLine) return std::nullopt;
  if (v.starts_with("\xff\xfe") || v.starts_with("\xfe\xff")) {
    return config(fmt::format("the {} is UTF-16 text, and a tool reads UTF-8. Windows PowerShell 5.1 writes UTF-16 when "
                              "output is redirected with >, so save it with Out-File -Encoding utf8, or pipe it in",
                              in.Name));
  }
  if (auto nul = v.find('\0'); nul != std::string_view::npos) {
    return config(fmt::format("the {} has a NUL byte at byte {}, so it is not text", in.Name, nul + 1));
  }
  for (std::size_t at = 0; at < v.size();) {
    if (!text::ValidAt(v, at)) {
      return config(fmt::format("the {} is not UTF-8 text (it stops being UTF-8 at byte {})", in.Name, at + 1));
    }
    at += text::DecodeRune(v, at).width;
  }
  return std::nullopt;
}

Faulted<ToolInputs> ReadToolInputs(const ToolOptions& o, const Environment& env) {
  if (o.request) return readRequest(o, env);
  const spec::Tool& t = *o.tool;
  bool lineTool = t.Inputs.size() >= 2 && t.Inputs.front().Shape == spec::Shape::kLine;
  KeySession keys(env);
  StdinLines lines(env, t, keys);
  bool usedLines = false;
  ToolInputs out;
  for (std::size_t i = 0; i < t.Inputs.size(); ++i) {
    const auto& in = t.Inputs[i];
    Faulted<std::string> value;
    if (auto f = o.files.find(in.Name); f != o.files.end()) {
      value = readFile(env, f->second, in.MaxBytes, "--" + t.FileSwitch(i), in.Name, sizePhrase(t, in));
    } else if (i == 0 && !lineTool) {
      value = readStdinWhole(t, i, env, keys);
    } else if (lineTool && in.Shape == spec::Shape::kLine) {
      value = lines.Next(i);
      usedLines = true;
    } else {
      return std::unexpected(Fault{exitcode::USAGE, fmt::format("{} tool {} needs its {} - name a file with --{}",
                                                                kProgram, t.ID, in.Name, t.FileSwitch(i))});
    }
    if (!value) return std::unexpected(value.error());
    if (auto f = CheckText(in, *value)) return std::unexpected(*f);
    out[in.Name] = std::move(*value);
  }
  if (usedLines) {
    if (auto f = lines.Rest()) return std::unexpected(*f);
  }
  return out;
}

}  // namespace lv::cmd
