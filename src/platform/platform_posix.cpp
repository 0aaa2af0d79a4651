// The host implementation: files in the current directory matched by name
// without regard to case, as DOS does, and the console on the standard
// streams.
#include "platform/platform_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/command_tail.h"
#include "platform/dos_stamp.h"
#include "platform/file_store.h"
#include "platform/host_start_posix.h"
#include "platform/platform.h"
#include "platform/posix_calls.h"

namespace platform {

// Each entry calls the system's function of its name; a lambda, so that
// open, whose mode is a variadic argument, takes the table's fixed form.
const PosixCalls kSystemCalls = {
#define BAUDLIFT_SYSTEM_CALL(name, type) \
  .name = [](auto... arguments) { return ::name(arguments...); },
    BAUDLIFT_POSIX_CALLS(BAUDLIFT_SYSTEM_CALL)
#undef BAUDLIFT_SYSTEM_CALL
};

PosixCalls posixCalls = kSystemCalls;

namespace {

constexpr uint8_t kFiveMhzMachineByte = 0x24;
constexpr uint8_t kNoKey = 0x00;
constexpr int kBreakExitCode = 255;
// Every name the program uses is a DOS name, far shorter than this.
constexpr size_t kNameSize = NAME_MAX + 1;
// The signals held with the break: the break itself, and those that end the
// program (a shutdown, a closed terminal, a quit key), which must not end it
// between a create and the last rename either.
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The rest of a key's escape sequence arrives with it or just after; what
// comes within this time of the key is taken as part of it.
constexpr struct timespec kKeyTail = {0, 50'000'000};
constexpr size_t kLongestKeyTail = 64;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

struct termios savedTerminal;
volatile sig_atomic_t terminalChanged = 0;
// While the key wait polls, a signal is noted for it instead of ending the
// program, so that the wait can show the cursor again first.
volatile sig_atomic_t breakToKeyWait = 0;
volatile sig_atomic_t signalNoted = 0;
// A signal other than the break that was held or noted: the program's end as
// a break becomes the end by that signal, so that its parent sees it.
volatile sig_atomic_t endingSignal = 0;
// The last successful rename, in the spellings found and made.
char renamedFrom[kNameSize];
char renamedTo[kNameSize];
// The output file while it is open, flushed to the disk before its close.
int createdFile = -1;
// The files this run opened as existing ones (the driver, through a link
// too): an output that is one of them would destroy what it is made from.
// The program opens only its driver; there is room for more.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};
FileIdentity openedFiles[4];
size_t openedCount = 0;

// What the failed call was doing: a failure reads differently on a write,
// a read or anything else, as DOS reports them.
enum class Transfer { kRead, kWrite, kOther };

// The DOS number a DOS program would see for the same condition.
uint16_t DosError(int error, Transfer transfer = Transfer::kOther) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return transfer == Transfer::kWrite ? kErrorShortWrite : kErrorGeneralFailure;
    case EROFS:
      return kErrorWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kErrorDriveNotReady;
    case EIO:
      if (transfer == Transfer::kWrite) return kErrorWriteFault;
      return transfer == Transfer::kRead ? kErrorReadFault : kErrorGeneralFailure;
    case EPIPE:
      return kErrorWriteFault;
    default:
      return kErrorGeneralFailure;
  }
}

void UpperCaseName(const char* name, char* out) {
  size_t i = 0;
  for (; name[i] != 0 && i + 1 < kNameSize; ++i) {
    const char c = name[i];
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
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
  return posixCalls.lstat(found, &status) == 0 ? 0 : DosError(errno);
}

void RestoreTerminal() {
  if (terminalChanged) {
    // Nothing is left to do should the terminal refuse: the program ends.
    posixCalls.tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalChanged = 0;
  }
}

sigset_t HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kHeldSignals) sigaddset(&set, signal);
  return set;
}

// The end a signal asks for, the terminal put back first: the break's exit
// code, or the signal's own default action, so that the parent sees the
// program ended by it. Should that action not be had, the end is a break's.
[[noreturn]] void EndBySignal(int signal) {
  RestoreTerminal();
  if (signal != SIGINT) {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Raised while blocked, it acts once let through, whatever held it.
    if (posixCalls.sigaction(signal, &action, nullptr) == 0 &&
        posixCalls.sigprocmask(SIG_BLOCK, &only, nullptr) == 0 && posixCalls.raise(signal) == 0) {
      posixCalls.sigprocmask(SIG_UNBLOCK, &only, nullptr);
    }
  }
  _exit(kBreakExitCode);
}

