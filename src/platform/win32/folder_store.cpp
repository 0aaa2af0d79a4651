// The files of the folder the Windows program works in, as the seam's file
// store: names the file system itself matches without regard to case, as
// DOS does, renames that never replace, and outputs never written through a
// link, over a file the run keeps, or into a file that exists.
#include "platform/win32/folder_store.h"

#include "platform/common/side_name.h"
#include "platform/file_store.h"
#include "platform/platform.h"
#include "platform/win32/calls.h"
#include "platform/win32/errors.h"
#include "platform/win32/local_time.h"
#include "platform/win32/windows_api.h"
#include "platform/win32/write_all.h"
#include "util/ascii.h"

namespace platform {
namespace {

// Every name the program uses is a DOS name, far shorter than this.
constexpr int kNameSize = MAX_PATH;
// Files open at once: the driver and the output, with room to spare.
constexpr int kFileSlots = 8;
// Files whose identity the run keeps: an output is never one of them.
constexpr int kKeptFiles = 4;

struct FileSlot {
  HANDLE handle;
  bool created;  // an output: flushed to the medium before it is closed
};
FileSlot slots[kFileSlots];

struct FileIdentity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};
FileIdentity keptFiles[kKeptFiles];
int keptCount = 0;

// The file CreateFile made, from its create until the run ends: flushed to
// the medium before its close, then moved over the file it replaces.
struct Output {
  FileHandle handle;
  bool made;
  bool open;
  wchar_t written[kNameSize];   // the name it is written under
  wchar_t replaces[kNameSize];  // the spelling of the file it replaces, or empty
  bool placed;                  // it has taken that file's place
  bool left;                    // under its side name, which could not be removed
};
Output output;

// The last successful rename, in the spellings found and made.
wchar_t renamedFrom[kNameSize];
wchar_t renamedTo[kNameSize];

// A DOS name as the system takes it; with `upper`, as DOS writes it.
void WideName(const char* name, wchar_t* out, bool upper) {
  int i = 0;
  for (; name[i] != 0 && i + 1 < kNameSize; ++i) {
    out[i] = static_cast<unsigned char>(upper ? util::AsciiUpper(name[i]) : name[i]);
  }
  out[i] = 0;
}

void CopyWide(const wchar_t* from, wchar_t* to) {
  int i = 0;
  for (; from[i] != 0 && i + 1 < kNameSize; ++i) to[i] = from[i];
  to[i] = 0;
}

bool Exists(const wchar_t* name) {
  return win32Calls.GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

// The spelling under which `name` exists here, for an undo back to it.
bool ExactSpelling(const wchar_t* name, wchar_t* spelling) {
  WIN32_FIND_DATAW found;
  const HANDLE search = win32Calls.FindFirstFileW(name, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  CopyWide(found.cFileName, spelling);
  win32Calls.FindClose(search);
  return true;
}

HANDLE HandleOf(FileHandle handle) {
  return handle < kFileSlots && slots[handle].handle != nullptr ? slots[handle].handle
                                                                : INVALID_HANDLE_VALUE;
}

// Gives the open file a slot, or closes it when none is free.
uint16_t TakeSlot(HANDLE file, bool created, FileHandle* handle) {
  for (int i = 0; i < kFileSlots; ++i) {
    if (slots[i].handle != nullptr) continue;
    slots[i] = {file, created};
    *handle = static_cast<FileHandle>(i);
    return 0;
  }
  win32Calls.CloseHandle(file);
  return kErrorTooManyOpenFiles;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

bool IsKept(const FileIdentity& identity) {
  for (int i = 0; i < keptCount; ++i) {
    const FileIdentity& kept = keptFiles[i];
    if (kept.volume == identity.volume && kept.indexHigh == identity.indexHigh &&
        kept.indexLow == identity.indexLow) {
      return true;
    }
  }
  return false;
}

void Keep(const FileIdentity& identity) {
  if (keptCount < kKeptFiles && !IsKept(identity)) keptFiles[keptCount++] = identity;
}

// The files of the current folder.
uint16_t FolderOpenExistingFile(const char* name, FileHandle* handle) {
  wchar_t wide[kNameSize];
  WideName(name, wide, false);
  // Read and write, as DOS opens the driver; on a write-protected medium
  // for reading only, so that the run stops where DOS stops there: at the
  // create. A link is followed: the driver is read through it.
  const DWORD share = FILE_SHARE_READ;
  HANDLE file = win32Calls.CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_WRITE_PROTECT) {
    file = win32Calls.CreateFileW(wide, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return LastDosError();
  // Only a plain file is a driver; a read-only one is refused as DOS
  // refuses it, whoever runs the program.
  uint16_t code = 0;
  BY_HANDLE_FILE_INFORMATION information;
  if (win32Calls.GetFileType(file) != FILE_TYPE_DISK) {
    code = kErrorFileNotFound;
  } else if (!win32Calls.GetFileInformationByHandle(file, &information)) {
    code = LastDosError();
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    code = kErrorFileNotFound;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    code = kErrorAccessDenied;
  }
  if (code != 0) {
    win32Calls.CloseHandle(file);
    return code;
  }
  Keep(IdentityOf(information));
  return TakeSlot(file, false, handle);
}

// Why an existing file must not be written: a link or other reparse point,
// a folder, a read-only file, a file of several names, not a disk file, or
// one of the files the run keeps. 0 when it may be.
uint16_t RefusedOutput(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (win32Calls.GetFileType(file) != FILE_TYPE_DISK) return kErrorAccessDenied;
  if (!win32Calls.GetFileInformationByHandle(file, &information)) return LastDosError();
  constexpr DWORD kNotWritten =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
  if ((information.dwFileAttributes & kNotWritten) != 0) return kErrorAccessDenied;
  if (information.nNumberOfLinks > 1) return kErrorAccessDenied;
  if (IsKept(IdentityOf(information))) return kErrorAccessDenied;
  return 0;
}

uint16_t FolderCreateFile(const char* name, FileHandle* handle) {
  // Never written through a link, nor into a file: an existing name is
  // opened as itself, not as what it points to, only to be checked: a plain
  // file of one name that the run does not keep. The output is then written
  // under a side name and moved over it at its close; a new one is made
  // under the upper-case name. Either is removed again if it cannot be kept.
  wchar_t wide[kNameSize];
  WideName(name, wide, false);
  const DWORD access = GENERIC_READ | GENERIC_WRITE;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  Output made = {};
  HANDLE file =
      win32Calls.CreateFileW(wide, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    uint16_t code = RefusedOutput(file);
    win32Calls.CloseHandle(file);
    if (code == 0 && !ExactSpelling(wide, made.replaces)) code = LastDosError();
    if (code != 0) return code;
    file = INVALID_HANDLE_VALUE;
    SetLastError(ERROR_FILE_EXISTS);
    for (uint8_t attempt = 0; file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
                              attempt < kSideNameTries;
         ++attempt) {
      char side[kSideNameSize];
      MakeSideName(name, attempt, side);
      WideName(side, made.written, true);
      file = win32Calls.CreateFileW(made.written, access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    flags, nullptr);
    }
  } else {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return LastDosError();
    WideName(name, made.written, true);
    file = win32Calls.CreateFileW(made.written, access, FILE_SHARE_READ, nullptr, CREATE_NEW, flags,
                                  nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return LastDosError();
  uint16_t code = RefusedOutput(file);
  if (code == 0) {
    code = TakeSlot(file, true, handle);
  } else {
    win32Calls.CloseHandle(file);
  }
  if (code != 0) {
    win32Calls.DeleteFileW(made.written);
    return code;
  }
  made.handle = *handle;
  made.made = true;
  made.open = true;
  output = made;
  return 0;
}

uint16_t FolderReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  const HANDLE file = HandleOf(handle);
  while (*moved < count) {
    DWORD got = 0;
    if (!win32Calls.ReadFile(file, buffer + *moved, count - *moved, &got, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return LastDosError();
    }
    if (got == 0) break;
    *moved = static_cast<uint16_t>(*moved + got);
  }
  return 0;
}

uint16_t FolderWriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count,
                         uint16_t* moved) {
  return WriteAll(HandleOf(handle), buffer, count, moved);
}

uint16_t FolderSeekFile(FileHandle handle, uint32_t position) {
  LARGE_INTEGER distance;
  distance.QuadPart = position;
  return win32Calls.SetFilePointerEx(HandleOf(handle), distance, nullptr, FILE_BEGIN)
             ? 0
             : LastDosError();
}

uint16_t FolderGetFileLength(FileHandle handle, uint64_t* length) {
  LARGE_INTEGER size;
  if (!win32Calls.GetFileSizeEx(HandleOf(handle), &size)) return LastDosError();
  *length = static_cast<uint64_t>(size.QuadPart);
  return 0;
}

// A folder removed while the run works in it holds none of its files.
uint16_t CheckFolderStands() {
  return win32Calls.GetFileAttributesW(L".") != INVALID_FILE_ATTRIBUTES ? 0 : LastDosError();
}

uint16_t FolderCloseFile(FileHandle handle) {
  const HANDLE file = HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) return kErrorInvalidHandle;
  // An output reaches the medium before it is closed, and before it takes
  // the place of the file it replaces, so that success is only told for
  // files that are there.
  const bool isOutput = output.open && handle == output.handle;
  uint16_t code = 0;
  if (slots[handle].created && !win32Calls.FlushFileBuffers(file))
    code = LastDosError(Transfer::kWrite);
  slots[handle] = {};
  if (!win32Calls.CloseHandle(file) && code == 0) code = LastDosError();
  if (isOutput) output.open = false;
  if (!isOutput || code != 0) return code;
  if (output.replaces[0] != 0) {
    if (!win32Calls.MoveFileExW(output.written, output.replaces,
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastDosError();
    }
    output.placed = true;
  }
  return CheckFolderStands();
}

// Once in place the output stays: the file it replaced is gone, and it is
// whole.
uint16_t FolderDiscardFile(FileHandle handle) {
  if (!output.made || handle != output.handle) return kErrorInvalidHandle;
  if (output.open) {
    output.open = false;
    const HANDLE file = HandleOf(handle);
    slots[handle] = {};
    // What matters is that the file goes; its close cannot keep it.
    if (file != INVALID_HANDLE_VALUE) win32Calls.CloseHandle(file);
  }
  if (output.placed) return 0;
  // Already gone (its folder removed): nothing of it is left.
  if (win32Calls.DeleteFileW(output.written) || GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
  if (output.replaces[0] == 0) return LastDosError();
  // Left under its side name, the file it was to replace untouched: that
  // file is whole, and the line the run ends with names the one left.
  output.left = true;
  return 0;
}

uint16_t FolderRenameFile(const char* from, const char* to) {
  wchar_t source[kNameSize];
  wchar_t spelling[kNameSize];
  wchar_t target[kNameSize];
  WideName(from, source, false);
  WideName(to, target, true);
  if (!ExactSpelling(source, spelling)) return LastDosError();
  if (Exists(target)) return kErrorAccessDenied;
  // Never over an existing file, and on the medium before it returns.
  if (!win32Calls.MoveFileExW(spelling, target, MOVEFILE_WRITE_THROUGH)) return LastDosError();
  CopyWide(spelling, renamedFrom);
  CopyWide(target, renamedTo);
  return 0;
}

uint16_t FolderUndoLastRename() {
  // Back to the exact spelling it had.
  if (renamedTo[0] == 0) return kErrorFileNotFound;
  if (!win32Calls.MoveFileExW(renamedTo, renamedFrom, MOVEFILE_WRITE_THROUGH))
    return LastDosError();
  renamedTo[0] = 0;
  return 0;
}

bool FolderFileExists(const char* name) {
  wchar_t wide[kNameSize];
  WideName(name, wide, false);
  return Exists(wide);
}

uint16_t FolderDeleteFile(const char* name) {
  wchar_t wide[kNameSize];
  WideName(name, wide, false);
  return win32Calls.DeleteFileW(wide) ? 0 : LastDosError();
}

uint16_t FolderReadFileStamp(FileHandle handle, uint32_t* stamp) {
  FILETIME written;
  if (!win32Calls.GetFileTime(HandleOf(handle), nullptr, nullptr, &written)) return LastDosError();
  // Local time with the daylight offset of the file's own date, by the rules
  // of its own year, not today's.
  SYSTEMTIME universal;
  SYSTEMTIME local;
  if (!win32Calls.FileTimeToSystemTime(&written, &universal)) return LastDosError();
  if (!win32Calls.SystemTimeToTzSpecificLocalTime(ZoneOfYear(universal.wYear), &universal, &local))
    return LastDosError();
  *stamp = PackLocalTime(local);
  return 0;
}

uint16_t FolderWriteFileStamp(FileHandle handle, uint32_t stamp) {
  const SYSTEMTIME local = UnpackLocalTime(stamp);
  SYSTEMTIME universal;
  FILETIME written;
  if (!win32Calls.TzSpecificLocalTimeToSystemTime(ZoneOfYear(local.wYear), &local, &universal))
    return LastDosError();
  if (!win32Calls.SystemTimeToFileTime(&universal, &written)) return LastDosError();
  return win32Calls.SetFileTime(HandleOf(handle), nullptr, nullptr, &written) ? 0 : LastDosError();
}

uint16_t FolderGetFreeDiskSpace(uint64_t* bytes) {
  ULARGE_INTEGER available;
  if (!win32Calls.GetDiskFreeSpaceExW(L".", &available, nullptr, nullptr)) {
    // A drive that fails (a disk error, no medium) is told apart from one
    // that cannot be asked.
    const uint16_t code = LastDosError();
    return code >= kErrorCriticalBase ? code : static_cast<uint16_t>(kErrorInvalidDrive);
  }
  *bytes = available.QuadPart;
  return 0;
}

}  // namespace

const char* LeftUnderSideName() {
  static char name[kNameSize * 3];
  if (!output.left || WideCharToMultiByte(CP_UTF8, 0, output.written, -1, name, sizeof(name),
                                          nullptr, nullptr) == 0) {
    return nullptr;
  }
  return name;
}

void ResetFolderStore() {
  for (FileSlot& slot : slots) slot = {};
  output = {};
  keptCount = 0;
  renamedTo[0] = 0;
}

const FileStore kHostFolderStore = BAUDLIFT_FILE_STORE(Folder);

}  // namespace platform
