#include "adapter/pac/isolated.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "adapter/pac/fence.h"
#include "adapter/pac/lines.h"
#include "adapter/pac/stream.h"
#include "lv/source_dir.h"

#if defined(_WIN32)
#include <windows.h>

#include "adapter/file/wide.h"
#endif

namespace lv::pac {
namespace {

using namespace std::chrono_literals;

#if defined(_WIN32)
// The build names the child by its host path, which Windows (and Wine's drive mapping) gives back as a drive
// path.
std::string ChildPath() {
  wchar_t full[MAX_PATH];
  DWORD n = ::GetFullPathNameW(file::Wide(LV_PAC_CHILD).c_str(), MAX_PATH, full, nullptr);
  return file::Narrow(std::wstring_view(full, n));
}
void SetAct(const char* act) {
  ::_putenv_s("LV_TEST_CHILD_ACT", act == nullptr ? "" : act);
}
// abort() ends a Windows process with exit code 3.
constexpr const char* kAbortDetail =
    "the process running the PAC file ended before it answered, with exit code 3: something broke badly";
constexpr const char* kMissingChild = "C:\\nonexistent\\linkvetter.exe";
// The exit code of a child that was ended.
constexpr int kSignalled = 1;
#else
std::string ChildPath() {
  return LV_PAC_CHILD;
}
void SetAct(const char* act) {
  if (act == nullptr) {
    ::unsetenv("LV_TEST_CHILD_ACT");
  } else {
    ::setenv("LV_TEST_CHILD_ACT", act, 1);
  }
}
// A process ended by a signal has no exit code.
constexpr const char* kAbortDetail =
    "the process running the PAC file ended before it answered, with exit code -1: something broke badly";
constexpr const char* kMissingChild = "/nonexistent/linkvetter";
// A child ended by a signal has no exit code.
constexpr int kSignalled = -1;
#endif

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(LV_SOURCE_DIR) + "/src/adapter/pac/testdata/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The limits of the live wiring except the budget, which leaves room for a slow start of the child on a
// busy machine; a resolver that answers every name, and a pinned clock.
Isolated Live(std::vector<std::string>* asked = nullptr) {
  Isolated iso;
  iso.start = StartProgram(ChildPath());
  iso.program = "0.3.0";
  iso.sandbox = LiveSandbox();
  iso.sandbox.budget = 5s;
  iso.sandbox.ports.resolve = [asked](std::string_view host) -> lv::Result<std::vector<std::string>> {
    if (asked) asked->emplace_back(host);
    return std::vector<std::string>{"192.0.2.7"};
  };
  iso.sandbox.ports.now = [] {
    return Moment{std::chrono::sys_seconds(std::chrono::hours(24 * 365 * 50)), {}};
  };
  return iso;
}

struct Timed {
  wire::Record record;
  std::chrono::milliseconds took;
};

Timed Evaluate(const Isolated& iso, const std::string& source) {
  const auto start = std::chrono::steady_clock::now();
  auto r = iso.Evaluate(Context(), source, "http://www.example/x", "www.example");
  return {r, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
}

TEST(Isolated, HostileScriptsAreContainedAndNamed) {
  struct Case {
    const char* fixture;
    const char* outcome;
    const char* detail;                // a part of it
    std::uint64_t ceiling = 8u << 20;  // small, so that the memory bombs are quick under the sanitizers
  };
  // The scripts that must meet another fence get a time far beyond what they need, so that on a busy
  // machine under the sanitizers the clock never reaches them first; the endless ones get a short one.
  const std::set<std::string> endless{"endless_loop.js", "swallowed_loop.js", "regex_backtracking.js"};
  // clang-format off
  const Case cases[] = {
    {"endless_loop.js", "time_limit", "past the time this run allows"},
    {"swallowed_loop.js", "time_limit", "past the time this run allows"},
    {"string_doubling.js", "memory_ceiling", "this run allows"},
    {"array_growth.js", "memory_ceiling", "this run allows"},
    {"recursion_direct.js", "stack_limit", "the PAC file failed while answering: it recursed past the call stack limit this run allows"},
    {"recursion_map.js", "stack_limit", "recursed past the call stack limit"},
    {"regex_backtracking.js", "time_limit", "past the time this run allows"},
    {"answer_10mb.js", "too_large", "the PAC file returned an answer of 10500000 bytes and this run reads at most 16384", 64u << 20},
    {"syntax_error.js", "malformed", "the PAC file could not be loaded: SyntaxError"},
    {"throws.js", "malformed", "the PAC file failed while answering: Error: no proxy for www.example at FindProxyForURL (<eval>:2:?)"},
    {"no_function.js", "malformed", "the PAC file defines no FindProxyForURL function, so there is nothing to ask"},
  };
  // clang-format on
  Isolated iso = Live();
  for (const auto& c : cases) {
    iso.sandbox.budget = endless.contains(c.fixture) ? 2s : 30s;
    // Contained: ended by the parent's own deadline at the latest, with room for reaping the child on a
    // busy machine (the time itself is measured by the sandbox benchmark).
    const auto bound = iso.sandbox.budget + iso.allowance + 5s;
    iso.sandbox.ceiling = c.ceiling;
    auto t = Evaluate(iso, Fixture(std::string("hostile/") + c.fixture));
    EXPECT_EQ(t.record.outcome, c.outcome) << c.fixture << ": " << t.record.detail;
    EXPECT_NE(t.record.detail.find(c.detail), std::string::npos) << c.fixture << ": " << t.record.detail;
    EXPECT_LT(t.took, bound) << c.fixture;
  }
  iso.sandbox.ceiling = 8u << 20;
  iso.sandbox.budget = 2s;
  const auto bound = iso.sandbox.budget + iso.allowance + 5s;
  // A join this large ends at one fence or the other, never in an answer.
  auto join = Evaluate(iso, Fixture("hostile/huge_join.js"));
  EXPECT_TRUE(join.record.outcome == "memory_ceiling" || join.record.outcome == "time_limit")
      << join.record.outcome;
  EXPECT_LT(join.took, bound);
}

// A child that writes nothing and never exits, under a budget far longer than the test, is ended as soon
// as the run is cancelled; and the wait for a child's exit ends with the cancellation as well.
TEST(Isolated, ACancelledRunEndsASilentChildAtOnce) {
  Isolated iso = Live();
  iso.sandbox.budget = 300s;
  SetAct("silent");
  ScopedContext ctx{Context()};
  std::jthread canceller([&ctx] {
    std::this_thread::sleep_for(200ms);
    ctx.Cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  auto r = iso.Evaluate(ctx, Fixture("ordinary.js"), "http://www.example/x", "www.example");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.outcome, "time_limit");
  EXPECT_EQ(r.detail, "the PAC file was stopped for running past the time this run allows");
  EXPECT_LT(took, 10s);

  auto child = iso.start();
  SetAct(nullptr);
  ASSERT_TRUE(child) << child.error().Text();
  ScopedContext waiting{Context()};
  waiting.Cancel();
  EXPECT_EQ(child->wait(waiting), kSignalled);
  for (int* fd : {&child->in, &child->out, &child->err}) CloseStream(*fd);
}

// A child that exits by itself is reaped with its own exit code, and the code is kept.
TEST(Isolated, AChildThatExitsIsReapedWithItsCode) {
  SetAct("garbage");
  auto child = StartProgram(ChildPath())();
  SetAct(nullptr);
  ASSERT_TRUE(child) << child.error().Text();
  LineReader reader(child->out);
  ScopedContext bounded{Context(), 30s};
  auto line = reader.Next(bounded, 64);
  ASSERT_TRUE(line) << line.error().Text();
  ASSERT_TRUE(*line);
  // The test child prints through the C library, which ends a line with CR LF on Windows.
  if ((*line)->ends_with('\r')) (*line)->pop_back();
  EXPECT_EQ(**line, "{\"result\":42}");
  EXPECT_EQ(child->wait(bounded), 0);
  EXPECT_EQ(child->wait(Context()), 0);
  for (int* fd : {&child->in, &child->out, &child->err}) CloseStream(*fd);
}

#if defined(_WIN32)
// The child's job holds the POSIX fence's ceilings: the budget and three seconds of user time, and four
// times the memory ceiling over 256 MiB of commit.
TEST(Isolated, FencesAreThePosixCeilings) {
  const struct {
    std::int64_t budget_ns;
    std::uint64_t ceiling;
    std::int64_t user_time_100ns;
    std::uint64_t memory;
  } cases[] = {
      {2000000000, 8u << 20, 50000000, (32u << 20) + (256u << 20)},
      {0, 0, 30000000, 256u << 20},
      {1999999999, 64u << 20, 40000000, (256u << 20) + (256u << 20)},
      {2000000000, UINT64_MAX, 50000000, UINT64_MAX},
  };
  for (const auto& c : cases) {
    const auto f = FencesFor(c.budget_ns, c.ceiling);
    EXPECT_EQ(f.user_time_100ns, c.user_time_100ns) << c.budget_ns;
    EXPECT_EQ(f.memory, c.memory) << c.ceiling;
  }
}

// The child enters a job of its own with the limits. Wine accepts the job and the limits but neither
// keeps them (a query answers no flags) nor enforces them (a second process starts); Windows does both.
TEST(Isolated, TheChildsJobHoldsTheFences) {
  SetAct("fences");
  auto child = StartProgram(ChildPath())();
  SetAct(nullptr);
  ASSERT_TRUE(child) << child.error().Text();
  LineReader reader(child->out);
  ScopedContext bounded{Context(), 30s};
  auto line = reader.Next(bounded, 256);
  ASSERT_TRUE(line) << line.error().Text();
  ASSERT_TRUE(*line);
  int entered = 0, second = 0;
  unsigned long flags = 0, active = 0;
  long long user_time = 0;
  unsigned long long memory = 0;
  ASSERT_EQ(std::sscanf((*line)->c_str(), "%d %lu %lld %llu %lu %d", &entered, &flags, &user_time, &memory,
                        &active, &second),
            6)
      << **line;
  EXPECT_EQ(child->wait(bounded), 0);
  for (int* fd : {&child->in, &child->out, &child->err}) CloseStream(*fd);

  EXPECT_EQ(entered, 1) << "the system refused the fenced job";
  const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (wine) {
    EXPECT_EQ(flags, 0u) << "Wine now keeps job limits: compare them as on Windows";
    EXPECT_EQ(second, 1) << "Wine now enforces the active-process limit";
    return;
  }
  const auto asked = FencesFor(2000000000, 8u << 20);
  const unsigned long wanted =
      JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
  EXPECT_EQ(flags & wanted, wanted);
  EXPECT_EQ(user_time, asked.user_time_100ns);
  EXPECT_EQ(memory, asked.memory);
  EXPECT_EQ(active, 1u);
  EXPECT_EQ(second, 0) << "a second process started inside the job";
}
#endif

TEST(Isolated, LookupsAreCountedByTheParent) {
  std::vector<std::string> asked;
  auto t = Evaluate(Live(&asked), Fixture("hostile/lookups_100.js"));
  EXPECT_EQ(t.record.outcome, "answered") << t.record.detail;
  EXPECT_EQ(t.record.raw, "PROXY p4.example:8080");
  EXPECT_EQ(t.record.asked,
            (std::vector<std::string>{"host0.example", "host1.example", "host2.example", "host3.example"}));
  EXPECT_EQ(asked, t.record.asked);
  EXPECT_TRUE(t.record.lookups_exhausted);
  EXPECT_FALSE(t.record.lookups_failed);
}

TEST(Isolated, TimeAndChanceAreReported) {
  auto t = Evaluate(Live(), Fixture("hostile/date_random.js"));
  EXPECT_EQ(t.record.outcome, "answered") << t.record.detail;
  EXPECT_TRUE(t.record.used_clock);
  EXPECT_TRUE(t.record.used_randomness);
  auto plain = Evaluate(Live(), Fixture("ordinary.js"));
  EXPECT_EQ(plain.record.outcome, "answered");
  EXPECT_EQ(plain.record.raw, "PROXY proxy.example:8080; DIRECT");
  EXPECT_FALSE(plain.record.used_clock);
  EXPECT_FALSE(plain.record.used_randomness);
}

TEST(Isolated, ScriptsThatAreNotUTF8AreRefusedWithoutHarm) {
  auto t = Evaluate(Live(), Fixture("hostile/not_utf8.js"));
  EXPECT_EQ(t.record.outcome, "malformed");
  EXPECT_EQ(t.record.detail, "the PAC file could not be loaded: SyntaxError: source decode failed (line 0)");
}

TEST(Isolated, AChildThatMisbehavesIsItsOwnFailure) {
  struct Case {
    const char* act;
    const char* outcome;
    const char* detail;
  };
  // clang-format off
  const Case cases[] = {
    {"garbage", "evaluator_failed", "the process running the PAC file answered with something this program cannot read"},
    {"silent", "time_limit", "the PAC file was stopped for running past the time this run allows"},
    {"crash", "evaluator_failed", kAbortDetail},
  };
  // clang-format on
  Isolated quick = Live();
  quick.sandbox.budget = 1s;
  for (const auto& c : cases) {
    SetAct(c.act);
    auto t = Evaluate(quick, Fixture("ordinary.js"));
    SetAct(nullptr);
    EXPECT_EQ(t.record.outcome, c.outcome) << c.act;
    EXPECT_EQ(t.record.detail, c.detail) << c.act;
  }
  Isolated other = Live();
  other.program = "0.2.9";
  auto t = Evaluate(other, Fixture("ordinary.js"));
  EXPECT_EQ(t.record.outcome, "evaluator_failed");
  EXPECT_EQ(
      t.record.detail,
      "the process running the PAC file refused it: the program file is linkvetter 0.3.0 and the run that started it is linkvetter 0.2.9, so the file was replaced while the run was going");
  Isolated none = Live();
  none.start = StartProgram(kMissingChild);
  EXPECT_EQ(Evaluate(none, "x").record.detail,
            "the PAC file was not run: the process this program runs PAC files in could not be started");
}

}  // namespace
}  // namespace lv::pac
