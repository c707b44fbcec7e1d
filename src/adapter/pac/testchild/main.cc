// A stand-in for the program's own executable in tests: serves one sandbox request with the
// live helpers, or misbehaves on purpose when told to by its environment.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "adapter/pac/fence.h"
#include "adapter/pac/sandbox.h"
#include "adapter/pac/serve.h"

#if defined(_WIN32)
#include <windows.h>

// Enters the fenced job for a 2 s budget and an 8 MiB ceiling, then prints on one line whether that
// worked, the limits its job reports back, and whether a second process could still be started.
int ReportFences() {
  const bool entered = lv::pac::EnterFencedJob(lv::pac::FencesFor(2000000000, 8u << 20));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION got{};
  ::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &got, sizeof got, nullptr);
  char self[MAX_PATH];
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = "x";
  const bool second = ::CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                       nullptr, &si, &pi);
  if (second) {
    ::WaitForSingleObject(pi.hProcess, 10000);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
  }
  std::printf("%d %lu %lld %llu %lu %d\n", entered ? 1 : 0, got.BasicLimitInformation.LimitFlags,
              static_cast<long long>(got.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart),
              static_cast<unsigned long long>(got.ProcessMemoryLimit),
              got.BasicLimitInformation.ActiveProcessLimit, second ? 1 : 0);
  return 0;
}
#endif

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--pac-sandbox") != 0) return 2;
  if (const char* act = std::getenv("LV_TEST_CHILD_ACT")) {
    const std::string a = act;
    if (a == "garbage") {
      std::fputs("{\"result\":42}\n", stdout);
      std::fflush(stdout);
      return 0;
    }
    if (a == "silent") {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
#if defined(_WIN32)
    if (a == "fences") return ReportFences();
#endif
    if (a == "crash") {
      std::fputs("\n  something broke badly\nmore\n", stderr);
      std::fflush(stderr);
      std::abort();
    }
  }
  return lv::pac::Serve(0, 1, "0.3.0", lv::pac::LiveSandbox());
}
