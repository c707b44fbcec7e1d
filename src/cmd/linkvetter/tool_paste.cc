/*
 * Reads one pasted answer from a raw key terminal, byte by byte, into a line of completed UTF-8
 * characters, echoing visible inputs on standard error. ReadKeys writes the prompt, runs an Editor
 * over the terminal and turns how the line ended into text or a Fault. The Editor keeps the line,
 * hands each completed character to Echo and takes echo back on erase, while Echo buffers the
 * output and remembers each character's width. KeySession opens the terminal once, lazily, and
 * shares an after-return flag across prompts so that a CR LF split between two answers reads as
 * one ending; Close restores the terminal.
 */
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

  // Does nothing for a hidden input, so its characters never reach standard error. The width is
  // capped at 255 to fit a byte, and output is flushed once 4096 bytes pile up.
  void Add(const std::string& ch) {
    if (!on_) return;
    std::string shown = display::Visible(ch);
    out_ += shown;
    columns_.push_back(static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(display::Width(shown), 255)));
    if (out_.size() >= 4096) Flush();
  }
  // Erases the last character on screen with one backspace-space-backspace per column it took, so
  // a two-column character needs two.
  void TakeBack() {
    if (!on_ || columns_.empty()) return;
    for (int i = 0; i < columns_.back(); ++i) out_ += "\b \b";
    columns_.pop_back();
  }
  void TakeBackAll() {
    while (!columns_.empty()) TakeBack();
  }
  // Unlike Add, this writes even when echo is off, so a hidden input still gets its prompt and its
  // final newline.
  void Write(std::string_view s) { out_ += s; }
  void Flush() {
    if (!out_.empty()) ToStderr(env_, out_);
    out_.clear();
  }

 private:
  const Environment& env_;
  bool on_;
  std::string out_;
  std::vector<std::uint8_t> columns_;
};

// Gives the byte length a UTF-8 character should have from its lead byte; for example, 0xC3 gives
// 2. Continuation bytes, 0xC0, 0xC1 and bytes above 0xF4 give 1, so each of them stands as a
// character of its own.
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

enum class End { kLine, kInterrupted, kOverflow };

struct Line {
  std::vector<std::string> chars;  // completed characters
  std::string pending;             // the start of a character not yet complete
  // Counts the bytes of chars and pending together, and is checked against the limit.
  std::size_t bytes = 0;
  // Set once the limit is passed; only Ctrl+U, by making a fresh Line, clears it.
  bool overflow = false;
};

class Editor {
 public:
  Editor(keys::KeyTerminal& keys, Echo& echo, std::size_t max, bool& after_return)
      : keys_(keys), echo_(echo), max_(max), after_return_(after_return) {}

  // Returns kLine at CR, LF, Ctrl+D or end of input, or kOverflow if the limit was passed; Ctrl+C
  // gives kInterrupted. Control bytes other than tab, backspace, DEL and Ctrl+U are dropped, and
  // bytes from 0x80 up are taken as parts of UTF-8 characters.
  Result<End> Run() {
    for (bool first = true;; first = false) {
      auto b = Next();
      if (!b) return Fail(b.error());
      if (!*b) return Finished();
      // The exchange on the next line runs on every pass, before first is tested, so the
      // carried-over flag is cleared after the first byte whatever that byte is, and only a
      // leading LF can be skipped.
      std::uint8_t c = **b;
      // A pasted Windows line ends in CR LF: the LF after the CR that ended the last answer is
      // part of that ending, not an empty answer to this prompt.
      if (std::exchange(after_return_, false) && first && c == '\n') continue;
      // An escape sequence such as an arrow key or a bracketed-paste marker is skipped whole, and
      // the byte after it is handled as if typed.
      if (c == 0x1b) {
        auto after = SkipSequence();
        if (!after) return Fail(after.error());
        if (!*after) return Finished();
        c = **after;
        // A second ESC is pushed back so that it starts its own sequence on the next pass.
        if (c == 0x1b) {
          push_back_ = c;
          continue;
        }
      }
      if (c == 0x03) return End::kInterrupted;
      if (c == 0x04 || c == '\n' || c == '\r') {
        // Remembers a CR so that the next prompt, through the shared flag, can skip the LF of a CR
        // LF pair.
        after_return_ = c == '\r';
        return Finished();
      }
      if (c == 0x08 || c == 0x7f) {
        Erase();
      } else if (c == 0x15) {
        // Ctrl+U empties both the line and its echo, and it is the only way out of an overflow.
        line_ = Line{};
        echo_.TakeBackAll();
      } else if (c == '\t' || c >= 0x20) {
        Append(c);
      }
    }
  }

  // An incomplete trailing sequence is kept as its raw bytes.
  std::string Text() const {
    std::string out;
    for (const auto& ch : line_.chars) out += ch;
    return out + line_.pending;
  }

 private:
  End Finished() const { return line_.overflow ? End::kOverflow : End::kLine; }

  // Flushing only when no byte is already buffered writes the echo of a paste in one burst, and
  // before the read could block.
  Result<std::optional<std::uint8_t>> Next() {
    if (push_back_) {
      auto c = *push_back_;
      push_back_.reset();
      return std::optional(c);
    }
    if (!keys_.buffered()) echo_.Flush();
    return keys_.read();
  }

