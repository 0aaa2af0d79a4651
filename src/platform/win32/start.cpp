#include "platform/win32/start.h"

#include "platform/common/shown_text.h"
#include "platform/host/host_start.h"
#include "platform/win32/calls.h"
#include "platform/win32/console.h"
#include "platform/win32/folder_store.h"
#include "platform/win32/image_file.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

// A folder name of the longest path Windows takes.
constexpr int kFolderSize = 32768;
// The longest command line Windows passes, as UTF-8.
constexpr int kArgumentBytes = 3 * 32768;
constexpr int kMaxArguments = 16384;

// The program's own lines, UTF-8: as UTF-16 to a console, as they are to a
// file or pipe.
void WriteAllTo(DWORD stream, const char* text) {
  const HANDLE handle = GetStdHandle(stream);
  DWORD mode = 0;
  if (win32Calls.GetConsoleMode(handle, &mode)) {
    static wchar_t wide[kFolderSize];
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, kFolderSize);
    for (int at = 0; at + 1 < units;) {
      DWORD put = 0;
      if (!WriteConsoleW(handle, wide + at, static_cast<DWORD>(units - 1 - at), &put, nullptr) ||
          put == 0)
        return;
      at += static_cast<int>(put);
    }
    if (units > 0) return;
  }
  DWORD left = lstrlenA(text);
  while (left > 0) {
    DWORD put = 0;
    if (!win32Calls.WriteFile(handle, text, left, &put, nullptr) || put == 0) return;
    text += put;
    left -= put;
  }
}

[[noreturn]] void EndWith(DWORD stream, const char* text, UINT exitCode) {
  WriteAllTo(stream, text);
  ExitProcess(exitCode);
}

void WriteNumber(DWORD stream, DWORD value) {
  char digits[12];
  int at = sizeof(digits) - 1;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  WriteAllTo(stream, digits + at);
}

void EnterFolder(const char* folder) {
  static wchar_t wide[kFolderSize];
  DWORD error = ERROR_FILENAME_EXCED_RANGE;
  if (MultiByteToWideChar(CP_UTF8, 0, folder, -1, wide, kFolderSize) != 0) {
    if (win32Calls.SetCurrentDirectoryW(wide)) return;
    error = GetLastError();
  }
  static char shown[4 * kFolderSize];
  ShownLine line = {shown, sizeof(shown), 0, false};
  AppendShownName(&line, folder);
  WriteAllTo(STD_ERROR_HANDLE, "baudlift: --in ");
  WriteAllTo(STD_ERROR_HANDLE, shown);
  WriteAllTo(STD_ERROR_HANDLE, ": cannot enter the folder (Windows error ");
  WriteNumber(STD_ERROR_HANDLE, error);
  EndWith(STD_ERROR_HANDLE, ")\n", kExitNoInput);
}

void Tell(const char* text) { WriteAllTo(STD_ERROR_HANDLE, text); }

void EndWithOn(HostStream stream, const char* text, int exitCode) {
  EndWith(stream == HostStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text,
          static_cast<UINT>(exitCode));
}

constexpr HostStartCalls kWin32Start = {
    .endWith = EndWithOn,
    .tell = Tell,
    .openImage = OpenImageFile,
    .enterFolder = EnterFolder,
};

// The arguments as UTF-8, for the host options and the DOS command tail.
char argumentBytes[kArgumentBytes];
char* narrowArguments[kMaxArguments];

int NarrowArguments(int argc, wchar_t** argv) {
  int used = 0;
  int count = 0;
  for (; count < argc && count < kMaxArguments; ++count) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[count], -1, argumentBytes + used,
                                         kArgumentBytes - used, nullptr, nullptr);
    if (size == 0) break;
    narrowArguments[count] = argumentBytes + used;
    used += size;
  }
  return count;
}

}  // namespace

void StartWin32(int argc, wchar_t** argv) {
  InstallBreakHandler();
  ResetFolderStore();
  StartHost(NarrowArguments(argc, argv), narrowArguments, kWin32Start);
  EnableEscapeSequences();
}

}  // namespace platform
