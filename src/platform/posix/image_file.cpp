/*
 * Turns a path into an open, locked image and a table of callbacks through which the rest of the
 * program reaches it. OpenImageFile resolves the path, opens it, settles whether it is read-only,
 * takes the locks and only then fills `file` and hands out its address. The callbacks take no
 * handle: they work on the file-scope `fd`, so they are usable only after a return of 0, and for
 * one image at a time. Failures while opening end in Fail, which writes the message and resets
 * `fd`.
 */
#include "platform/posix/image_file.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/common/host_exit_codes.h"
#include "platform/common/shown_text.h"
#include "platform/host/host_texts.h"
#include "platform/platform.h"
#include "platform/posix/calls.h"
#include "platform/posix/local_time.h"
#include "platform/posix/write_all.h"

namespace platform {
namespace {

int fd = -1;
ImageFile file = {};

// A short read goes on where it stopped: if 4096 bytes are asked for and 1000 come, the next call
// asks for 3096 at offset + 1000. End of file gives 0 and counts as a fault, so a range past the
// image's end never passes as read.
fat::Status Read(uint64_t offset, uint8_t* buffer, uint32_t count) {
  while (count > 0) {
    const ssize_t got = posixCalls.pread(fd, buffer, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return fat::kReadFault;
    buffer += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<uint32_t>(got);
  }
  return fat::kOk;
}

fat::Status Write(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  while (count > 0) {
    const ssize_t put = posixCalls.pwrite(fd, buffer, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    // A write that moves nothing ends here too; otherwise the loop would never finish.
    if (put <= 0) return fat::kWriteFault;
    buffer += put;
    offset += static_cast<uint64_t>(put);
    count -= static_cast<uint32_t>(put);
  }
  return fat::kOk;
}

fat::Status Flush() { return SyncAll(fd) == 0 ? fat::kOk : fat::kWriteFault; }

uint32_t Now() { return PackLocalTime(time(nullptr)); }

// Shift_JIS as glibc's code page 932 decodes it.
uint8_t DecodeShiftJis(const uint8_t* bytes, uint8_t count, char* utf8) {
  // Opened at the first call and kept; a failed open is kept as well, and every later call then
  // returns 0.
  static iconv_t cp932 = iconv_open("UTF-8", "CP932");
  if (cp932 == reinterpret_cast<iconv_t>(-1)) return 0;
  // For a single byte both elements are the same, and `inLeft` of 1 keeps the second from being
  // read. The byte B1 becomes three bytes of UTF-8, so `outLeft` falls from 4 to 1 and 3 is
  // returned.
  char pair[2] = {static_cast<char>(bytes[0]), static_cast<char>(bytes[count - 1])};
  char* in = pair;
  size_t inLeft = count;
  char* out = utf8;
  size_t outLeft = 4;
  // Puts the shared converter back in its initial state, so a failed earlier character cannot
  // affect this one.
  iconv(cp932, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cp932, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
    return 0;
  return static_cast<uint8_t>(4 - outLeft);
}

// "baudlift: --image FILE", the host's line, then the system's words.
uint8_t Fail(char* message, uint16_t size, const char* path, HostLine why, const char* words,
             uint8_t code) {
  ShownLine line = {message, size - 1u, 0, false};
  AppendPlain(&line, "baudlift: --image ");
  AppendShownName(&line, path);
  AppendPlain(&line, HostText(why));
  AppendPlain(&line, words);
  message[line.used++] = '\n';
  message[line.used] = 0;
  if (fd >= 0) posixCalls.close(fd);
  fd = -1;
  return code;
}

// The sector cache grows into the C library's heap as the run needs it.
uint8_t* CacheMemory(uint32_t bytes) { return static_cast<uint8_t*>(malloc(bytes)); }

}  // namespace

uint8_t OpenImageFile(const char* path, const ImageFile** image, char* message,
                      uint16_t messageSize) {
  // The user named the image: a link to it is followed, and the lock and
  // every write go to the file it leads to.
  char target[PATH_MAX];
  if (realpath(path, target) == nullptr) {
    return Fail(message, messageSize, path, HostLine::kCannotOpenImage, strerror(errno),
                kExitNoInput);
  }
  bool readOnly = false;
  // The resolved path has no link left in it, so O_NOFOLLOW refuses one put in its last place
  // since.
  fd = posixCalls.open(target, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    readOnly = true;
    fd = posixCalls.open(target, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  }
  if (fd < 0)
    return Fail(message, messageSize, path, HostLine::kCannotOpenImage, strerror(errno),
                kExitNoInput);
  struct stat st;
  if (posixCalls.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return Fail(message, messageSize, path, HostLine::kImageNotAFile, "", kExitNoInput);
  }
  // A file without write bits is a write-protected disk, for root too, who
  // could open it for writing all the same.
  if (!readOnly && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    readOnly = true;
    posixCalls.close(fd);
    fd = posixCalls.open(target, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0)
      return Fail(message, messageSize, path, HostLine::kCannotOpenImage, strerror(errno),
                  kExitNoInput);
  }
  // Both kinds of lock: an emulator may hold either.
  struct flock range = {};
  // A write lock needs a descriptor open for writing, hence the read lock here. The zeroed start
  // and length cover the whole file, however long.
  range.l_type = readOnly ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  // Both locks belong to this open of the file, so they come after the reopening above. The flock
  // is exclusive even for a read-only image.
  if (posixCalls.flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      posixCalls.fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES) {
      return Fail(message, messageSize, path, HostLine::kImageHeld, "", kExitImageLocked);
    }
    return Fail(message, messageSize, path, HostLine::kCannotOpenImage, strerror(errno),
                kExitNoInput);
  }
  // `name` keeps the caller's pointer, so `path` must outlive the use of the image.
  file = {.disk = {.read = Read,
                   .write = Write,
                   .flush = Flush,
                   .size = static_cast<uint64_t>(st.st_size),
                   .readOnly = readOnly,
                   .name = path,
                   .memory = CacheMemory},
          .now = Now,
          .shiftJis = DecodeShiftJis};
  *image = &file;
  return 0;
}

}  // namespace platform
