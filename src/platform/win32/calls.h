// Every call of the Windows layer that can fail goes through this table, so
// that a test can make any one of them fail. The one list below makes both
// the table's fields and their names. Left out: what cannot fail
// (GetStdHandle, GetCurrentProcess, GetLastError, lstrlenA, Sleep,
// ExitProcess, the lock and the break event's SetEvent and ResetEvent); the
// character-set conversions, whose failure is a name too long for its buffer
// and is told so; and the break event's creation, once a process, whose
// failure makes every wait for a key fail, which the key wait takes as any
// failed wait.
#pragma once

#include "platform/win32/windows_api.h"

namespace platform {

// X(result, name, parameters)
#define BAUDLIFT_WIN32_CALLS(X)                                                                    \
  X(HANDLE, CreateFileW,                                                                           \
    (LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,   \
     DWORD flags, HANDLE pattern))                                                                 \
  X(BOOL, ReadFile, (HANDLE file, LPVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED at))     \
  X(BOOL, WriteFile, (HANDLE file, LPCVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED at))   \
  X(BOOL, SetFilePointerEx,                                                                        \
    (HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method))                  \
  X(BOOL, GetFileSizeEx, (HANDLE file, PLARGE_INTEGER size))                                       \
  X(DWORD, GetFileType, (HANDLE file))                                                             \
  X(BOOL, GetFileInformationByHandle, (HANDLE file, LPBY_HANDLE_FILE_INFORMATION information))     \
  X(BOOL, SetEndOfFile, (HANDLE file))                                                             \
  X(BOOL, FlushFileBuffers, (HANDLE file))                                                         \
  X(BOOL, CloseHandle, (HANDLE object))                                                            \
  X(DWORD, GetFileAttributesW, (LPCWSTR name))                                                     \
  X(HANDLE, FindFirstFileW, (LPCWSTR name, LPWIN32_FIND_DATAW found))                              \
  X(BOOL, FindClose, (HANDLE search))                                                              \
  X(BOOL, MoveFileExW, (LPCWSTR from, LPCWSTR to, DWORD flags))                                    \
  X(BOOL, DeleteFileW, (LPCWSTR name))                                                             \
  X(BOOL, GetFileTime, (HANDLE file, LPFILETIME created, LPFILETIME accessed, LPFILETIME written)) \
  X(BOOL, SetFileTime,                                                                             \
    (HANDLE file, const FILETIME* created, const FILETIME* accessed, const FILETIME* written))     \
  X(BOOL, FileTimeToSystemTime, (const FILETIME* file, LPSYSTEMTIME system))                       \
  X(BOOL, SystemTimeToFileTime, (const SYSTEMTIME* system, LPFILETIME file))                       \
  X(BOOL, SystemTimeToTzSpecificLocalTime,                                                         \
    (const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universal, LPSYSTEMTIME local))          \
  X(BOOL, TzSpecificLocalTimeToSystemTime,                                                         \
    (const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, LPSYSTEMTIME universal))          \
  X(BOOL, GetDiskFreeSpaceExW,                                                                     \
    (LPCWSTR folder, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER free))      \
  X(BOOL, SetCurrentDirectoryW, (LPCWSTR folder))                                                  \
  X(BOOL, GetConsoleMode, (HANDLE console, LPDWORD mode))                                          \
  X(BOOL, SetConsoleMode, (HANDLE console, DWORD mode))                                            \
  X(BOOL, ReadConsoleInputW, (HANDLE console, PINPUT_RECORD records, DWORD count, LPDWORD read))   \
  X(BOOL, FlushConsoleInputBuffer, (HANDLE console))                                               \
  X(DWORD, WaitForMultipleObjects, (DWORD count, const HANDLE* objects, BOOL all, DWORD timeout))  \
  X(HANDLE, CreateThread,                                                                          \
    (LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID argument,  \
     DWORD flags, LPDWORD id))                                                                     \
  X(BOOL, SetConsoleCtrlHandler, (PHANDLER_ROUTINE handler, BOOL add))                             \
  X(BOOL, TerminateProcess, (HANDLE process, UINT exitCode))                                       \
  X(BOOL, WriteConsoleW,                                                                           \
    (HANDLE console, const VOID* text, DWORD count, LPDWORD written, LPVOID reserved))             \
  X(DWORD, GetConsoleProcessList, (LPDWORD processes, DWORD count))                                \
  X(BOOL, GetTimeZoneInformationForYear,                                                           \
    (USHORT year, PDYNAMIC_TIME_ZONE_INFORMATION dynamic, LPTIME_ZONE_INFORMATION zone))

#define BAUDLIFT_WIN32_FIELD(result, name, parameters) result(WINAPI* name) parameters;
struct Win32Calls {
  BAUDLIFT_WIN32_CALLS(BAUDLIFT_WIN32_FIELD)
};
#undef BAUDLIFT_WIN32_FIELD

#define BAUDLIFT_WIN32_NAME(result, name, parameters) #name,
inline constexpr const char* kWin32CallNames[] = {BAUDLIFT_WIN32_CALLS(BAUDLIFT_WIN32_NAME)};
#undef BAUDLIFT_WIN32_NAME

inline constexpr int kWin32CallCount = sizeof(kWin32CallNames) / sizeof(kWin32CallNames[0]);

// The system's own calls.
extern const Win32Calls kSystemWin32Calls;
// The calls the Windows layer makes; kSystemWin32Calls unless a test
// replaced some.
extern Win32Calls win32Calls;

}  // namespace platform
