#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include "adapter/terminal/capability.h"

namespace lv::terminal {
namespace {

LookupEnv noEnvironment() {
  return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

TEST(Capability, LiveDescriptors) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  int pipeFd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY);
  ASSERT_GE(pipeFd, 0);
  EXPECT_EQ(DetectCapability(DescriptorDestination(pipeFd), noEnvironment(), false), Capability{});
  EXPECT_EQ(DetectCapability(DescriptorDestination(-1), noEnvironment(), false), Capability{});

  // NUL is a character device but no console: never colour, whatever the code page says.
  int null = _open("NUL", _O_WRONLY);
  ASSERT_GE(null, 0);
  Destination nul = DescriptorDestination(null);
  EXPECT_TRUE(nul.isCharDevice());
  EXPECT_FALSE(nul.isTerminal());
  EXPECT_EQ(DetectCapability(nul, noEnvironment(), false).Color, ColorMode::kNone);
  _close(null);
  _close(pipeFd);
  CloseHandle(readEnd);
}

}  // namespace
}  // namespace lv::terminal
