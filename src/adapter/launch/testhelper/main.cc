// The program the Windows tests of starting children run. The first argument says what it does:
//   args A B ...   prints each further argument as it arrived, in hexadecimal UTF-8, one a line
//   flood N        writes N bytes to standard output and "err" to standard error, exits with 3
//   both N         writes N bytes to each stream in turns, then "end" to standard output
//   stdin          reads standard input to its end and prints how many bytes came
//   env NAME       prints the variable's value, or "absent"
//   sleep          waits a minute
//   tree FILE      starts "sleep" as a child of its own, writes "<child id> <own id>" to FILE, waits a minute
//   linger         starts "sleep" holding its standard output and error open, and exits at once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void Put(HANDLE h, const std::string& s) {
  DWORD n = 0;
  for (std::size_t at = 0; at < s.size(); at += n) {
    if (!::WriteFile(h, s.data() + at, static_cast<DWORD>(s.size() - at), &n, nullptr)) std::exit(9);
  }
}

std::string Utf8(const wchar_t* w) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  return out;
}

DWORD StartSleeper(bool inherit) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (inherit) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(self, line.data(), nullptr, nullptr, inherit, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi))
    std::exit(8);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE), err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (argc < 2) return 2;
  std::wstring mode = argv[1];
  if (mode == L"args") {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 2; i < argc; ++i) {
      std::string hex;
      for (unsigned char c : Utf8(argv[i])) hex += {kDigits[c >> 4], kDigits[c & 15]};
      Put(out, hex + "\n");
    }
    return 0;
  }
  if (mode == L"flood" && argc == 3) {
    Put(out, std::string(std::wcstoul(argv[2], nullptr, 10), 'x'));
    Put(err, "err\n");
    return 3;
  }
  if (mode == L"both" && argc == 3) {
    for (unsigned long left = std::wcstoul(argv[2], nullptr, 10); left > 0;) {
      std::string chunk(left < 1000 ? left : 1000, 'y');
      Put(out, chunk);
      Put(err, chunk);
      left -= static_cast<unsigned long>(chunk.size());
    }
    Put(out, "end");
    return 0;
  }
  if (mode == L"stdin") {
    char buf[4096];
    DWORD n = 0;
    unsigned long total = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &n, nullptr) && n > 0) total += n;
    Put(out, std::to_string(total));
    return 0;
  }
  if (mode == L"env" && argc == 3) {
    wchar_t value[4096];
    DWORD n = ::GetEnvironmentVariableW(argv[2], value, 4096);
    Put(out, n == 0 ? std::string("absent") : Utf8(value));
    return 0;
  }
  if (mode == L"sleep") {
    ::Sleep(60000);
    return 0;
  }
  if (mode == L"tree" && argc == 3) {
    DWORD child = StartSleeper(false);
    std::string ids = std::to_string(child) + " " + std::to_string(::GetCurrentProcessId());
    FILE* f = _wfopen(argv[2], L"wb");
    if (f == nullptr) return 7;
    std::fwrite(ids.data(), 1, ids.size(), f);
    std::fclose(f);
    ::Sleep(60000);
    return 0;
  }
  if (mode == L"linger") {
    StartSleeper(true);
    return 0;
  }
  return 2;
}
