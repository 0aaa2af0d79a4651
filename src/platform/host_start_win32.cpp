/*
 * Supplies the Windows calls for the shared option handling: output through the standard handles,
 * and a change of folder that takes UTF-8 names. Failures are shown with the Windows error number.
 */
#include "platform/host_start_win32.h"

#include "platform/host_options.h"
#include "platform/host_start.h"
#include "platform/image_file_win32.h"
#include "platform/win32_calls.h"
#include "platform/win32_windows.h"

namespace platform {
namespace {

// A folder name of the longest path Windows takes.
constexpr int kFolderSize = 32768;

void WriteAllTo(DWORD stream, const char* text) {
  const HANDLE handle = GetStdHandle(stream);
  DWORD left = lstrlenA(text);
  while (left > 0) {
    DWORD put = 0;
    // A success that wrote nothing also ends the loop, which would otherwise repeat forever.
    if (!win32Calls.WriteFile(handle, text, left, &put, nullptr) || put == 0) return;
    text += put;
    left -= put;
  }
}

[[noreturn]] void EndWith(DWORD stream, const char* text, UINT exitCode) {
  WriteAllTo(stream, text);
  ExitProcess(exitCode);
}

// Fills the buffer from its end, so no reversal is needed: 206 stores 6, 0, 2 and prints from the
// 2. Ten digits and the zero fit in 12 bytes.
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
  // Stands when the name cannot be converted, whatever the cause; a failed change of folder
  // replaces it.
  DWORD error = ERROR_FILENAME_EXCED_RANGE;
  // Length -1 converts the ending zero too, so `wide` is terminated.
  if (MultiByteToWideChar(CP_UTF8, 0, folder, -1, wide, kFolderSize) != 0) {
    if (win32Calls.SetCurrentDirectoryW(wide)) return;
    // Read at once, before the writes below can change it.
    error = GetLastError();
  }
  WriteAllTo(STD_ERROR_HANDLE, "baudlift: --in ");
  WriteAllTo(STD_ERROR_HANDLE, folder);
  WriteAllTo(STD_ERROR_HANDLE, ": cannot enter the folder (Windows error ");
  WriteNumber(STD_ERROR_HANDLE, error);
  EndWith(STD_ERROR_HANDLE, ")\n", kExitNoInput);
}

void Tell(const char* text) { WriteAllTo(STD_ERROR_HANDLE, text); }

void EndWithOn(HostStream stream, const char* text, int exitCode) {
  EndWith(stream == HostStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text,
          static_cast<UINT>(exitCode));
}

constexpr HostStartCalls kWin32Start = {EndWithOn, Tell, OpenWin32ImageFile, EnterFolder};

}  // namespace

int ApplyHostOptions(int argc, char** argv) { return TakeHostOptions(argc, argv, kWin32Start); }

}  // namespace platform
