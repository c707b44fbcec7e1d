// A stand-in for the program's own executable in tests: serves one sandbox request with the
// live helpers, or misbehaves on purpose when told to by its environment.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "adapter/pac/sandbox.h"
#include "adapter/pac/serve.h"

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
    if (a == "crash") {
      std::fputs("\n  something broke badly\nmore\n", stderr);
      std::fflush(stderr);
      std::abort();
    }
  }
  return lv::pac::Serve(0, 1, "0.3.0", lv::pac::LiveSandbox());
}
