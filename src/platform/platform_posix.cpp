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
#include "platform/file_store.h"
#include "platform/host_start_posix.h"
#include "platform/platform.h"
#include "platform/posix_calls.h"

namespace platform {

namespace {

int OpenName(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }

}  // namespace

const PosixCalls kSystemCalls = {
    .open = OpenName,
    .read = ::read,
    .write = ::write,
    .lseek = ::lseek,
    .fstat = ::fstat,
    .lstat = ::lstat,
    .ftruncate = ::ftruncate,
    .close = ::close,
    .renameat2 = ::renameat2,
    .link = ::link,
    .unlink = ::unlink,
    .futimens = ::futimens,
    .statvfs = ::statvfs,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .isatty = ::isatty,
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .ppoll = ::ppoll,
};

PosixCalls posixCalls = kSystemCalls;

namespace {

constexpr uint8_t kFiveMhzMachineByte = 0x24;
constexpr uint8_t kNoKey = 0x00;
constexpr int kBreakExitCode = 255;
// Every name the program uses is a DOS name, far shorter than this.
constexpr size_t kNameSize = NAME_MAX + 1;

struct termios savedTerminal;
volatile sig_atomic_t terminalChanged = 0;
// While the key wait polls, a break is noted for it instead of ending the
// program, so that the wait can show the cursor again first.
volatile sig_atomic_t breakToKeyWait = 0;
volatile sig_atomic_t breakNoted = 0;
// The last successful rename, in the spellings found and made.
char renamedFrom[kNameSize];
char renamedTo[kNameSize];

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

// The name under which a case variant of `name` exists here, if one does;
// the exact spelling wins over other variants. A directory that cannot be
// listed may still be searched: then the name is tried as DOS writes it.
bool FindExisting(const char* name, char* found) {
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
    posixCalls.closedir(directory);
  }
  if (match || listed) return match;
  UpperCaseName(name, found);
  struct stat status;
  return posixCalls.lstat(found, &status) == 0;
}

void RestoreTerminal() {
  if (terminalChanged) {
    posixCalls.tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalChanged = 0;
  }
}

void OnBreak(int) {
  if (breakToKeyWait) {
    breakNoted = 1;
    return;
  }
  RestoreTerminal();
  _exit(kBreakExitCode);
}

sigset_t BreakSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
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
    posixCalls.unlink(target);
    errno = error;
    return -1;
  }
  return 0;
}

constexpr uint32_t kFirstStamp = (0u << 9 | 1u << 5 | 1u) << 16;
constexpr uint32_t kLastStamp = (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);

// Times DOS cannot store are clamped to its first and last stamp.
uint32_t PackLocalTime(time_t seconds) {
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return seconds < 0 ? kFirstStamp : kLastStamp;
  const int year = local.tm_year + 1900;
  if (year < 1980) return kFirstStamp;
  if (year > 2107) return kLastStamp;
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 |
                                              local.tm_mday);
  const uint32_t time =
      static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

int AtMost(int value, int high) { return value > high ? high : value; }

int AtLeastOne(int value, int high) { return value < 1 ? 1 : AtMost(value, high); }

