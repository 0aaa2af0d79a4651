#include "win32_check.h"

#include <stdio.h>

#include <algorithm>
#include <set>

#include "platform/platform.h"
#include "platform/win32/start.h"

namespace wincheck {

namespace {

int failures = 0;

Injection injection;
int injectedSeen = 0;
bool fired = false;
int counts[platform::kWin32CallCount];
platform::Win32Calls baseCalls = platform::kSystemWin32Calls;
PHANDLER_ROUTINE installedHandler = nullptr;

// The value by which a call of the table says that it failed.
template <typename R>
R FailureOf(int index) {
  if constexpr (std::is_pointer_v<R>) {
    return std::string(platform::kWin32CallNames[index]) == "CreateThread" ? nullptr
                                                                           : INVALID_HANDLE_VALUE;
  } else if constexpr (std::is_same_v<R, DWORD>) {
    const std::string name = platform::kWin32CallNames[index];
    return name == "GetFileType" ? FILE_TYPE_UNKNOWN : 0xFFFFFFFF;
  } else {
    return FALSE;
  }
}

template <auto Member>
struct Faulty;

template <typename R, typename... A, R (WINAPI* platform::Win32Calls::*Member)(A...)>
struct Faulty<Member> {
  static inline int index = -1;
  static R WINAPI Call(A... arguments) {
    ++counts[index];
    if (index == injection.alsoCall) {
      SetLastError(injection.error);
      return FailureOf<R>(index);
    }
    if (index == injection.call) {
      ++injectedSeen;
      if (injectedSeen == injection.nth || (injection.persistent && injectedSeen > injection.nth)) {
        fired = true;
        if (injection.breakInstead) {
          installedHandler(CTRL_C_EVENT);
        } else {
          // A handle is gone after its close whatever the close reports, as
          // on Windows; a close kept open by the injection would stand in
          // the way of what follows as no real one does.
          if (std::string(platform::kWin32CallNames[index]) == "CloseHandle")
            (baseCalls.*Member)(arguments...);
          SetLastError(injection.error);
          return FailureOf<R>(index);
        }
      }
    }
    return (baseCalls.*Member)(arguments...);
  }
  static void Install(const char* name) {
    index = CallIndex(name);
    platform::win32Calls.*Member = Call;
  }
};

// The program's standard output, gathered instead of written.
std::string captured;

BOOL WINAPI CapturingWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD moved,
                               LPOVERLAPPED at) {
  if (file != GetStdHandle(STD_OUTPUT_HANDLE)) {
    return platform::kSystemWin32Calls.WriteFile(file, buffer, count, moved, at);
  }
  captured.append(static_cast<const char*>(buffer), count);
  *moved = count;
  return TRUE;
}

// The files a run opened and has not closed.
std::set<HANDLE> openFiles;

HANDLE WINAPI TrackingCreateFile(LPCWSTR name, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE pattern) {
  const HANDLE file = ::CreateFileW(name, access, share, security, disposition, flags, pattern);
  if (file != INVALID_HANDLE_VALUE) openFiles.insert(file);
  return file;
}

BOOL WINAPI TrackingCloseHandle(HANDLE object) {
  openFiles.erase(object);
  return ::CloseHandle(object);
}

BOOL WINAPI CapturingHandler(PHANDLER_ROUTINE handler, BOOL) {
  installedHandler = handler;
  return TRUE;
}

void* exitJump[5];
int exitCode = -1;

BOOL WINAPI CatchExit(HANDLE, UINT code) {
  exitCode = static_cast<int>(code);
  __builtin_longjmp(exitJump, 1);
}

}  // namespace

void Fail(const char* file, int line, const std::string& what) {
  ++failures;
  printf("FAIL %s:%d: %s\n", file, line, what.c_str());
  fflush(stdout);
}

int Failures() { return failures; }

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void Make(const std::string& name, const std::string& content) {
  const HANDLE file = ::CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &put, nullptr);
  ::CloseHandle(file);
}

std::string Content(const std::string& name) {
  const HANDLE file = ::CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  std::string content;
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    content.append(buffer, got);
  ::CloseHandle(file);
  return content;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(std::string(name.begin(), name.end()));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  for (const auto& name : Names()) files[name] = Content(name);
  return files;
}

void ClearFolder() {
  for (const auto& name : Names()) {
    const std::wstring wide = Wide(name);
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(wide.c_str())) ::RemoveDirectoryW(wide.c_str());
  }
}

int CallIndex(const char* name) {
  for (int i = 0; i < platform::kWin32CallCount; ++i) {
    if (std::string(name) == platform::kWin32CallNames[i]) return i;
  }
  Fail(__FILE__, __LINE__, std::string("no call ") + name);
  return -1;
}

void InstallFaultyCalls(const platform::Win32Calls& base) {
  baseCalls = base;
#define WINCHECK_INSTALL(result, name, parameters) \
  Faulty<&platform::Win32Calls::name>::Install(#name);
  BAUDLIFT_WIN32_CALLS(WINCHECK_INSTALL)
#undef WINCHECK_INSTALL
}

void Inject(const Injection& chosen) {
  injection = chosen;
  injectedSeen = 0;
  fired = false;
  for (int& count : counts) count = 0;
}

const int* CallCounts() { return counts; }

bool Fired() { return fired; }

PHANDLER_ROUTINE InstalledHandler() { return installedHandler; }

RunResult RunProgram(const std::vector<std::string>& arguments) {
  platform::Win32Calls base = platform::kSystemWin32Calls;
  base.WriteFile = CapturingWriteFile;
  base.SetConsoleCtrlHandler = CapturingHandler;
  base.TerminateProcess = CatchExit;
  base.CreateFileW = TrackingCreateFile;
  base.CloseHandle = TrackingCloseHandle;
  InstallFaultyCalls(base);
  captured.clear();
  static std::vector<std::wstring> wide;
  static std::vector<wchar_t*> argv;
  wide.assign(1, L"baudlift");
  for (const auto& argument : arguments) wide.push_back(Wide(argument));
  argv.clear();
  for (auto& argument : wide) argv.push_back(argument.data());
  argv.push_back(nullptr);
  exitCode = -1;
  if (__builtin_setjmp(exitJump) == 0) {
    platform::StartWin32(static_cast<int>(wide.size()), argv.data());
    program::ProgramMain();
  }
  // Whatever the run left open is closed, as the end of a process would.
  for (HANDLE file : openFiles) ::CloseHandle(file);
  openFiles.clear();
  return {captured, exitCode};
}

}  // namespace wincheck
