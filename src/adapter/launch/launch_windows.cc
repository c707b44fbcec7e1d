#include <windows.h>

#include <tlhelp32.h>

#include <cctype>
#include <set>

#include <fmt/format.h>

#include "adapter/file/wide.h"
#include "adapter/launch/cmdline.h"
#include "adapter/launch/launch.h"

namespace lv::launch {
namespace {

// How often the snapshot walk looks again for children started while the tree was being ended.
constexpr int kEndPasses = 3;

// A batch file runs under cmd.exe, which reads its command line by rules of its own that no quoting of
// the arguments can hold to.
bool IsBatch(std::string_view path) {
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(path.substr(dot));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".bat" || ext == ".cmd";
}

std::wstring EnvironmentBlock(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const auto& e : entries) {
    if (e.empty()) continue;
    block += file::Wide(e);
    block += L'\0';
  }
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// An inheritable copy of a handle, so that exactly the three streams pass to the child.
HANDLE Inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  if (h == nullptr || !::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE,
                                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// A job whose processes end when its last handle closes.
HANDLE KillOnCloseJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

ULONGLONG Ticks(const FILETIME& t) {
  return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

ULONGLONG Now() {
  FILETIME t;
  ::GetSystemTimeAsFileTime(&t);
  return Ticks(t);
}

std::optional<ULONGLONG> CreatedAt(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return Ticks(created);
}

struct Member {
  DWORD pid;
  ULONGLONG created, ended;
};

// One pass over a snapshot: every process whose parent is a known member and which was created while
// that member lived is ended and becomes a member itself. Whether anything was ended.
bool EndChildren(std::vector<Member>& members, std::set<DWORD>& seen) {
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  std::vector<PROCESSENTRY32W> all;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snap, &entry); more; more = ::Process32NextW(snap, &entry))
    all.push_back(entry);
  ::CloseHandle(snap);
  bool ended = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member parent = members[i];
    for (const auto& p : all) {
      if (p.th32ParentProcessID != parent.pid || seen.contains(p.th32ProcessID)) continue;
      HANDLE h = ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, p.th32ProcessID);
      if (h == nullptr) continue;
      // A recycled id belongs to a process started outside the parent's lifetime.
      auto created = CreatedAt(h);
      if (created && *created >= parent.created && *created <= parent.ended) {
        ::TerminateProcess(h, 1);
        seen.insert(p.th32ProcessID);
        members.push_back(Member{p.th32ProcessID, *created, Now()});
        ended = true;
      }
      ::CloseHandle(h);
    }
  }
  return ended;
}

// Ends the leader, then walks the process snapshot for what it started, and what those started.
void EndGroup(HANDLE leader, DWORD pid) {
  auto created = CreatedAt(leader);
  ::TerminateProcess(leader, 1);
  if (!created) return;
  std::vector<Member> members{Member{pid, *created, Now()}};
  std::set<DWORD> seen{pid};
  for (int pass = 0; pass < kEndPasses && EndChildren(members, seen); ++pass) {
  }
}

}  // namespace

bool IsAbsolute(std::string_view path) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      slash(path[2]))
    return true;
  return path.size() >= 3 && slash(path[0]) && slash(path[1]);
}

std::vector<std::string> Environment() {
  std::vector<std::string> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) entries.push_back(file::Narrow(e));
  ::FreeEnvironmentStringsW(block);
  return entries;
}

Result<Child> Start(const Command& command) {
  auto failed = [&](DWORD code) { return Fail(file::WinError("could not start", command.path, code)); };
  if (IsBatch(command.path))
    return Fail(fmt::format(
        "could not start {}: a batch file runs under cmd.exe, whose reading of the arguments no quoting holds to",
        command.path));
  auto line = CommandLine(command.path, command.args);
  if (!line) return Fail(Wrapf(fmt::format("could not start {}", command.path), line.error()));
  std::wstring wide_line = file::Wide(*line);
  std::wstring block = EnvironmentBlock(command.environment ? *command.environment : Environment());

  HANDLE streams[3] = {Inheritable(command.stdin_stream), Inheritable(command.stdout_stream),
                       Inheritable(command.stderr_stream)};
  auto close_streams = [&] {
    for (HANDLE h : streams) {
      if (h != nullptr) ::CloseHandle(h);
    }
  };
  if (streams[0] == nullptr || streams[1] == nullptr || streams[2] == nullptr) {
    DWORD code = ::GetLastError();
    close_streams();
    return failed(code);
  }
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  // Each stream is a copy of its own, so the list names no handle twice.
  std::vector<HANDLE> passed{streams[0], streams[1], streams[2]};
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                   passed.size() * sizeof(HANDLE), nullptr, nullptr)) {
    DWORD code = ::GetLastError();
    close_streams();
    return failed(code);
  }
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = streams[0];
  info.StartupInfo.hStdOutput = streams[1];
  info.StartupInfo.hStdError = streams[2];
  info.lpAttributeList = attributes;
  PROCESS_INFORMATION proc{};
  // Suspended until it is in the job, so that nothing it starts escapes the job.
  DWORD flags =
      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;
  std::wstring application = file::Wide(command.path);
  BOOL created = ::CreateProcessW(application.c_str(), wide_line.data(), nullptr, nullptr, TRUE, flags,
                                  block.data(), nullptr, &info.StartupInfo, &proc);
  DWORD code = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  close_streams();
  if (!created) return failed(code);

  Child child{proc.hProcess, KillOnCloseJob(), proc.dwProcessId};
  if (child.job != nullptr && !::AssignProcessToJobObject(child.job, child.process)) {
    ::CloseHandle(child.job);
    child.job = nullptr;  // the snapshot walk still ends the tree
  }
  ::ResumeThread(proc.hThread);
  ::CloseHandle(proc.hThread);
  return child;
}

void EndTree(const Child& child) {
  if (child.process == nullptr) return;
  if (child.job != nullptr) ::TerminateJobObject(child.job, 1);
  EndGroup(child.process, child.pid);
}

std::optional<int> Exited(const Child& child, std::chrono::milliseconds wait) {
  if (child.process == nullptr) return -1;
  if (::WaitForSingleObject(child.process, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(child.process, &code)) return -1;
  return static_cast<int>(code);
}

void Release(Child& child) {
  if (child.job != nullptr) ::CloseHandle(child.job);
  if (child.process != nullptr) ::CloseHandle(child.process);
  child = Child{};
}

}  // namespace lv::launch