int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// A stored stamp is taken field by field, each clamped into its range, so
// that a restored file keeps the year and month that were stored.
time_t UnpackLocalTime(uint32_t stamp) {
  const int year = static_cast<int>((stamp >> 25) & 0x7F) + 1980;
  const int month = AtLeastOne(static_cast<int>((stamp >> 21) & 0x0F), 12);
  struct tm local;
  memset(&local, 0, sizeof(local));
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = AtLeastOne(static_cast<int>((stamp >> 16) & 0x1F), DaysInMonth(year, month));
  local.tm_hour = AtMost(static_cast<int>((stamp >> 11) & 0x1F), 23);
  local.tm_min = AtMost(static_cast<int>((stamp >> 5) & 0x3F), 59);
  local.tm_sec = AtMost(static_cast<int>(stamp & 0x1F) * 2, 58);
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

void StartPosix(int argc, char** argv) {
  // The handlers come first, so that a break at any later instant is one.
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = OnBreak;
  sigaction(SIGINT, &action, nullptr);
  // A console that went away is a failed write, not a silent death.
  signal(SIGPIPE, SIG_IGN);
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
  if (!FindExisting(name, found)) return kErrorFileNotFound;
  // Read and write, as DOS opens the driver, so that a read-only driver is
  // refused; it is only ever read. A link is followed: the driver is read
  // through it.
  const int fd = posixCalls.open(found, O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return DosError(errno);
  *handle = static_cast<FileHandle>(fd);
  return 0;
}

uint16_t FolderCreateFile(const char* name, FileHandle* handle) {
  // Never written through a link: an existing name is opened only if it is
  // not a symbolic link (and without waiting, should it be a named pipe),
  // and truncated only once it is known to be a plain file of one name. A
  // new file is made here and removed again if it cannot be kept.
  char target[kNameSize];
  const bool existing = FindExisting(name, target);
  if (!existing) UpperCaseName(name, target);
  const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  const int fd = posixCalls.open(target, existing ? flags : flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return DosError(errno);
  struct stat status;
  uint16_t code = 0;
  if (posixCalls.fstat(fd, &status) != 0) {
    code = DosError(errno);
  } else if (!S_ISREG(status.st_mode) || status.st_nlink > 1) {
    code = kErrorAccessDenied;
  } else if (existing && posixCalls.ftruncate(fd, 0) != 0) {
    code = DosError(errno);
  }
  if (code == 0) {
    *handle = static_cast<FileHandle>(fd);
    return 0;
  }
  posixCalls.close(fd);
  if (!existing) posixCalls.unlink(target);
  return code;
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

uint16_t FolderWriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved) {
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

uint16_t FolderCloseFile(FileHandle handle) { return posixCalls.close(handle) != 0 ? DosError(errno) : 0; }

uint16_t FolderRenameFile(const char* from, const char* to) {
  char source[kNameSize];
  char existing[kNameSize];
  char target[kNameSize];
  if (!FindExisting(from, source)) return kErrorFileNotFound;
  if (FindExisting(to, existing)) return kErrorAccessDenied;
  UpperCaseName(to, target);
  if (RenameNoReplace(source, target) != 0) return DosError(errno);
  strcpy(renamedFrom, source);
  strcpy(renamedTo, target);
  return 0;
}

uint16_t FolderUndoLastRename() {
  // Back to the exact name: other case variants do not stand in the way.
  if (renamedTo[0] == 0) return kErrorFileNotFound;
  if (RenameNoReplace(renamedTo, renamedFrom) != 0) return DosError(errno);
  renamedTo[0] = 0;
  return 0;
}

bool FolderFileExists(const char* name) {
  char found[kNameSize];
  return FindExisting(name, found);
}

uint16_t FolderDeleteFile(const char* name) {
  char found[kNameSize];
  if (!FindExisting(name, found)) return kErrorFileNotFound;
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

KeyEvent PollKey(uint8_t* code) {
  // At a terminal: one key, unechoed, with Ctrl-C still a break. Elsewhere:
  // one byte. The end of input counts as a key that is not echoed. SIGINT is
  // let through only inside ppoll, so that it cannot slip in between a check
  // and a blocking read; a break held before the poll is delivered there too.
  // The caller's mask is restored afterwards, a hold included.
  const sigset_t breakSignal = BreakSignal();
  sigset_t caller;
  sigprocmask(SIG_BLOCK, &breakSignal, &caller);
  sigset_t unblocked = caller;
  sigdelset(&unblocked, SIGINT);
  breakNoted = 0;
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
  while (!breakNoted && posixCalls.ppoll(&input, 1, nullptr, &unblocked) < 0 && errno == EINTR) {
  }
  unsigned char byte = kNoKey;
  ssize_t got = 0;
  if (!breakNoted) got = posixCalls.read(STDIN_FILENO, &byte, 1);
  RestoreTerminal();
  sigprocmask(SIG_SETMASK, &caller, nullptr);
  breakToKeyWait = 0;
  if (breakNoted) return KeyEvent::kBreak;
  *code = got == 1 ? byte : kNoKey;
  return terminal ? KeyEvent::kConsoleKey : KeyEvent::kRedirectedKey;
}

void EchoCharacter(uint8_t code) {
  const char character = static_cast<char>(code);
  WriteConsole(&character, 1);
}

void HoldBreak() {
  const sigset_t breakSignal = BreakSignal();
  sigprocmask(SIG_BLOCK, &breakSignal, nullptr);
}

bool ReleaseBreak() {
  const sigset_t breakSignal = BreakSignal();
  // A break that cannot be asked about still ends the program, through the
  // handler, once it is let through.
  sigset_t pending;
  const bool noted = sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1;
  if (noted) {
    const struct timespec now = {0, 0};
    sigtimedwait(&breakSignal, nullptr, &now);
  }
  sigprocmask(SIG_UNBLOCK, &breakSignal, nullptr);
  return noted;
}

uint8_t MachineByte() { return kFiveMhzMachineByte; }

void EndProgram(uint8_t exitCode) {
  RestoreTerminal();
  _exit(exitCode);
}

}  // namespace platform