void OnSignal(int signal) {
  if (breakToKeyWait) {
    signalNoted = signal;
    return;
  }
  EndBySignal(signal);
}

// A signal the parent chose to ignore (nohup) stays ignored; the break is
// always the program's own.
void InstallHandler(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  if (signal != SIGINT && posixCalls.sigaction(signal, nullptr, &action) == 0 &&
      action.sa_handler == SIG_IGN) {
    return;
  }
  memset(&action, 0, sizeof(action));
  action.sa_handler = OnSignal;
  // Its only failures are a signal number or an address that is not one.
  posixCalls.sigaction(signal, &action, nullptr);
}

void IgnoreSignal(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_IGN;
  posixCalls.sigaction(signal, &action, nullptr);
}

// Flushes the current folder's entries to the disk. A folder this user may
// search but not read cannot be opened to be flushed, and some file systems
// keep no folder to flush: neither is a failure.
uint16_t FlushFolder() {
  const int fd = posixCalls.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno == EACCES ? 0 : DosError(errno);
  uint16_t code = 0;
  if (posixCalls.fsync(fd) != 0 && errno != EINVAL) code = DosError(errno, Transfer::kWrite);
  if (posixCalls.close(fd) != 0 && code == 0) code = DosError(errno);
  return code;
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

time_t UnpackLocalTime(uint32_t stamp) {
  const LocalTime fields = UnpackDosStamp(stamp);
  struct tm local;
  memset(&local, 0, sizeof(local));
  local.tm_year = fields.year - 1900;
  local.tm_mon = fields.month - 1;
  local.tm_mday = fields.day;
  local.tm_hour = fields.hour;
  local.tm_min = fields.minute;
  local.tm_sec = fields.second;
  local.tm_isdst = -1;
  return mktime(&local);
}

// Writes all of `count` bytes unless the system refuses; a full disk is
// DOS's short write (101), whatever else was written before it.
uint16_t WriteAll(int fd, const uint8_t* bytes, uint16_t count, uint16_t* moved) {
  *moved = 0;
  while (*moved < count) {
    const ssize_t put = posixCalls.write(fd, bytes + *moved, count - *moved);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return DosError(errno, Transfer::kWrite);
    if (put == 0) return kErrorShortWrite;
    *moved = static_cast<uint16_t>(*moved + put);
  }
  return 0;
}

}  // namespace

uint32_t PackLocalTime(time_t seconds) {
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return seconds < 0 ? kFirstDosStamp : kLastDosStamp;
  return PackDosStamp({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec});
}

void StartPosix(int argc, char** argv) {
  // The handlers come first, so that a signal at any later instant is one
  // the program handles; the break's first of all.
  for (const int signal : kHeldSignals) InstallHandler(signal);
  // A run starts with no file of its own opened, also where one process
  // runs the program more than once.
  openedCount = 0;
  // A console that went away is a failed write, not a silent death; so is
  // a file that reaches the size limit.
  IgnoreSignal(SIGPIPE);
  IgnoreSignal(SIGXFSZ);
  const int first = ApplyHostOptions(argc, argv);
  // The DOS command tail is the arguments joined by blanks, split again.
  char joined[256];
  size_t length = 0;
  for (int i = first; i < argc && length < sizeof(joined); ++i) {
    if (i > first) joined[length++] = ' ';
    for (const char* c = argv[i]; *c != 0 && length < sizeof(joined); ++c) joined[length++] = *c;
  }
  TakeCommandTail(joined, static_cast<uint16_t>(length));
}

