// The system calls of the POSIX host program, listed once. Every call the
// host program makes that can fail goes through the table made from this
// list (its start-up, file store, disk image, console and signal handling
// alike), so that the host-layer tests can make any one of them fail or
// deliver a signal on entry to it. The list makes the table's type, the
// system's table and the tests' names of the calls and fault installer; a
// call added here is in all four. Left out: what cannot fail (_exit, the
// signal-set helpers, strerror, time), and the C library's time
// conversions, whose reading of the zone files reports no failure to its
// caller.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

// X(name, function type), one line per call, in the order the tests print
// them.
#define BAUDLIFT_POSIX_CALLS(X)                                                                    \
  X(open, int(const char* name, int flags, mode_t mode))                                           \
  X(read, ssize_t(int fd, void* buffer, size_t count))                                             \
  X(write, ssize_t(int fd, const void* buffer, size_t count))                                      \
  X(pread, ssize_t(int fd, void* buffer, size_t count, off_t offset))                              \
  X(pwrite, ssize_t(int fd, const void* buffer, size_t count, off_t offset))                       \
  X(lseek, off_t(int fd, off_t offset, int whence))                                                \
  X(fstat, int(int fd, struct stat* status))                                                       \
  X(lstat, int(const char* name, struct stat* status))                                             \
  X(fstatat, int(int directory, const char* name, struct stat* status, int flags))                 \
  X(fsync, int(int fd))                                                                            \
  X(close, int(int fd))                                                                            \
  X(flock, int(int fd, int operation))                                                             \
  X(fcntl, int(int fd, int command, struct flock* lock))                                           \
  X(renameat2,                                                                                     \
    int(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags)) \
  X(rename, int(const char* from, const char* to))                                                 \
  X(link, int(const char* from, const char* to))                                                   \
  X(unlink, int(const char* name))                                                                 \
  X(futimens, int(int fd, const struct timespec times[2]))                                         \
  X(statvfs, int(const char* path, struct statvfs* status))                                        \
  X(opendir, DIR*(const char* path))                                                               \
  X(readdir, struct dirent*(DIR * directory))                                                      \
  X(closedir, int(DIR * directory))                                                                \
  X(chdir, int(const char* path))                                                                  \
  X(getcwd, char*(char* buffer, size_t size))                                                      \
  X(isatty, int(int fd))                                                                           \
  X(tcgetattr, int(int fd, struct termios* settings))                                              \
  X(tcsetattr, int(int fd, int when, const struct termios* settings))                              \
  X(ppoll,                                                                                         \
    int(struct pollfd * fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask))  \
  X(sigaction, int(int signal, const struct sigaction* action, struct sigaction* previous))        \
  X(sigprocmask, int(int how, const sigset_t* set, sigset_t* previous))                            \
  X(sigpending, int(sigset_t * set))                                                               \
  X(sigtimedwait, int(const sigset_t* set, siginfo_t* info, const struct timespec* timeout))       \
  X(raise, int(int signal))

namespace platform {

template <typename Function>
using CallPointer = Function*;

struct PosixCalls {
#define BAUDLIFT_POSIX_CALL_MEMBER(name, type) CallPointer<type> name;
  BAUDLIFT_POSIX_CALLS(BAUDLIFT_POSIX_CALL_MEMBER)
#undef BAUDLIFT_POSIX_CALL_MEMBER
};

// The system's own calls.
extern const PosixCalls kSystemCalls;
// The calls the host program makes; kSystemCalls unless a test replaced some.
extern PosixCalls posixCalls;

}  // namespace platform
