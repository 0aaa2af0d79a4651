// Every system call of the host layer goes through this table, so that the
// host-layer tests can make any one of them fail.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

namespace platform {

struct PosixCalls {
  int (*open)(const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*lstat)(const char* name, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*close)(int fd);
  int (*renameat2)(int fromDirectory, const char* from, int toDirectory, const char* to,
                   unsigned int flags);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* name);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*statvfs)(const char* path, struct statvfs* status);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* directory);
  int (*closedir)(DIR* directory);
  int (*isatty)(int fd);
  int (*tcgetattr)(int fd, struct termios* settings);
  int (*tcsetattr)(int fd, int when, const struct termios* settings);
  int (*ppoll)(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
               const sigset_t* mask);
};

// The system's own calls.
extern const PosixCalls kSystemCalls;
// The calls the host layer makes; kSystemCalls unless a test replaced some.
extern PosixCalls posixCalls;

}  // namespace platform
