// The only door from the program's core to the operating system.
//
// Every file call returns a DOS-style error code: 0 for success, otherwise
// the DOS error number (2 file not found, 5 access denied, ...). Byte counts
// that move fewer bytes than asked are reported through `moved`, not as an
// error; the caller decides what a short transfer means.
#pragma once

#include <stdint.h>

namespace platform {

using FileHandle = uint16_t;

// Error numbers of the run time's own, beside the system's.
constexpr uint16_t kErrorShortRead = 100;
constexpr uint16_t kErrorShortWrite = 101;
constexpr uint16_t kErrorFileNotOpen = 103;

// Files, all named relative to the current directory.
uint16_t OpenExistingFile(const char* name, FileHandle* handle);  // read/write
uint16_t CreateFile(const char* name, FileHandle* handle);  // create or truncate
uint16_t ReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved);
uint16_t WriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved);
uint16_t SeekFile(FileHandle handle, uint32_t position);
uint16_t GetFileLength(FileHandle handle, uint32_t* length);
uint16_t CloseFile(FileHandle handle);
// Renames a closed file; fails when a file with the new name exists.
uint16_t RenameFile(const char* from, const char* to);
uint16_t DeleteFile(const char* name);
// DOS packed date/time: date word in the high 16 bits, time word in the low.
uint16_t GetFileStamp(FileHandle handle, uint32_t* stamp);
uint16_t SetFileStamp(FileHandle handle, uint32_t stamp);

// Free bytes on the current drive; false when the drive cannot be queried.
bool GetFreeDiskSpace(uint64_t* bytes);

// Command-line arguments, split by the DOS rule, numbered from 1.
uint8_t ArgumentCount();
const char* ArgumentText(uint8_t index, uint8_t* length);

// Console: text to standard output, a key poll without echo, a character echo.
uint16_t WriteConsole(const char* text, uint16_t length);
bool PollKey(uint8_t* code);
void EchoCharacter(uint8_t code);

// The byte at 0000:0501 of the PC-98 BIOS work area.
uint8_t MachineByte();

[[noreturn]] void EndProgram(uint8_t exitCode);

}  // namespace platform
