#include "platform/win32/start.h"

#include "platform/common/exit_codes.h"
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

void WriteAllTo(DWORD stream, const char* text) {
  const HANDLE handle = GetStdHandle(stream);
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
  WriteAllTo(STD_ERROR_HANDLE, "baudlift: --in ");
  WriteAllTo(STD_ERROR_HANDLE, folder);
  WriteAllTo(STD_ERROR_HANDLE, ": cannot enter the folder (Windows error ");
  WriteNumber(STD_ERROR_HANDLE, error);
  EndWith(STD_ERROR_HANDLE, ")\n", kExitNoInput);
}

// The folder's lock: a named mutex that only runs of this program ask for,
// named by the folder's volume and file index, so that other programs use
// the folder as ever. The process holds its handle until it ends, which
// drops it whatever way it ends. A start made again in the same process
// (the tests' runs) keeps the lock it holds on the same folder and lets go
// of one on another.
constexpr int kLockNameSize = 64;
HANDLE folderLock = nullptr;
wchar_t lockedName[kLockNameSize];

bool SameName(const wchar_t* a, const wchar_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

void AddHex(wchar_t* name, int* at, DWORD value) {
  for (int shift = 28; shift >= 0; shift -= 4) {
    name[(*at)++] = L"0123456789ABCDEF"[(value >> shift) & 0xF];
  }
}

void LockFolder(const char* folder) {
  const HANDLE here =
      win32Calls.CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = win32Calls.GetFileInformationByHandle(here, &information);
  win32Calls.CloseHandle(here);
  if (!known) return;
  wchar_t name[kLockNameSize] = L"Global\\baudlift-folder-";
  int at = lstrlenW(name);
  AddHex(name, &at, information.dwVolumeSerialNumber);
  name[at++] = L'-';
  AddHex(name, &at, information.nFileIndexHigh);
  AddHex(name, &at, information.nFileIndexLow);
  name[at] = 0;
  const HANDLE lock = win32Calls.CreateMutexW(nullptr, FALSE, name);
  if (lock == nullptr) return;
  const bool taken = GetLastError() == ERROR_ALREADY_EXISTS;
  if (folderLock != nullptr && SameName(name, lockedName)) {
    win32Calls.CloseHandle(lock);
    return;
  }
  if (folderLock != nullptr) win32Calls.CloseHandle(folderLock);
  folderLock = lock;
  for (int i = 0; i <= at; ++i) lockedName[i] = name[i];
  if (!taken) return;
  static char path[kArgumentBytes];
  static wchar_t wide[kFolderSize];
  if (folder == nullptr) {
    const DWORD length = win32Calls.GetCurrentDirectoryW(kFolderSize, wide);
    if (length != 0 && length < kFolderSize &&
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof(path), nullptr, nullptr) != 0) {
      folder = path;
    }
  }
  WriteAllTo(STD_ERROR_HANDLE, "baudlift: ");
  WriteAllTo(STD_ERROR_HANDLE, folder != nullptr ? folder : ".");
  EndWith(STD_ERROR_HANDLE, ": in use by another run of baudlift\n", kExitFolderInUse);
}

void EndWithOn(HostStream stream, const char* text, int exitCode) {
  EndWith(stream == HostStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text,
          static_cast<UINT>(exitCode));
}

constexpr HostStartCalls kWin32Start = {
    .endWith = EndWithOn,
    .openImage = OpenImageFile,
    .enterFolder = EnterFolder,
    .lockFolder = LockFolder,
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
