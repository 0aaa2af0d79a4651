// The files of the current directory as the POSIX program's folder store:
// names matched without regard to case, as DOS does, renames that never
// replace, and outputs never written through a link, over a file the run
// opened, or into a file that exists.
#include "platform/posix/folder_store.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/common/side_name.h"
#include "platform/file_store.h"
#include "platform/platform.h"
#include "platform/posix/calls.h"
#include "platform/posix/errors.h"
#include "platform/posix/local_time.h"
#include "platform/posix/write_all.h"
#include "util/ascii.h"

namespace platform {
namespace {

// Every name the program uses is a DOS name, far shorter than this.
constexpr size_t kNameSize = NAME_MAX + 1;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The last successful rename, in the spellings found and made.
char renamedFrom[kNameSize];
char renamedTo[kNameSize];
// The file CreateFile made, from its create until the run ends: flushed to
// the disk before its close, then put in the place of the file it replaces.
struct Output {
  int fd = -1;
  bool open = false;
  char written[kNameSize];   // the name it is written under
  char replaces[kNameSize];  // the spelling of the file it replaces, or empty
  bool placed = false;       // it has taken that file's place
  bool left = false;         // under its side name, which could not be removed
};
Output output;
// The files this run opened as existing ones (the driver, through a link
// too): an output that is one of them would destroy what it is made from.
// The program opens only its driver; there is room for more.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};
FileIdentity openedFiles[4];
size_t openedCount = 0;

void UpperCaseName(const char* name, char* out) {
  size_t i = 0;
  for (; name[i] != 0 && i + 1 < kNameSize; ++i) out[i] = util::AsciiUpper(name[i]);
  out[i] = 0;
}

// The name under which a case variant of `name` exists here: 0 and its
// spelling in `found`, kErrorFileNotFound, or the error that kept the
// question from an answer. The exact spelling wins over other variants. A
// directory that cannot be listed may still be searched: then the name is
// tried as DOS writes it.
uint16_t FindExisting(const char* name, char* found) {
  bool match = false;
  bool listed = false;
  if (DIR* directory = posixCalls.opendir(".")) {
    for (;;) {
      errno = 0;
      const dirent* entry = posixCalls.readdir(directory);
      if (entry == nullptr) {
        listed = errno == 0;
        break;
      }
      if (strcasecmp(entry->d_name, name) != 0) continue;
      strcpy(found, entry->d_name);
      match = true;
      if (strcmp(entry->d_name, name) == 0) {
        listed = true;
        break;
      }
    }
    // It fails only on a handle that is not an open listing, as this one is.
    posixCalls.closedir(directory);
  }
  if (match) return 0;
  if (listed) return kErrorFileNotFound;
  UpperCaseName(name, found);
  struct stat status;
  return posixCalls.lstat(found, &status) == 0 ? 0 : ErrnoToDos(errno);
}

// A folder removed while the run works in it holds none of its files.
uint16_t CheckFolderStands() {
  struct stat status;
  if (posixCalls.lstat(".", &status) != 0) return ErrnoToDos(errno);
  return status.st_nlink == 0 ? ErrnoToDos(ENOENT) : 0;
}

// Flushes the current folder's entries to the disk, and finds it still
// there. A folder this user may search but not read cannot be opened to be
// flushed, and some file systems keep no folder to flush: neither is a
// failure.
uint16_t FlushFolder() {
  const int fd = posixCalls.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0 && errno == EACCES) return CheckFolderStands();
  if (fd < 0) return ErrnoToDos(errno);
  uint16_t code = 0;
  const int error = SyncAll(fd);
  if (error != 0 && error != EINVAL) code = ErrnoToDos(error, Transfer::kWrite);
  if (posixCalls.close(fd) != 0 && code == 0) code = ErrnoToDos(errno);
  return code != 0 ? code : CheckFolderStands();
}

// Only a plain file is ever opened as the driver or an output's old file:
// a device, a named pipe, a socket or a folder of that name is refused from
// its status alone, since opening some devices has effects. A link is left
// to the open that follows, which reads through it (`follow`, the driver)
// or refuses it.
uint16_t CheckPlainFile(const char* name, bool follow) {
  struct stat status;
  if (posixCalls.fstatat(AT_FDCWD, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrnoToDos(errno);
  }
  if (S_ISLNK(status.st_mode)) {
    if (!follow) return 0;
    if (posixCalls.fstatat(AT_FDCWD, name, &status, 0) != 0) return ErrnoToDos(errno);
  }
  return S_ISREG(status.st_mode) ? 0 : kErrorAccessDenied;
}

bool OpenedByThisRun(const struct stat& status) {
  for (size_t i = 0; i < openedCount; ++i) {
    if (openedFiles[i].device == status.st_dev && openedFiles[i].inode == status.st_ino)
      return true;
  }
  return false;
}

void NoteOpened(const struct stat& status) {
  if (OpenedByThisRun(status) || openedCount == sizeof(openedFiles) / sizeof(openedFiles[0]))
    return;
  openedFiles[openedCount++] = {status.st_dev, status.st_ino};
}

// A rename that never replaces an existing file.
int RenameNoReplace(const char* source, const char* target) {
  if (posixCalls.renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // No kernel support for a rename that refuses to replace: a link fails
  // on an existing name just the same.
  if (posixCalls.link(source, target) != 0) return -1;
  if (posixCalls.unlink(source) != 0) {
    const int error = errno;
    // Should this fail too, the file keeps both names: nothing is lost, and
    // the caller finds the new name taken.
    posixCalls.unlink(target);
    errno = error;
    return -1;
  }
  return 0;
}

// The files of the current directory.
uint16_t FolderOpenExistingFile(const char* name, FileHandle* handle) {
  char found[kNameSize];
  const uint16_t lookup = FindExisting(name, found);
  if (lookup != 0) return lookup;
  const uint16_t kind = CheckPlainFile(found, true);
  if (kind != 0) return kind;
  // Read and write, as DOS opens the driver, so that a read-only driver is
  // refused; on a file system mounted read-only, for reading only, as DOS
  // reads a write-protected disk. A link is followed: the driver is read
  // through it. Never waiting, should it be a named pipe or a device, which
  // is refused before anything is read from it.
  const int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = posixCalls.open(found, flags | O_RDWR, 0);
  if (fd < 0 && errno == EROFS) fd = posixCalls.open(found, flags | O_RDONLY, 0);
  if (fd < 0) return ErrnoToDos(errno);
  struct stat status;
  uint16_t code = 0;
  if (posixCalls.fstat(fd, &status) != 0) {
    code = ErrnoToDos(errno);
  } else if (!S_ISREG(status.st_mode) || (status.st_mode & kWriteBits) == 0) {
    // Not a file, or read-only for every user as the DOS attribute is,
    // root included.
    code = kErrorAccessDenied;
  }
  if (code != 0) {
    // Nothing was read through it; the refusal is what counts.
    posixCalls.close(fd);
    return code;
  }
  NoteOpened(status);
  *handle = static_cast<FileHandle>(fd);
  return 0;
}

// An existing file an output may take the place of: a plain writable file
// of one name, not a symbolic link (nor a named pipe, which is not waited
// for), that this run did not open as its driver. Only looked at.
uint16_t CheckReplaceable(const char* name) {
  const uint16_t kind = CheckPlainFile(name, false);
  if (kind != 0) return kind;
  const int fd = posixCalls.open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return ErrnoToDos(errno);
  struct stat status;
  uint16_t code = 0;
  if (posixCalls.fstat(fd, &status) != 0) {
    code = ErrnoToDos(errno);
  } else if (!S_ISREG(status.st_mode) || status.st_nlink > 1 ||
             (status.st_mode & kWriteBits) == 0 || OpenedByThisRun(status)) {
    code = kErrorAccessDenied;
  }
  // Nothing was written through it.
  posixCalls.close(fd);
  return code;
}

uint16_t FolderCreateFile(const char* name, FileHandle* handle) {
  // Never written through a link, nor over a file: the output is made only
  // where no name is (O_EXCL refuses even a dangling link), so it is a plain
  // file of one name that nothing else is. Where the name is taken, by a
  // file it may replace, it is written under a side name and put in that
  // file's place at its close; the file stays as it is until then.
  char existing[kNameSize];
  const uint16_t lookup = FindExisting(name, existing);
  if (lookup != 0 && lookup != kErrorFileNotFound) return lookup;
  const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_CREAT | O_EXCL;
  Output made;
  made.replaces[0] = 0;
  int fd = -1;
  if (lookup != 0) {
    UpperCaseName(name, made.written);
    fd = posixCalls.open(made.written, flags, 0666);
  } else {
    const uint16_t code = CheckReplaceable(existing);
    if (code != 0) return code;
    strcpy(made.replaces, existing);
    errno = EEXIST;
    for (uint8_t attempt = 0; fd < 0 && errno == EEXIST && attempt < kSideNameTries; ++attempt) {
      MakeSideName(name, attempt, made.written);
      fd = posixCalls.open(made.written, flags, 0666);
    }
  }
  if (fd < 0) return ErrnoToDos(errno);
  made.fd = fd;
  made.open = true;
  output = made;
  *handle = static_cast<FileHandle>(fd);
  return 0;
}

uint16_t FolderReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  while (*moved < count) {
    const ssize_t got = posixCalls.read(handle, buffer + *moved, count - *moved);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ErrnoToDos(errno, Transfer::kRead);
    if (got == 0) break;
    *moved = static_cast<uint16_t>(*moved + got);
  }
  return 0;
}

uint16_t FolderWriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count,
                         uint16_t* moved) {
  return WriteAll(handle, buffer, count, moved);
}

uint16_t FolderSeekFile(FileHandle handle, uint32_t position) {
  return posixCalls.lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0 ? ErrnoToDos(errno)
                                                                              : 0;
}

uint16_t FolderGetFileLength(FileHandle handle, uint64_t* length) {
  struct stat status;
  if (posixCalls.fstat(handle, &status) != 0) return ErrnoToDos(errno);
  *length = static_cast<uint64_t>(status.st_size);
  return 0;
}

// The output is on the disk before it takes the place of the file it
// replaces, and its folder entry is too before it is called closed: a power
// loss then never shows an empty or partial file under its name.
uint16_t FolderCloseFile(FileHandle handle) {
  const bool isOutput = output.open && handle == output.fd;
  uint16_t code = 0;
  if (isOutput) {
    output.open = false;
    const int error = SyncAll(handle);
    if (error != 0) code = ErrnoToDos(error, Transfer::kWrite);
  }
  if (posixCalls.close(handle) != 0 && code == 0) code = ErrnoToDos(errno);
  if (!isOutput || code != 0) return code;
  if (output.replaces[0] != 0) {
    if (posixCalls.rename(output.written, output.replaces) != 0) return ErrnoToDos(errno);
    output.placed = true;
  }
  return FlushFolder();
}

// Once in place the output stays: the file it replaced is gone, and it is
// whole.
uint16_t FolderDiscardFile(FileHandle handle) {
  if (output.fd < 0 || handle != output.fd) return kErrorInvalidHandle;
  if (output.open) {
    output.open = false;
    // What matters is that the file goes; its close cannot keep it.
    posixCalls.close(output.fd);
  }
  if (output.placed) return 0;
  // Already gone (its folder removed): nothing of it is left.
  if (posixCalls.unlink(output.written) == 0 || errno == ENOENT) return 0;
  if (output.replaces[0] == 0) return ErrnoToDos(errno);
  // Left under its side name, the file it was to replace untouched: that
  // file is whole, and the line the run ends with names the one left.
  output.left = true;
  return 0;
}

uint16_t FolderRenameFile(const char* from, const char* to) {
  char source[kNameSize];
  char existing[kNameSize];
  char target[kNameSize];
  const uint16_t found = FindExisting(from, source);
  if (found != 0) return found;
  const uint16_t taken = FindExisting(to, existing);
  if (taken == 0) return kErrorAccessDenied;
  if (taken != kErrorFileNotFound) return taken;
  UpperCaseName(to, target);
  if (RenameNoReplace(source, target) != 0) return ErrnoToDos(errno);
  // A rename that cannot be made durable is taken back and fails, so that
  // the program goes on from the names it knows. Should the way back be
  // barred, the rename stands, as the caller must then be told.
  const uint16_t flushed = FlushFolder();
  if (flushed != 0 && RenameNoReplace(target, source) == 0) return flushed;
  strcpy(renamedFrom, source);
  strcpy(renamedTo, target);
  return 0;
}

uint16_t FolderUndoLastRename() {
  // Back to the exact name: other case variants do not stand in the way.
  // The undo follows a failure that is being reported; once the name is
  // back, a flush that fails is not told, since the driver is where the
  // report will say it is.
  if (renamedTo[0] == 0) return kErrorFileNotFound;
  if (RenameNoReplace(renamedTo, renamedFrom) != 0) return ErrnoToDos(errno);
  renamedTo[0] = 0;
  FlushFolder();
  return 0;
}

bool FolderFileExists(const char* name) {
  char found[kNameSize];
  return FindExisting(name, found) == 0;
}

uint16_t FolderDeleteFile(const char* name) {
  char found[kNameSize];
  const uint16_t lookup = FindExisting(name, found);
  if (lookup != 0) return lookup;
  return posixCalls.unlink(found) != 0 ? ErrnoToDos(errno) : 0;
}

uint16_t FolderReadFileStamp(FileHandle handle, uint32_t* stamp) {
  struct stat status;
  if (posixCalls.fstat(handle, &status) != 0) return ErrnoToDos(errno);
  *stamp = PackLocalTime(status.st_mtime);
  return 0;
}

uint16_t FolderWriteFileStamp(FileHandle handle, uint32_t stamp) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = UnpackLocalTime(stamp);
  times[1].tv_nsec = 0;
  return posixCalls.futimens(handle, times) != 0 ? ErrnoToDos(errno) : 0;
}

uint16_t FolderGetFreeDiskSpace(uint64_t* bytes) {
  struct statvfs status;
  if (posixCalls.statvfs(".", &status) != 0) {
    // A drive that fails (a disk error, no medium) is told apart from one
    // that cannot be asked.
    const uint16_t code = ErrnoToDos(errno);
    return code >= kErrorCriticalBase ? code : uint16_t{kErrorInvalidDrive};
  }
  const uint64_t blocks = status.f_bavail;
  const uint64_t size = status.f_frsize;
  *bytes = (size != 0 && blocks > UINT64_MAX / size) ? UINT64_MAX : blocks * size;
  return 0;
}

}  // namespace

const char* LeftUnderSideName() { return output.left ? output.written : nullptr; }

void ResetFolderStore() {
  openedCount = 0;
  output = Output();
}

const FileStore kHostFolderStore = BAUDLIFT_FILE_STORE(Folder);

}  // namespace platform
