// What a pip launcher runs: the interpreter named by a script's first line, or by the "#!" line that
// a Windows launcher executable carries just before the ZIP archive appended to it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lv::pythonprobe {

// The most of a Windows launcher that is read.
inline constexpr std::size_t kLauncherLimit = 4194304;

// A launcher script's target from its head: the first word of a "#!" first line (a word in double
// quotes taken whole); "/bin/sh" with a second line "'''exec' X" gives X; "env NAME" gives what
// on_path finds for NAME. Nullopt when the head names nothing.
std::optional<std::string> ScriptTarget(
    std::string_view head, const std::function<std::optional<std::string>(const std::string&)>& on_path);

// Where the ZIP archive appended to bytes starts, by the last end-of-central-directory record that
// has the central directory's size and offset after it; none when there is no such record or it
// points before the first byte.
std::optional<std::size_t> ArchiveStart(std::string_view bytes);

// A Windows launcher's target: the first word of the last "#!" line before the appended archive.
// Nullopt when there is no archive or no such line.
std::optional<std::string> LauncherTarget(std::string_view bytes);

}  // namespace lv::pythonprobe
