#include "platform/win32/start.h"

#include "platform/common/host_exit_codes.h"
#include "platform/common/shown_text.h"
#include "platform/host/host_start.h"
#include "platform/host/host_texts.h"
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

// "baudlift: LEAD FOLDER" and `line`, then the system's words for `error`
// when it is not 0.
void WriteFolderLine(const char* lead, const char* folder, HostLine line, DWORD error) {
  static char shown[kShownFolderBytes];
  ShownLine text = {shown, sizeof(shown), 0, false};
  AppendShownName(&text, folder);
  WriteAllTo(STD_ERROR_HANDLE, "baudlift: ");
  WriteAllTo(STD_ERROR_HANDLE, lead);
  WriteAllTo(STD_ERROR_HANDLE, shown);
  WriteAllTo(STD_ERROR_HANDLE, HostText(line));
  if (error != 0) {
    char words[kWordsSize];
    ErrorWords(error, words, sizeof(words));
    WriteAllTo(STD_ERROR_HANDLE, words);
  }
  WriteAllTo(STD_ERROR_HANDLE, "\n");
}

void EnterFolder(const char* folder) {
  static wchar_t wide[kFolderSize];
  DWORD error = ERROR_FILENAME_EXCED_RANGE;
  if (MultiByteToWideChar(CP_UTF8, 0, folder, -1, wide, kFolderSize) != 0) {
    if (win32Calls.SetCurrentDirectoryW(wide)) return;
    error = GetLastError();
  }
  WriteFolderLine("--in ", folder, HostLine::kCannotEnterFolder, error);
  EndProgram(kExitNoInput);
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

// The folder as a line names it: the --in text, or the current folder.
const char* NamedFolder(const char* folder) {
  static char path[kArgumentBytes];
  static wchar_t wide[kFolderSize];
  if (folder != nullptr) return folder;
  const DWORD length = win32Calls.GetCurrentDirectoryW(kFolderSize, wide);
  if (length != 0 && length < kFolderSize &&
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof(path), nullptr, nullptr) != 0) {
    return path;
  }
  return ".";
}

// A folder that cannot be locked for another reason than another run
// holding it is worked in all the same, and the run says so.
void LockFolder(const char* folder) {
  const HANDLE here =
      win32Calls.CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information;
  bool known = here != INVALID_HANDLE_VALUE;
  if (known) {
    known = win32Calls.GetFileInformationByHandle(here, &information);
    const DWORD error = GetLastError();
    win32Calls.CloseHandle(here);
    SetLastError(error);
  }
  if (!known) {
    WriteFolderLine("", NamedFolder(folder), HostLine::kFolderNotLocked, GetLastError());
    return;
  }
  wchar_t name[kLockNameSize] = L"Global\\baudlift-folder-";
  int at = lstrlenW(name);
  AddHex(name, &at, information.dwVolumeSerialNumber);
  name[at++] = L'-';
  AddHex(name, &at, information.nFileIndexHigh);
  AddHex(name, &at, information.nFileIndexLow);
  name[at] = 0;
  const HANDLE lock = win32Calls.CreateMutexW(nullptr, FALSE, name);
  if (lock == nullptr) {
    WriteFolderLine("", NamedFolder(folder), HostLine::kFolderNotLocked, GetLastError());
    return;
  }
  const bool taken = GetLastError() == ERROR_ALREADY_EXISTS;
  if (folderLock != nullptr && SameName(name, lockedName)) {
    win32Calls.CloseHandle(lock);
    return;
  }
  if (folderLock != nullptr) win32Calls.CloseHandle(folderLock);
  folderLock = lock;
  for (int i = 0; i <= at; ++i) lockedName[i] = name[i];
  if (!taken) return;
  WriteFolderLine("", NamedFolder(folder), HostLine::kFolderInUse, 0);
  EndProgram(kExitFolderInUse);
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

// Japanese for a user whose language of the Windows screens is Japanese,
// unless BAUDLIFT_LANG says en or ja.
HostLanguage UsersLanguage() {
  constexpr LANGID kJapanese = 0x11;
  wchar_t wide[8];
  char override[8];
  const DWORD length = GetEnvironmentVariableW(L"BAUDLIFT_LANG", wide, 8);
  const bool given =
      length > 0 && length < 8 &&
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, override, sizeof(override), nullptr, nullptr) != 0;
  return LanguageOf(given ? override : nullptr,
                    PRIMARYLANGID(GetUserDefaultUILanguage()) == kJapanese);
}

}  // namespace

void StartWin32(int argc, wchar_t** argv) {
  InstallBreakHandler();
  ResetFolderStore();
  ChooseHostLanguage(UsersLanguage());
  StartHost(NarrowArguments(argc, argv), narrowArguments, kWin32Start);
  EnableEscapeSequences();
}

}  // namespace platform