  // After ESC: "O" and one byte, "[" up to a final byte, or one printable byte. A control byte ends
  // the skipping and is the byte returned, to be handled itself; otherwise the byte after the sequence.
  Result<std::optional<std::uint8_t>> SkipSequence() {
    auto b = Next();
    if (!b || !*b) return b;
    std::uint8_t c = **b;
    // ESC itself returns here too, and Run pushes it back.
    if (c < 0x20 || c == 0x7f) return b;
    if (c == 'O') {
      auto x = Next();
      if (!x || !*x) return x;
    } else if (c == '[') {
      for (;;) {
        auto x = Next();
        if (!x || !*x) return x;
        // Parameter and intermediate bytes are consumed, control bytes included, until a final
        // byte in 0x40..0x7e, as in ESC [ 200 ~.
        if (**x >= 0x40 && **x <= 0x7e) break;
      }
    }
    return Next();
  }

  // For example, 0xC3 opens pending; 0xA9 is a continuation, so pending reaches the 2 bytes
  // SequenceLength asks for and completes as é. A lead byte followed by a non-continuation byte is
  // completed short first, as a character of its own.
  void Append(std::uint8_t c) {
    if (line_.overflow) return;
    if (line_.bytes + 1 > max_) {
      // The overflowing byte discards the whole line but not its echo, which a later Ctrl+U takes
      // back.
      line_ = Line{.overflow = true};
      return;
    }
    ++line_.bytes;
    bool continuation = (c & 0xC0) == 0x80;
    if (!line_.pending.empty() && !continuation) CompletePending();
    line_.pending += static_cast<char>(c);
    if (SequenceLength(static_cast<std::uint8_t>(line_.pending[0])) <= line_.pending.size())
      CompletePending();
  }

  void CompletePending() {
    if (line_.pending.empty()) return;
    // A moved-from string is left valid but unspecified, hence the clear on the next line.
    std::string ch = std::move(line_.pending);
    line_.pending.clear();
    echo_.Add(ch);
    line_.chars.push_back(std::move(ch));
  }

  // Pending bytes were never echoed, so dropping them takes nothing back on screen. During an
  // overflow nothing is erased.
  void Erase() {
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
  // Refers to the caller's flag, so a CR that ends one prompt is seen by the next Editor.
  bool& after_return_;
  // Holds one byte read ahead, which the next call to Next hands back.
  std::optional<std::uint8_t> push_back_;
};

}  // namespace

Faulted<std::string> ReadKeys(keys::KeyTerminal& keys, const toolkit::Tool& tool, const toolkit::Input& input,
                              const Environment& env, bool& after_return) {
  // Echo is on only for visible inputs, and the prompt says when the answer is not shown.
  Echo echo(env, input.visible);
  echo.Write(input.visible ? fmt::format("Paste the {} and press Enter:\n", input.name)
                           : fmt::format("Paste the {} and press Enter - it is not shown:\n", input.name));
  // The prompt is flushed before the first read so that it shows before the user pastes.
  echo.Flush();
  Editor editor(keys, echo, static_cast<std::size_t>(input.max_bytes), after_return);
  auto end = editor.Run();
  // The newline ends the prompt line on every outcome, errors included.
  echo.Write("\n");
  echo.Flush();
  if (!end) {
    return std::unexpected(
        Fault{exitcode::kConfig, fmt::format("the terminal could not be read: {}", end.error().Text())});
  }
  if (*end == End::kInterrupted)
    return std::unexpected(Fault{exitcode::kInterrupted, "interrupted - nothing was read"});
  if (*end == End::kOverflow) {
    return std::unexpected(Fault{
        exitcode::kConfig,
        fmt::format(
            "what was pasted is larger than {} KiB - the most {} tool {} reads for its {}, so it was not read",
            input.max_bytes / 1024, kProgram, tool.id, input.name)});
  }
  std::string text = editor.Text();
  // A hidden answer is confirmed only by its count, such as 5 for abdef.
  if (!input.visible) ToStderr(env, fmt::format("{} character(s) read.\n", text::CodePoints(text)));
  return text;
}

// Opens the terminal at most once, even when none is offered, because opened_ stops later calls
// from trying again. raw_ records that there is something for Close to restore.
keys::KeyTerminal* KeySession::Terminal() {
  if (!opened_) {
    opened_ = true;
    if (env_.keys) terminal_ = env_.keys();
    raw_ = terminal_.has_value();
  }
  return terminal_ ? &*terminal_ : nullptr;
}

Faulted<std::string> KeySession::Read(const toolkit::Tool& tool, const toolkit::Input& input) {
  keys::KeyTerminal* keys = Terminal();
  if (keys == nullptr) return std::unexpected(Fault{exitcode::kRuntime, "standard input is not a terminal"});
  auto got = ReadKeys(*keys, tool, input, env_, after_return_);
  // A failed read restores the terminal before any interrupt is delivered. A successful read
  // leaves the terminal raw for the next Read.
  if (!got) {
    Close();
    if (got.error().code == exitcode::kInterrupted && keys->interrupt) keys->interrupt();
  }
  return got;
}

void KeySession::Close() {
  // raw_ is cleared first so that the terminal is restored at most once, and a failed restore is
  // only reported on standard error.
  if (!raw_) return;
  raw_ = false;
  if (auto r = terminal_->restore(); !r) {
    ToStderr(env_,
             fmt::format("{}: the terminal could not be set back as it was ({}) - stty sane sets it back\n",
                         kProgram, r.error().Text()));
  }
}

}  // namespace lv::cmd
