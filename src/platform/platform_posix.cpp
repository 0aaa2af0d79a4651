// The host implementation: files in the current directory matched by name
// without regard to case, as DOS does, and the console on the standard
// streams.
#include "platform/platform_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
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
#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kAccessDenied = 5;
constexpr uint8_t kFiveMhzMachineByte = 0x24;
constexpr uint8_t kNoKey = 0x00;
constexpr int kBreakExitCode = 255;

CommandTail commandTail;
struct termios savedTerminal;
volatile sig_atomic_t terminalChanged = 0;
// While the key wait polls, a break is noted for it instead of ending the
// program, so that the wait can show the cursor again first.
volatile sig_atomic_t breakToKeyWait = 0;
volatile sig_atomic_t breakNoted = 0;
// The last successful rename, in the spellings found and made.
char renamedFrom[256];
char renamedTo[256];

uint16_t DosError(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
      return 5;
    case EBADF:
      return 6;
    default:
      return static_cast<uint16_t>(error < 1 ? 1 : (error > 255 ? 255 : error));
  }
}

// The name under which a case variant of `name` exists here, if one does;
// the exact spelling wins over other variants.
bool FindExisting(const char* name, char* found, size_t size) {
  DIR* directory = opendir(".");
  if (directory == nullptr) return false;
  bool match = false;
  while (dirent* entry = readdir(directory)) {
    if (strcasecmp(entry->d_name, name) != 0 || strlen(entry->d_name) >= size) continue;
    strcpy(found, entry->d_name);
    match = true;
    if (strcmp(entry->d_name, name) == 0) break;
  }
  closedir(directory);
  return match;
}

