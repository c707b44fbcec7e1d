#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "cmd/linkvetter/tool.h"
#include "core/display/escape.h"

namespace lv::cmd {
namespace {

// What a raw paste shows on standard error: each completed character made visible, and taken back
// column by column.
class Echo {
 public:
  Echo(const Environment& env, bool on) : env_(env), on_(on) {}

  void Add(const std::string& ch) {
    if (!on_) return;
    std::string shown = display::Visible(ch);
    out_ += shown;
    columns_.push_back(static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(display::Width(shown), 255)));
    if (out_.size() >= 4096) Flush();
  }
  void TakeBack() {
    if (!on_ || columns_.empty()) return;
    for (int i = 0; i < columns_.back(); ++i) out_ += "\b \b";
    columns_.pop_back();
  }
  void TakeBackAll() {
    while (!columns_.empty()) TakeBack();
  }
  void Write(std::string_view s) { out_ += s; }
  void Flush() {
    if (!out_.empty() && env_.stderr_) (void)env_.stderr_(out_);
    out_.clear();
  }

 private:
  const Environment& env_;
  bool on_;
  std::string out_;
  std::vector<std::uint8_t> columns_;
};

std::size_t sequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

enum class End { kLine, kInterrupted, kOverflow };

struct Line {
  std::vector<std::string> chars;  // completed characters
  std::string pending;             // the start of a character not yet complete
  std::size_t bytes = 0;
  bool overflow = false;
};

class Editor {
 public:
  Editor(keys::KeyTerminal& keys, Echo& echo, std::size_t max, bool& afterReturn)
      : keys_(keys), echo_(echo), max_(max), afterReturn_(afterReturn) {}

  Result<End> Run() {
    for (bool first = true;; first = false) {
      auto b = next();
      if (!b) return Fail(b.error());
      if (!*b) return finished();
      std::uint8_t c = **b;
      // A pasted Windows line ends in CR LF: the LF after the CR that ended the last answer is
      // part of that ending, not an empty answer to this prompt.
      if (std::exchange(afterReturn_, false) && first && c == '\n') continue;
      if (c == 0x1b) {
        auto after = skipSequence();
        if (!after) return Fail(after.error());
        if (!*after) return finished();
        c = **after;
        if (c == 0x1b) {
          pushBack_ = c;
          continue;
        }
      }
      if (c == 0x03) return End::kInterrupted;
      if (c == 0x04 || c == '\n' || c == '\r') {
        afterReturn_ = c == '\r';
        return finished();
      }
      if (c == 0x08 || c == 0x7f) {
        erase();
      } else if (c == 0x15) {
        line_ = Line{};
        echo_.TakeBackAll();
      } else if (c == '\t' || c >= 0x20) {
        append(c);
      }
    }
  }

  std::string Text() const {
    std::string out;
    for (const auto& ch : line_.chars) out += ch;
    return out + line_.pending;
  }

 private:
  End finished() const { return line_.overflow ? End::kOverflow : End::kLine; }

  Result<std::optional<std::uint8_t>> next() {
    if (pushBack_) {
      auto c = *pushBack_;
      pushBack_.reset();
      return std::optional(c);
    }
    if (!keys_.buffered()) echo_.Flush();
    return keys_.read();
  }

  // After ESC: "O" and one byte, "[" up to a final byte, or one printable byte. A control byte ends
  // the skipping and is the byte returned, to be handled itself; otherwise the byte after the sequence.
  Result<std::optional<std::uint8_t>> skipSequence() {
    auto b = next();
    if (!b || !*b) return b;
    std::uint8_t c = **b;
    if (c < 0x20 || c == 0x7f) return b;
    if (c == 'O') {
      auto x = next();
      if (!x || !*x) return x;
    } else if (c == '[') {
      for (;;) {
        auto x = next();
        if (!x || !*x) return x;
        if (**x >= 0x40 && **x <= 0x7e) break;
      }
    }
    return next();
  }

