#include "platform/win32/start.h"

#include "platform/common/host_exit_codes.h"
#include "platform/common/shown_text.h"
#include "platform/host/host_start.h"
#include "platform/platform.h"
#include "platform/win32/calls.h"
#include "platform/win32/console.h"
#include "platform/win32/folder_store.h"
#include "platform/win32/host_text.h"
#include "platform/win32/image_file.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

// A folder name of the longest path Windows takes.
constexpr int kFolderSize = 32768;
// A folder name as text: four bytes for each byte shown as \xNN.
constexpr int kShownFolderBytes = 4 * kFolderSize;
// The longest command line Windows passes, as UTF-8.
constexpr int kArgumentBytes = 3 * 32768;
constexpr int kMaxArguments = 16384;
constexpr int kWordsSize = 512;

// Help and version go out with the line ends of Windows texts; the one
// line of an error as the other host programs write it.
void WriteAllTo(DWORD stream, const char* text) {
  WriteHostText(GetStdHandle(stream), text, stream == STD_OUTPUT_HANDLE);
}

[[noreturn]] void EndWith(DWORD stream, const char* text, UINT exitCode) {
  WriteAllTo(stream, text);
  EndProgram(static_cast<uint8_t>(exitCode));
}

void EnterFolder(const char* folder) {
  static wchar_t wide[kFolderSize];
  DWORD error = ERROR_FILENAME_EXCED_RANGE;
  if (MultiByteToWideChar(CP_UTF8, 0, folder, -1, wide, kFolderSize) != 0) {
    if (win32Calls.SetCurrentDirectoryW(wide)) return;
    error = GetLastError();
  }
  char words[kWordsSize];
  ErrorWords(error, words, sizeof(words));
  static char shown[kShownFolderBytes];
  ShownLine line = {shown, sizeof(shown), 0, false};
  AppendShownName(&line, folder);
  WriteAllTo(STD_ERROR_HANDLE, "baudlift: --in ");
  WriteAllTo(STD_ERROR_HANDLE, shown);
  WriteAllTo(STD_ERROR_HANDLE, ": cannot enter the folder: ");
  WriteAllTo(STD_ERROR_HANDLE, words);
  EndWith(STD_ERROR_HANDLE, "\n", kExitNoInput);
}

void WriteOn(HostStream stream, const char* text) {
  WriteAllTo(stream == HostStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text);
}

PathKind KindOf(const char* path) {
  static wchar_t wide[kFolderSize];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kFolderSize) == 0) return PathKind::kNone;
  const DWORD attributes = win32Calls.GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kFile;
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
  static char shown[kShownFolderBytes];
  ShownLine line = {shown, sizeof(shown), 0, false};
  AppendShownName(&line, folder != nullptr ? folder : ".");
  WriteAllTo(STD_ERROR_HANDLE, "baudlift: ");
  WriteAllTo(STD_ERROR_HANDLE, shown);
  EndWith(STD_ERROR_HANDLE, ": in use by another run of baudlift\n", kExitFolderInUse);
}

void EndWithOn(HostStream stream, const char* text, int exitCode) {
  EndWith(stream == HostStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text,
          static_cast<UINT>(exitCode));
}

constexpr HostStartCalls kWin32Start = {
    .write = WriteOn,
    .endWith = EndWithOn,
    .openImage = OpenImageFile,
    .enterFolder = EnterFolder,
    .pathKind = KindOf,
    .separators = "\\/:",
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