void UpperCaseName(const char* name, char* out, size_t size) {
  size_t i = 0;
  for (; name[i] != 0 && i + 1 < size; ++i) {
    const char c = name[i];
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  out[i] = 0;
}

void RestoreTerminal() {
  if (terminalChanged) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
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
  if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // No kernel support for a rename that refuses to replace: a link fails
  // on an existing name just the same.
  if (link(source, target) != 0) return -1;
  if (unlink(source) != 0) {
    const int error = errno;
    unlink(target);
    errno = error;
    return -1;
  }
  return 0;
}

// Years DOS cannot store are clamped to its first and last second.
uint32_t PackLocalTime(time_t seconds) {
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  const int year = local.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;
  if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 |
                                              local.tm_mday);
  const uint32_t time =
      static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

time_t UnpackLocalTime(uint32_t stamp) {
  struct tm local;
  memset(&local, 0, sizeof(local));
  local.tm_year = static_cast<int>((stamp >> 25) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((stamp >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((stamp >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((stamp >> 11) & 0x1F);
  local.tm_min = static_cast<int>((stamp >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(stamp & 0x1F) * 2;
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace

void StartPosix(int argc, char** argv) {
  // The DOS command tail is the arguments joined by blanks, split again.
  char joined[256];
  size_t length = 0;
  for (int i = 1; i < argc && length < sizeof(joined); ++i) {
    if (i > 1) joined[length++] = ' ';
    for (const char* c = argv[i]; *c != 0 && length < sizeof(joined); ++c) joined[length++] = *c;
  }
  SplitCommandTail(&commandTail, joined, static_cast<uint16_t>(length));
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = OnBreak;
  sigaction(SIGINT, &action, nullptr);
  // A console that went away is a failed write, not a silent death.
  signal(SIGPIPE, SIG_IGN);
}

uint16_t OpenExistingFile(const char* name, FileHandle* handle) {
  char found[256];
  if (!FindExisting(name, found, sizeof(found))) return kFileNotFound;
  const int fd = open(found, O_RDWR);
  if (fd < 0) return DosError(errno);
  *handle = static_cast<FileHandle>(fd);
  return 0;
}

uint16_t CreateFile(const char* name, FileHandle* handle) {
  char target[256];
  if (!FindExisting(name, target, sizeof(target))) UpperCaseName(name, target, sizeof(target));
  const int fd = open(target, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return DosError(errno);
  *handle = static_cast<FileHandle>(fd);
  return 0;
}

uint16_t ReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  while (*moved < count) {
    const ssize_t got = read(handle, buffer + *moved, count - *moved);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return DosError(errno);
    if (got == 0) break;
    *moved = static_cast<uint16_t>(*moved + got);
  }
  return 0;
}

uint16_t WriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  while (*moved < count) {
    const ssize_t put = write(handle, buffer + *moved, count - *moved);
    if (put < 0 && errno == EINTR) continue;
    // A full disk takes what fits, as DOS does: the caller sees a short write.
    if (put < 0 && (errno == ENOSPC || errno == EFBIG)) break;
    if (put < 0) return DosError(errno);
    if (put == 0) break;
    *moved = static_cast<uint16_t>(*moved + put);
  }
  return 0;
}

uint16_t SeekFile(FileHandle handle, uint32_t position) {
  return lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0 ? DosError(errno) : 0;
}

uint16_t GetFileLength(FileHandle handle, uint64_t* length) {
  struct stat status;
  if (fstat(handle, &status) != 0) return DosError(errno);
  *length = static_cast<uint64_t>(status.st_size);
  return 0;
}

uint16_t CloseFile(FileHandle handle) { return close(handle) != 0 ? DosError(errno) : 0; }

uint16_t RenameFile(const char* from, const char* to) {
  char source[256];
  char existing[256];
  char target[256];
  if (!FindExisting(from, source, sizeof(source))) return kFileNotFound;
  if (FindExisting(to, existing, sizeof(existing))) return kAccessDenied;
  UpperCaseName(to, target, sizeof(target));
  if (RenameNoReplace(source, target) != 0) return errno == EEXIST ? kAccessDenied : DosError(errno);
  strcpy(renamedFrom, source);
  strcpy(renamedTo, target);
  return 0;
}

uint16_t UndoLastRename() {
  if (renamedTo[0] == 0) return kFileNotFound;
  if (RenameNoReplace(renamedTo, renamedFrom) != 0) return errno == EEXIST ? kAccessDenied : DosError(errno);
  renamedTo[0] = 0;
  return 0;
}

bool FileExists(const char* name) {
  char found[256];
  return FindExisting(name, found, sizeof(found));
}

uint16_t DeleteFile(const char* name) {
  char found[256];
  if (!FindExisting(name, found, sizeof(found))) return kFileNotFound;
  return unlink(found) != 0 ? DosError(errno) : 0;
}

uint16_t GetFileStamp(FileHandle handle, uint32_t* stamp) {
  struct stat status;
  if (fstat(handle, &status) != 0) return DosError(errno);
  *stamp = PackLocalTime(status.st_mtime);
  return 0;
}

uint16_t SetFileStamp(FileHandle handle, uint32_t stamp) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = UnpackLocalTime(stamp);
  times[1].tv_nsec = 0;
  return futimens(handle, times) != 0 ? DosError(errno) : 0;
}

uint16_t GetFreeDiskSpace(uint64_t* bytes) {
  struct statvfs status;
  if (statvfs(".", &status) != 0) return kErrorInvalidDrive;
  const uint64_t blocks = status.f_bavail;
  const uint64_t size = status.f_frsize;
  *bytes = (size != 0 && blocks > UINT64_MAX / size) ? UINT64_MAX : blocks * size;
  return 0;
}

uint8_t ArgumentCount() { return commandTail.count; }

const char* ArgumentText(uint8_t index, uint8_t* length) {
  return TailArgument(&commandTail, index, length);
}

uint16_t WriteConsole(const char* text, uint16_t length) {
  uint16_t done = 0;
  while (done < length) {
    const ssize_t put = write(STDOUT_FILENO, text + done, length - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return DosError(errno);
    if (put == 0) return kErrorShortWrite;
    done = static_cast<uint16_t>(done + put);
  }
  return 0;
}

KeyEvent PollKey(uint8_t* code) {
  // At a terminal: one key, unechoed, with Ctrl-C still a break. Elsewhere:
  // one byte. The end of input counts as a key that is not echoed. SIGINT is
  // let through only inside ppoll, so that it cannot slip in between a check
  // and a blocking read.
  const sigset_t breakSignal = BreakSignal();
  sigset_t unblocked;
  sigprocmask(SIG_BLOCK, &breakSignal, &unblocked);
  sigdelset(&unblocked, SIGINT);
  breakNoted = 0;
  breakToKeyWait = 1;
  const bool terminal = isatty(STDIN_FILENO) != 0;
  if (terminal && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
    struct termios raw = savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalChanged = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  while (!breakNoted && ppoll(&input, 1, nullptr, &unblocked) < 0 && errno == EINTR) {
  }
  unsigned char byte = kNoKey;
  ssize_t got = 0;
  if (!breakNoted) got = read(STDIN_FILENO, &byte, 1);
  RestoreTerminal();
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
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
  sigset_t pending;
  sigpending(&pending);
  const bool noted = sigismember(&pending, SIGINT) == 1;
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
