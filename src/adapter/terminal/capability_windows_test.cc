/*
 * Checks Windows detection on live handles with an empty environment. A pipe and descriptor -1 get
 * nothing, and NUL is a character device that GetConsoleMode rejects.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include "adapter/terminal/capability.h"

namespace lv::terminal {
namespace {

LookupEnv NoEnvironment() {
  return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

TEST(Capability, LiveDescriptors) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  // The CRT descriptor takes over write_end, so closing pipe_fd later closes it too and only
  // read_end needs CloseHandle.
  int pipe_fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY);
  ASSERT_GE(pipe_fd, 0);
  EXPECT_EQ(DetectCapability(DescriptorDestination(pipe_fd), NoEnvironment(), false), Capability{});
  EXPECT_EQ(DetectCapability(DescriptorDestination(-1), NoEnvironment(), false), Capability{});

  // NUL is a character device but no console: never colour, whatever the code page says.
  int null = _open("NUL", _O_WRONLY);
  ASSERT_GE(null, 0);
  Destination nul = DescriptorDestination(null);
  EXPECT_TRUE(nul.is_char_device());
  EXPECT_FALSE(nul.is_terminal());
  // Only colour is checked, because the marks follow the process's output code page rather than
  // this handle.
  EXPECT_EQ(DetectCapability(nul, NoEnvironment(), false).color, ColorMode::kNone);
  _close(null);
  _close(pipe_fd);
  CloseHandle(read_end);
}

}  // namespace
}  // namespace lv::terminal
