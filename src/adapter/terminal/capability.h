// What the destination of a page can show: colour sequences, Unicode marks. Anything not known to
// be a capable console gets the zero value, so files and pipes receive plain ASCII.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lv::terminal {

enum class ColorMode : std::uint8_t { kNone = 0, kANSI = 1 };
enum class GlyphMode : std::uint8_t { kASCII = 0, kUnicode = 1 };

struct Capability {
  ColorMode color = ColorMode::kNone;
  GlyphMode glyph = GlyphMode::kASCII;

  bool operator==(const Capability&) const = default;
};

// The questions asked of the open destination; an empty function, or a failed question, is "no".
struct Destination {
  std::function<bool()> is_char_device;  // its file information says character device
  std::function<bool()> is_terminal;     // a character device that is a terminal
  // A Windows console's own answers; nullopt when the query fails. When consoleMode is given, it and
  // outputCodePage decide colour and marks instead of the terminal, TERM and the locale.
  std::function<std::optional<std::uint32_t>()> console_mode;      // GetConsoleMode of its handle
  std::function<std::optional<std::uint32_t>()> output_code_page;  // GetConsoleOutputCP
};

// The console mode flag saying the console already processes escape sequences.
inline constexpr std::uint32_t kVirtualTerminalProcessing = 0x0004;
inline constexpr std::uint32_t kUTF8CodePage = 65001;

// The value of an environment variable; nullopt when it is not set.
using LookupEnv = std::function<std::optional<std::string>(std::string_view)>;

// Colour needs a terminal, a TERM other than "dumb", and neither noColorRequested nor a non-empty
// NO_COLOR; Unicode marks need a UTF-8 locale. On a Windows console colour needs escape processing
// already on in its mode instead of the terminal and TERM, and marks need the UTF-8 output code page.
// Never fails: every failed question counts as no.
Capability DetectCapability(const std::optional<Destination>& destination, const LookupEnv& lookup_env,
                            bool no_color_requested);

// The live questions about an open file descriptor (standard output in practice).
Destination DescriptorDestination(int fd);

}  // namespace lv::terminal