  void append(std::uint8_t c) {
    if (line_.overflow) return;
    if (line_.bytes + 1 > max_) {
      line_ = Line{.overflow = true};
      return;
    }
    ++line_.bytes;
    bool continuation = (c & 0xC0) == 0x80;
    if (!line_.pending.empty() && !continuation) completePending();
    line_.pending += static_cast<char>(c);
    if (sequenceLength(static_cast<std::uint8_t>(line_.pending[0])) <= line_.pending.size()) completePending();
  }

  void completePending() {
    if (line_.pending.empty()) return;
    std::string ch = std::move(line_.pending);
    line_.pending.clear();
    echo_.Add(ch);
    line_.chars.push_back(std::move(ch));
  }

  void erase() {
    if (line_.overflow) return;
    if (!line_.pending.empty()) {
      line_.bytes -= line_.pending.size();
      line_.pending.clear();
      return;
    }
    if (line_.chars.empty()) return;
    line_.bytes -= line_.chars.back().size();
    line_.chars.pop_back();
    echo_.TakeBack();
  }

  keys::KeyTerminal& keys_;
  Echo& echo_;
  std::size_t max_;
  Line line_;
  bool& afterReturn_;
  std::optional<std::uint8_t> pushBack_;
};

}  // namespace

Faulted<std::string> ReadKeys(keys::KeyTerminal& keys, const spec::Tool& tool, const spec::Input& input,
                              const Environment& env, bool& afterReturn) {
  Echo echo(env, input.Visible);
  echo.Write(input.Visible ? fmt::format("Paste the {} and press Enter:\n", input.Name)
                           : fmt::format("Paste the {} and press Enter - it is not shown:\n", input.Name));
  echo.Flush();
  Editor editor(keys, echo, static_cast<std::size_t>(input.MaxBytes), afterReturn);
  auto end = editor.Run();
  echo.Write("\n");
  echo.Flush();
  if (!end) {
    return std::unexpected(Fault{exitcode::CONFIG, fmt::format("the terminal could not be read: {}", end.error().Text())});
  }
  if (*end == End::kInterrupted) return std::unexpected(Fault{exitcode::INTERRUPTED, "interrupted - nothing was read"});
  if (*end == End::kOverflow) {
    return std::unexpected(Fault{exitcode::CONFIG,
                                 fmt::format("what was pasted is larger than {} KiB - the most {} tool {} reads for its "
                                             "{}, so it was not read",
                                             input.MaxBytes / 1024, kProgram, tool.ID, input.Name)});
  }
  std::string text = editor.Text();
  if (!input.Visible && env.stderr_) {
    (void)env.stderr_(fmt::format("{} character(s) read.\n", text::CodePoints(text)));
  }
  return text;
}

keys::KeyTerminal* KeySession::Terminal() {
  if (!opened_) {
    opened_ = true;
    if (env_.keys) terminal_ = env_.keys();
    raw_ = terminal_.has_value();
  }
  return terminal_ ? &*terminal_ : nullptr;
}

Faulted<std::string> KeySession::Read(const spec::Tool& tool, const spec::Input& input) {
  keys::KeyTerminal* keys = Terminal();
  if (keys == nullptr) return std::unexpected(Fault{exitcode::RUNTIME, "standard input is not a terminal"});
  auto got = ReadKeys(*keys, tool, input, env_, afterReturn_);
  if (!got) {
    Close();
    if (got.error().code == exitcode::INTERRUPTED && keys->interrupt) keys->interrupt();
  }
  return got;
}

void KeySession::Close() {
  if (!raw_) return;
  raw_ = false;
  if (auto r = terminal_->restore(); !r && env_.stderr_) {
    (void)env_.stderr_(fmt::format("{}: the terminal could not be set back as it was ({}) - stty sane sets it back\n",
                                   kProgram, r.error().Text()));
  }
}

}  // namespace lv::cmd
