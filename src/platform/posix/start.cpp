#include "platform/posix/start.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/shown_text.h"
#include "platform/host/host_start.h"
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

void EnterFolder(const char* folder) {
  if (posixCalls.chdir(folder) == 0) return;
  const char* reason = strerror(errno);
  char shown[kShownFolderBytes];
  ShownLine line = {shown, sizeof(shown), 0, false};
  AppendShownName(&line, folder);
  WriteAllTo(STDERR_FILENO, "baudlift: --in ");
  WriteAllTo(STDERR_FILENO, shown);
  WriteAllTo(STDERR_FILENO, ": ");
  WriteAllTo(STDERR_FILENO, reason);
  EndWith(STDERR_FILENO, "\n", kExitNoInput);
}

constexpr HostStartCalls kPosixStart = {
    .write = WriteOn,
    .endWith = EndWithOn,
    .openImage = OpenImageFile,
    .enterFolder = EnterFolder,
    .pathKind = KindOf,
    .separators = "/",
};

void IgnoreSignal(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_IGN;
  posixCalls.sigaction(signal, &action, nullptr);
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
  StartHost(argc, argv, kPosixStart);
}

}  // namespace platform
