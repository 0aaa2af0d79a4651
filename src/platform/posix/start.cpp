#include "platform/posix/start.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/host_exit_codes.h"
#include "platform/common/shown_text.h"
#include "platform/host/host_start.h"
#include "platform/host/host_texts.h"
#include "platform/posix/calls.h"
#include "platform/posix/console.h"
#include "platform/posix/folder_store.h"
#include "platform/posix/image_file.h"

namespace platform {
namespace {

// A folder name as text: four bytes for each byte shown as \xNN.
constexpr size_t kShownFolderBytes = 4 * PATH_MAX;

void WriteAllTo(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t put = posixCalls.write(fd, text, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    left -= static_cast<size_t>(put);
  }
}

[[noreturn]] void EndWith(int fd, const char* text, int exitCode) {
  WriteAllTo(fd, text);
  _exit(exitCode);
}

int DescriptorOf(HostStream stream) {
  return stream == HostStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

void WriteOn(HostStream stream, const char* text) { WriteAllTo(DescriptorOf(stream), text); }

void EndWithOn(HostStream stream, const char* text, int exitCode) {
  EndWith(DescriptorOf(stream), text, exitCode);
}

PathKind KindOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return PathKind::kNone;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kNone;
}

// "baudlift: LEAD FOLDER" and `line`, then the system's words, if any.
void WriteFolderLine(const char* lead, const char* folder, HostLine line, const char* words) {
  char shown[kShownFolderBytes];
  ShownLine text = {shown, sizeof(shown), 0, false};
  AppendShownName(&text, folder);
  WriteAllTo(STDERR_FILENO, "baudlift: ");
  WriteAllTo(STDERR_FILENO, lead);
  WriteAllTo(STDERR_FILENO, shown);
  WriteAllTo(STDERR_FILENO, HostText(line));
  WriteAllTo(STDERR_FILENO, words);
  WriteAllTo(STDERR_FILENO, "\n");
}

void EnterFolder(const char* folder) {
  if (posixCalls.chdir(folder) == 0) return;
  WriteFolderLine("--in ", folder, HostLine::kCannotEnterFolder, strerror(errno));
  _exit(kExitNoInput);
}

// The folder as a line names it: the --in text, or the current folder.
const char* NamedFolder(const char* folder, char* path, size_t size) {
  if (folder != nullptr) return folder;
  folder = posixCalls.getcwd(path, size);
  return folder != nullptr ? folder : ".";
}

// The folder's lock: an exclusive flock on a descriptor of the folder, held
// until the process ends, which drops it whatever way it ends. A start made
// again in the same process, or in a forked copy of it (the tests' runs),
// keeps the lock it holds on the same folder and lets go of one on another.
int folderLock = -1;

bool SameFolder(int fd, const struct stat& here) {
  struct stat status;
  return posixCalls.fstat(fd, &status) == 0 && status.st_dev == here.st_dev &&
         status.st_ino == here.st_ino;
}

// A folder that cannot be locked for another reason than another run
// holding it (no read permission, a file system without locks) is worked
// in all the same, and the run says so.
void LockFolder(const char* folder) {
  char path[PATH_MAX];
  const int fd = posixCalls.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    const char* words = strerror(errno);
    WriteFolderLine("", NamedFolder(folder, path, sizeof(path)), HostLine::kFolderNotLocked, words);
    return;
  }
  if (folderLock >= 0) {
    struct stat here;
    if (posixCalls.fstat(fd, &here) == 0 && SameFolder(folderLock, here)) {
      posixCalls.close(fd);
      return;
    }
    posixCalls.flock(folderLock, LOCK_UN);
    posixCalls.close(folderLock);
  }
  folderLock = fd;
  while (posixCalls.flock(folderLock, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      const char* words = strerror(errno);
      WriteFolderLine("", NamedFolder(folder, path, sizeof(path)), HostLine::kFolderNotLocked,
                      words);
      return;
    }
    WriteFolderLine("", NamedFolder(folder, path, sizeof(path)), HostLine::kFolderInUse, "");
    _exit(kExitFolderInUse);
  }
}

constexpr HostStartCalls kPosixStart = {
    .write = WriteOn,
    .endWith = EndWithOn,
    .openImage = OpenImageFile,
    .enterFolder = EnterFolder,
    .pathKind = KindOf,
    .separators = "/",
    .lockFolder = LockFolder,
};

void IgnoreSignal(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_IGN;
  posixCalls.sigaction(signal, &action, nullptr);
}

// The language of the user's messages: the first of LC_ALL, LC_MESSAGES
// and LANG that is set, as the C library takes them.
bool JapaneseUser() {
  constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : kNames) {
    const char* value = getenv(name);
    if (value != nullptr && *value != 0) return IsJapaneseLocale(value);
  }
  return false;
}

}  // namespace

void StartPosix(int argc, char** argv) {
  // The handlers come first, so that a signal at any later instant is one
  // the program handles; the break's first of all.
  InstallSignalHandlers();
  ResetFolderStore();
  // A console that went away is a failed write, not a silent death; so is
  // a file that reaches the size limit.
  IgnoreSignal(SIGPIPE);
  IgnoreSignal(SIGXFSZ);
  ChooseHostLanguage(LanguageOf(getenv("BAUDLIFT_LANG"), JapaneseUser()));
  StartHost(argc, argv, kPosixStart);
}

}  // namespace platform