namespace {

// The files of the current directory.
uint16_t FolderOpenExistingFile(const char* name, FileHandle* handle) {
  char found[kNameSize];
  const uint16_t lookup = FindExisting(name, found);
  if (lookup != 0) return lookup;
  // Read and write, as DOS opens the driver, so that a read-only driver is
  // refused; on a file system mounted read-only, for reading only, as DOS
  // reads a write-protected disk. A link is followed: the driver is read
  // through it. Never waiting, should it be a named pipe or a device, which
  // is refused before anything is read from it.
  const int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = posixCalls.open(found, flags | O_RDWR, 0);
  if (fd < 0 && errno == EROFS) fd = posixCalls.open(found, flags | O_RDONLY, 0);
  if (fd < 0) return DosError(errno);
  struct stat status;
  uint16_t code = 0;
  if (posixCalls.fstat(fd, &status) != 0) {
    code = DosError(errno);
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

uint16_t FolderCreateFile(const char* name, FileHandle* handle) {
  // Never written through a link: a new file is made only where no name is
  // (O_EXCL refuses even a dangling link), so it is a plain file of one name
  // that nothing else is. An existing name is opened only if it is not a
  // symbolic link (and without waiting, should it be a named pipe), and
  // truncated only once it is known to be a plain writable file of one name
  // that this run did not open as its driver.
  char target[kNameSize];
  const uint16_t lookup = FindExisting(name, target);
  if (lookup != 0 && lookup != kErrorFileNotFound) return lookup;
  const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  if (lookup != 0) {
    UpperCaseName(name, target);
    const int fd = posixCalls.open(target, flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return DosError(errno);
    createdFile = fd;
    *handle = static_cast<FileHandle>(fd);
    return 0;
  }
  const int fd = posixCalls.open(target, flags, 0);
  if (fd < 0) return DosError(errno);
  struct stat status;
  uint16_t code = 0;
  if (posixCalls.fstat(fd, &status) != 0) {
    code = DosError(errno);
  } else if (!S_ISREG(status.st_mode) || status.st_nlink > 1 ||
             (status.st_mode & kWriteBits) == 0 || OpenedByThisRun(status)) {
    code = kErrorAccessDenied;
  } else if (posixCalls.ftruncate(fd, 0) != 0) {
    code = DosError(errno);
  }
  if (code != 0) {
    // Not truncated, nothing written: the file is as it was.
    posixCalls.close(fd);
    return code;
  }
  createdFile = fd;
  *handle = static_cast<FileHandle>(fd);
  return 0;
}

uint16_t FolderReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  while (*moved < count) {
    const ssize_t got = posixCalls.read(handle, buffer + *moved, count - *moved);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return DosError(errno, Transfer::kRead);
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
  return posixCalls.lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0 ? DosError(errno) : 0;
}

uint16_t FolderGetFileLength(FileHandle handle, uint64_t* length) {
  struct stat status;
  if (posixCalls.fstat(handle, &status) != 0) return DosError(errno);
  *length = static_cast<uint64_t>(status.st_size);
  return 0;
}

// The output is on the disk, its folder entry too, before it is called
// closed: a rename after a power loss then never shows an empty file.
uint16_t FolderCloseFile(FileHandle handle) {
  const bool output = handle == createdFile;
  uint16_t code = 0;
  if (output) {
    createdFile = -1;
    if (posixCalls.fsync(handle) != 0) code = DosError(errno, Transfer::kWrite);
  }
  if (posixCalls.close(handle) != 0 && code == 0) code = DosError(errno);
  if (output && code == 0) code = FlushFolder();
  return code;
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
  if (RenameNoReplace(source, target) != 0) return DosError(errno);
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
  if (RenameNoReplace(renamedTo, renamedFrom) != 0) return DosError(errno);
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
  return posixCalls.unlink(found) != 0 ? DosError(errno) : 0;
}

uint16_t FolderReadFileStamp(FileHandle handle, uint32_t* stamp) {
  struct stat status;
  if (posixCalls.fstat(handle, &status) != 0) return DosError(errno);
  *stamp = PackLocalTime(status.st_mtime);
  return 0;
}

uint16_t FolderWriteFileStamp(FileHandle handle, uint32_t stamp) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = UnpackLocalTime(stamp);
  times[1].tv_nsec = 0;
  return posixCalls.futimens(handle, times) != 0 ? DosError(errno) : 0;
}

uint16_t FolderGetFreeDiskSpace(uint64_t* bytes) {
  struct statvfs status;
  if (posixCalls.statvfs(".", &status) != 0) {
    // A drive that fails (a disk error, no medium) is told apart from one
    // that cannot be asked.
    const uint16_t code = DosError(errno);
    return code >= kErrorCriticalBase ? code : uint16_t{kErrorInvalidDrive};
  }
  const uint64_t blocks = status.f_bavail;
  const uint64_t size = status.f_frsize;
  *bytes = (size != 0 && blocks > UINT64_MAX / size) ? UINT64_MAX : blocks * size;
  return 0;
}

}  // namespace

const FileStore kHostFolderStore = {
    .openExistingFile = FolderOpenExistingFile,
    .createFile = FolderCreateFile,
    .readFile = FolderReadFile,
    .writeFile = FolderWriteFile,
    .seekFile = FolderSeekFile,
    .getFileLength = FolderGetFileLength,
    .closeFile = FolderCloseFile,
    .renameFile = FolderRenameFile,
    .undoLastRename = FolderUndoLastRename,
    .deleteFile = FolderDeleteFile,
    .fileExists = FolderFileExists,
    .readFileStamp = FolderReadFileStamp,
    .writeFileStamp = FolderWriteFileStamp,
    .getFreeDiskSpace = FolderGetFreeDiskSpace,
};

uint16_t WriteConsole(const char* text, uint16_t length) {
  uint16_t moved = 0;
  return WriteAll(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(text), length, &moved);
}

namespace {

// At a terminal a key may be a sequence of bytes (a function key, a cursor
// key): what follows the first byte at once is read and dropped, so that
// none of it is left for the shell. A signal meanwhile is noted as in the
// wait.
void DropKeyTail(const sigset_t* unblocked) {
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  unsigned char tail[kLongestKeyTail];
  size_t dropped = 0;
  while (dropped < kLongestKeyTail && signalNoted == 0 &&
         posixCalls.ppoll(&input, 1, &kKeyTail, unblocked) > 0) {
    const ssize_t got = posixCalls.read(STDIN_FILENO, tail, kLongestKeyTail - dropped);
    if (got <= 0) break;
    dropped += static_cast<size_t>(got);
  }
}

}  // namespace

KeyEvent PollKey(uint8_t* code) {
  // At a terminal: one key, unechoed, with Ctrl-C still a break. Elsewhere:
  // one byte. The end of input counts as a key that is not echoed. The held
  // signals are let through only inside ppoll, so that none can slip in
  // between a check and a blocking read; one held before the poll is
  // delivered there too. The caller's mask is restored afterwards, a hold
  // included; a mask that could not be read is left as it is.
  const sigset_t held = HeldSignals();
  sigset_t caller;
  const bool masked = posixCalls.sigprocmask(SIG_BLOCK, &held, &caller) == 0;
  sigset_t unblocked;
  if (masked) {
    unblocked = caller;
  } else {
    sigemptyset(&unblocked);
  }
  for (const int signal : kHeldSignals) sigdelset(&unblocked, signal);
  signalNoted = 0;
  breakToKeyWait = 1;
  const bool terminal = posixCalls.isatty(STDIN_FILENO) != 0;
  if (terminal && posixCalls.tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
    struct termios raw = savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalChanged = 1;
    posixCalls.tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  while (signalNoted == 0 && posixCalls.ppoll(&input, 1, nullptr, &unblocked) < 0 &&
         errno == EINTR) {
  }
  unsigned char byte = kNoKey;
  ssize_t got = 0;
  if (signalNoted == 0) got = posixCalls.read(STDIN_FILENO, &byte, 1);
  if (terminal && got == 1) DropKeyTail(&unblocked);
  RestoreTerminal();
  if (masked) posixCalls.sigprocmask(SIG_SETMASK, &caller, nullptr);
  breakToKeyWait = 0;
  if (signalNoted != 0) {
    if (signalNoted != SIGINT) endingSignal = signalNoted;
    return KeyEvent::kBreak;
  }
  *code = got == 1 ? byte : kNoKey;
  return terminal ? KeyEvent::kConsoleKey : KeyEvent::kRedirectedKey;
}

void EchoCharacter(uint8_t code) {
  const char character = static_cast<char>(code);
  WriteConsole(&character, 1);
}

void HoldBreak() {
  const sigset_t held = HeldSignals();
  // Its only failure is an argument that is not a signal set.
  posixCalls.sigprocmask(SIG_BLOCK, &held, nullptr);
}

bool ReleaseBreak() {
  // Every held signal that came is taken away, and one that would end the
  // program is kept for its end. A signal that cannot be asked about still
  // ends the program, through its handler, once it is let through.
  const sigset_t held = HeldSignals();
  bool noted = false;
  sigset_t pending;
  if (posixCalls.sigpending(&pending) == 0) {
    for (const int signal : kHeldSignals) {
      if (sigismember(&pending, signal) != 1) continue;
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, signal);
      const struct timespec now = {0, 0};
      if (posixCalls.sigtimedwait(&only, nullptr, &now) != signal) continue;
      noted = true;
      if (signal != SIGINT && endingSignal == 0) endingSignal = signal;
    }
  }
  posixCalls.sigprocmask(SIG_UNBLOCK, &held, nullptr);
  return noted;
}

uint8_t MachineByte() { return kFiveMhzMachineByte; }

void EndProgram(uint8_t exitCode) {
  // The end a held signal asked for: the break's, or the signal's own.
  if (exitCode == kBreakExitCode && endingSignal != 0) EndBySignal(endingSignal);
  RestoreTerminal();
  _exit(exitCode);
}

}  // namespace platform
