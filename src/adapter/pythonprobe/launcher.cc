/*
 * Finds the interpreter a pip launcher runs. ScriptTarget reads the "#!" line at the head of a
 * script and handles two special forms. LauncherTarget first finds the ZIP archive appended to a
 * launcher executable through ArchiveStart, then reads the last "#!" line in the bytes before it.
 * Both split the line with Words and treat an empty first word as naming nothing.
 */
#include "adapter/pythonprobe/launcher.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/text.h"

namespace lv::pythonprobe {
namespace {

// This is the ZIP end-of-central-directory signature, given with an explicit length of four bytes.
constexpr std::string_view kEndRecord{"PK\x05\x06", 4};
// The record's central directory size sits at 12 and its offset at 16, so 20 bytes hold both.
constexpr std::size_t kEndRecordFields = 20;

// The words of a line split on blanks; a word opening with a double quote runs to the next one.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    if (line[at] == '"') {
      auto close = line.find('"', at + 1);
      // An unclosed quote runs to the end of the line.
      if (close == std::string_view::npos) close = line.size();
      words.emplace_back(line.substr(at + 1, close - at - 1));
      // The scan resumes right after the closing quote, so `"a"b` gives the words "a" and "b".
      at = close + 1;
    } else {
      auto end = line.find_first_of(" \t", at);
      if (end == std::string_view::npos) end = line.size();
      words.emplace_back(line.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  // The four bytes are combined least significant first (little-endian).
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// A word in empty double quotes names nothing either.
std::optional<std::string> NonEmpty(std::string word) {
  if (word.empty()) return std::nullopt;
  return word;
}

}  // namespace

std::optional<std::string> ScriptTarget(
    std::string_view head, const std::function<std::optional<std::string>(const std::string&)>& on_path) {
  if (!head.starts_with("#!")) return std::nullopt;
  auto line_end = head.find('\n');
  std::string_view first =
      head.substr(2, line_end == std::string_view::npos ? head.size() - 2 : line_end - 2);
  if (first.ends_with('\r')) first.remove_suffix(1);
  auto words = Words(first);
  if (words.empty()) return std::nullopt;
  // For "#!/bin/sh" followed by "'''exec' /opt/py/bin/python "$0"", the result is
  // "/opt/py/bin/python".
  if (words[0] == "/bin/sh" && line_end != std::string_view::npos) {
    auto second = head.substr(line_end + 1);
    if (second.starts_with("'''exec' ")) {
      second.remove_prefix(9);
      // The 9 removed above is the length of "'''exec' ". The target runs to the next blank or
      // line end.
      return NonEmpty(std::string(second.substr(0, second.find_first_of(" \t\r\n"))));
    }
  }
  // "#!/usr/bin/env python3" asks on_path for "python3", the word right after env.
  if (std::filesystem::path(words[0]).filename() == "env")
    return words.size() > 1 ? on_path(words[1]) : std::nullopt;
  return NonEmpty(words[0]);
}

std::optional<std::size_t> ArchiveStart(std::string_view bytes) {
  if (bytes.size() < kEndRecordFields) return std::nullopt;
  // The search starts at size minus 20, so the record found has all 20 bytes in bounds for the
  // reads at +12 and +16.
  auto at = bytes.rfind(kEndRecord, bytes.size() - kEndRecordFields);
  if (at == std::string_view::npos) return std::nullopt;
  // The central directory sits just before the record at (at - size), and its offset counts from
  // the archive start. A record at 5000 with size 300 and offset 2700 gives a start of 2000. A
  // signed type makes a negative start detectable rather than wrapping.
  std::int64_t start = static_cast<std::int64_t>(at) - Le32(bytes, at + 12) - Le32(bytes, at + 16);
  if (start < 0) return std::nullopt;
  return static_cast<std::size_t>(start);
}

std::optional<std::string> LauncherTarget(std::string_view bytes) {
  auto start = ArchiveStart(bytes);
  if (!start) return std::nullopt;
  auto before = bytes.substr(0, *start);
  // The last "#!" before the archive is taken, so an earlier "#!" in the stub is passed over.
  auto mark = before.rfind("#!");
  if (mark == std::string_view::npos) return std::nullopt;
  auto line = before.substr(mark + 2);
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  // Only the first word is kept, so flags such as -E are dropped, and a quoted path loses its
  // quotes.
  auto words = Words(text::TrimSpace(line));
  if (words.empty()) return std::nullopt;
  return NonEmpty(words[0]);
}

}  // namespace lv::pythonprobe
