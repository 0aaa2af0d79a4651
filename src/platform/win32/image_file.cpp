#include "platform/win32/image_file.h"

#include <stdlib.h>

#include "platform/common/host_exit_codes.h"
#include "platform/common/shown_text.h"
#include "platform/host/host_texts.h"
#include "platform/platform.h"
#include "platform/win32/calls.h"
#include "platform/win32/errors.h"
#include "platform/win32/host_text.h"
#include "platform/win32/local_time.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

// A path of the longest Windows takes.
constexpr int kPathSize = 32768;
constexpr uint16_t kWordsSize = 256;

// Set only after an image has passed its checks, and kept open from then on, which is what keeps
// other programs out.
HANDLE imageHandle = INVALID_HANDLE_VALUE;
ImageFile imageFile;

bool SeekImage(uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return win32Calls.SetFilePointerEx(imageHandle, distance, nullptr, FILE_BEGIN) != 0;
}

fat::Status ReadImage(uint64_t offset, uint8_t* buffer, uint32_t count) {
  if (!SeekImage(offset)) return DeviceError(LastDosError());
  while (count > 0) {
    DWORD got = 0;
    if (!win32Calls.ReadFile(imageHandle, buffer, count, &got, nullptr))
      return DeviceError(LastDosError());
    if (got == 0) return DeviceError(kErrorShortRead);
    buffer += got;
    count -= got;
  }
  return fat::kOk;
}

fat::Status WriteImage(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  if (!SeekImage(offset)) return DeviceError(LastDosError());
  while (count > 0) {
    DWORD put = 0;
    if (!win32Calls.WriteFile(imageHandle, buffer, count, &put, nullptr)) {
      return DeviceError(LastDosError(Transfer::kWrite));
    }
    if (put == 0) return DeviceError(kErrorShortWrite);
    buffer += put;
    count -= put;
  }
  return fat::kOk;
}

fat::Status FlushImage() {
  return win32Calls.FlushFileBuffers(imageHandle) ? fat::kOk
                                                  : DeviceError(LastDosError(Transfer::kWrite));
}

uint32_t Now() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return PackLocalTime(local);
}

// Shift_JIS as Windows' code page 932 decodes it.
uint8_t DecodeShiftJis(const uint8_t* bytes, uint8_t count, char* utf8) {
  // The bytes 82 A0 become U+3042 and then the three bytes E3 81 82, so 3 is returned. No closing
  // zero is written, and bytes that are no valid character give 0.
  wchar_t wide[2];
  const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(bytes), count, wide, 2);
  if (units <= 0) return 0;
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, 4, nullptr, nullptr);
  return written > 0 ? static_cast<uint8_t>(written) : 0;
}

// "baudlift: --image FILE", the host's line, then the system's words for
// `error` when it is not 0.
uint8_t Refuse(char* text, uint16_t size, const char* path, HostLine why, DWORD error,
               uint8_t exitCode) {
  ShownLine line = {text, size - 1u, 0, false};
  AppendPlain(&line, "baudlift: --image ");
  AppendShownName(&line, path);
  AppendPlain(&line, HostText(why));
  if (error != 0) {
    char words[kWordsSize];
    ErrorWords(error, words, sizeof(words));
    AppendPlain(&line, words);
  }
  text[line.used++] = '\n';
  text[line.used] = 0;
  return exitCode;
}

// The sector cache grows into the C library's heap as the run needs it.
uint8_t* CacheMemory(uint32_t bytes) { return static_cast<uint8_t*>(malloc(bytes)); }

}  // namespace

uint8_t OpenImageFile(const char* path, const ImageFile** image, char* message,
                      uint16_t messageSize) {
  static wchar_t wide[kPathSize];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kPathSize) == 0) {
    return Refuse(message, messageSize, path, HostLine::kCannotOpenImage, GetLastError(),
                  kExitNoInput);
  }
  // An image with the read-only attribute is a write-protected disk, also
  // where the system would open it for writing (an administrator; root
  // under wine): it is opened for reading only.
  const DWORD attributes = win32Calls.GetFileAttributesW(wide);
  bool readOnly =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Shared with nobody: no other program changes the image under the run.
  HANDLE file = win32Calls.CreateFileW(wide, GENERIC_READ | (readOnly ? 0 : GENERIC_WRITE), 0,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A write-protected medium is read only too: the run stops at the create,
  // as DOS does on a write-protected disk.
  if (file == INVALID_HANDLE_VALUE && !readOnly &&
      (GetLastError() == ERROR_WRITE_PROTECT || GetLastError() == ERROR_ACCESS_DENIED)) {
    readOnly = true;
    file = win32Calls.CreateFileW(wide, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      return Refuse(message, messageSize, path, HostLine::kImageHeld, 0, kExitImageLocked);
    }
    return Refuse(message, messageSize, path, HostLine::kCannotOpenImage, error, kExitNoInput);
  }
  LARGE_INTEGER size;
  if (win32Calls.GetFileType(file) != FILE_TYPE_DISK) {
    win32Calls.CloseHandle(file);
    return Refuse(message, messageSize, path, HostLine::kImageNotAFile, 0, kExitNoInput);
  }
  if (!win32Calls.GetFileSizeEx(file, &size)) {
    const DWORD error = GetLastError();
    win32Calls.CloseHandle(file);
    return Refuse(message, messageSize, path, HostLine::kCannotOpenImage, error, kExitNoInput);
  }
  imageHandle = file;
  imageFile = {.disk = {.read = ReadImage,
                        .write = WriteImage,
                        .flush = FlushImage,
                        .size = static_cast<uint64_t>(size.QuadPart),
                        .readOnly = readOnly,
                        .name = path,
                        .memory = CacheMemory},
               .now = Now,
               .shiftJis = DecodeShiftJis};
  *image = &imageFile;
  return 0;
}

}  // namespace platform
