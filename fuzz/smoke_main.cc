// Runs a libFuzzer-style target without libFuzzer, for compilers that have none: the target's
// seeds and any files named on the command line, then a fixed number of random and mutated inputs
// drawn from a fixed seed, so a failure repeats exactly. A target ends a failing input with abort().
//   lv_fuzz_<name> [--runs=N] [--seed=S] [--max-len=N] [file or corpus folder...]
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A target may define this to start the mutations from valid inputs; libFuzzer ignores it.
std::vector<std::string> LvFuzzSeeds();
__attribute__((weak)) std::vector<std::string> LvFuzzSeeds() {
  return {};
}

namespace {

struct Options {
  std::size_t runs = 20000;
  std::uint64_t seed = 1;
  std::size_t max_len = 512;
  std::vector<std::string> files;
};

// The input being run, kept where a crash handler can print it.
const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
std::size_t g_index = 0;

void Say(const char* s) {
  (void)!write(STDERR_FILENO, s, std::strlen(s));
}

// Only write(2) here: this runs inside signal handlers and the sanitizer's death callback.
void PrintCurrentInput() {
  char line[96];
  std::snprintf(line, sizeof line, "smoke: input %zu (%zu bytes) failed; as hex:\n", g_index, g_size);
  Say(line);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; g_data != nullptr && i < g_size; ++i) {
    const char pair[2] = {kDigits[g_data[i] >> 4], kDigits[g_data[i] & 15]};
    (void)!write(STDERR_FILENO, pair, 2);
  }
  Say("\n");
}

void OnSignal(int sig) {
  PrintCurrentInput();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallReporters() {
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, OnSignal);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(PrintCurrentInput);
#endif
}

// Runs one input from a heap block of exactly its size, so a read past the end is caught.
void RunOne(const std::string& in) {
  auto block = std::make_unique<std::uint8_t[]>(in.size() ? in.size() : 1);
  std::memcpy(block.get(), in.data(), in.size());
  g_data = block.get();
  g_size = in.size();
  LLVMFuzzerTestOneInput(block.get(), in.size());
  g_data = nullptr;
  ++g_index;
}

// Bytes that tend to sit on boundaries: lengths, flags, pointers and structural characters.
constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x02, 0x0c, 0x3f, 0x40, 0x7f, 0x80, 0xbf, 0xc0,
                                         0xff, '"',  '\\', '{',  '}',  '[',  ']',  ':',  ',',  '.'};

class Mutator {
 public:
  Mutator(std::uint64_t seed, std::size_t max_len) : rng_(seed), max_len_(max_len) {}

  std::string Random() {
    std::string s(Below(max_len_ + 1), '\0');
    for (auto& c : s) c = static_cast<char>(rng_());
    return s;
  }

  std::string Mutate(std::string s, const std::vector<std::string>& pool) {
    for (std::size_t n = 1 + Below(4); n > 0; --n) Step(s, pool[Below(pool.size())]);
    if (s.size() > max_len_) s.resize(max_len_);
    return s;
  }

  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

 private:
  void Step(std::string& s, const std::string& other) {
    const std::size_t at = Below(s.size() + 1);
    switch (Below(8)) {
      case 0:
        if (at < s.size()) s[at] = static_cast<char>(s[at] ^ (1 << Below(8)));
        break;
      case 1:
        if (at < s.size()) s[at] = static_cast<char>(rng_());
        break;
      case 2:
        if (at < s.size()) s[at] = static_cast<char>(kInteresting[Below(std::size(kInteresting))]);
        break;
      case 3:
        s.insert(at, 1, static_cast<char>(rng_()));
        break;
      case 4:
        if (at < s.size()) s.erase(at, 1);
        break;
      case 5:
        s.resize(at);
        break;
      case 6:
        s.insert(at, s.substr(Below(s.size() + 1), 1 + Below(16)));
        break;
      default:
        s = s.substr(0, at) + other.substr(Below(other.size() + 1));
        break;
    }
  }

  std::mt19937_64 rng_;
  std::size_t max_len_;
};

// The file's bytes, or those of every file in a corpus folder and the folders within it, in path
// order, as libFuzzer reads a corpus folder.
bool ReadInputs(const std::string& path, std::vector<std::string>& pool) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(path, ec))
      if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
  } else {
    files.emplace_back(path);
  }
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "smoke: cannot read %s\n", file.c_str());
      return false;
    }
    pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return !ec;
}

bool ReadOptions(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view name) {
      return std::strtoull(arg.substr(name.size()).data(), nullptr, 10);
    };
    if (arg.starts_with("--runs="))
      opt.runs = value("--runs=");
    else if (arg.starts_with("--seed="))
      opt.seed = value("--seed=");
    else if (arg.starts_with("--max-len="))
      opt.max_len = value("--max-len=");
    else if (arg.starts_with("-"))
      return false;
    else
      opt.files.emplace_back(arg);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ReadOptions(argc, argv, opt)) {
    std::fprintf(stderr, "usage: %s [--runs=N] [--seed=S] [--max-len=N] [file or folder...]\n", argv[0]);
    return 2;
  }
  InstallReporters();
  std::vector<std::string> pool = LvFuzzSeeds();
  for (const auto& path : opt.files) {
    if (!ReadInputs(path, pool)) return 2;
  }
  for (const auto& s : pool) RunOne(s);
  Mutator m(opt.seed, opt.max_len);
  // A quarter of the inputs are plain noise; the rest start from the seeds when there are any.
  for (std::size_t i = 0; i < opt.runs; ++i) {
    RunOne(pool.empty() || m.Below(4) == 0 ? m.Random() : m.Mutate(pool[m.Below(pool.size())], pool));
  }
  std::fprintf(stderr, "smoke: %zu inputs (%zu seeds) ran without a failure\n", g_index, pool.size());
  return 0;
}
