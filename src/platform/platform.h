// The only door from the program's core to the operating system, and the
// core's two entries, the only core functions a platform calls (at the end
// of this file): ProgramMain, the run, and ProbeDriver, which tells the
// host programs' menu what the run would find.
//
// Every file call returns a DOS-style error code: 0 for success, otherwise
// the DOS error number (2 file not found, 5 access denied, ...; 150 and up a
// critical error: 150 plus the device error number). Byte counts that move
// fewer bytes than asked are reported through `moved` with the code 0; the
// caller decides what a short transfer means. On failure no output argument
// is changed unless its call says otherwise.
#pragma once

#include <stdint.h>

namespace platform {

using FileHandle = uint16_t;

// DOS error numbers: every platform, the core and the tests use these names.
enum DosError : uint16_t {
  kErrorNone = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorInvalidDrive = 15,
  // The run time's own, beside the system's.
  kErrorShortRead = 100,
  kErrorShortWrite = 101,
  kErrorFileNotOpen = 103,
  // From here on a critical error: 150 plus the device error number.
  kErrorCriticalBase = 150,
  kErrorWriteProtected = 150,
  kErrorDriveNotReady = 152,
  kErrorWriteFault = 160,
  kErrorReadFault = 161,
  kErrorGeneralFailure = 162,
};

// Files, all named relative to the current directory.

// Opens an existing file for reading and writing; sets `handle` on success.
uint16_t OpenExistingFile(const char* name, FileHandle* handle);
// Creates the output file; sets `handle` on success. A file of that name
// that exists is never emptied or written: the new file is written under a
// name of its own beside it and takes its place, keeping its spelling, only
// at a close that succeeds. A name that must not be written through (a
// link) is refused.
uint16_t CreateFile(const char* name, FileHandle* handle);
// Read and write at the current position. `moved` is always set: the bytes
// moved, 0 on failure. Fewer than `count` with code 0 is a short transfer
// (the end of the file for a read, a full disk for a write).
uint16_t ReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved);
uint16_t WriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved);
uint16_t SeekFile(FileHandle handle, uint32_t position);
// The file's length in bytes, whatever the current position.
uint16_t GetFileLength(FileHandle handle, uint64_t* length);
// The handle is gone afterwards, also when the close reports a failure.
// Closing the file CreateFile made flushes it to the disk, then puts it in
// place. A close that fails before that leaves the file it was to replace
// as it was; the handle still names the new file for DiscardFile.
uint16_t CloseFile(FileHandle handle);
// After a failure, the file CreateFile made as `handle`: closed without
// being put in place, should it still be open, and removed; a file it was to
// replace keeps its bytes. One that has already taken that file's place is
// whole and stays. 0 when nothing of it is left but what is in place; 0
// also where a host left it under a name of its own beside the file it was
// to replace, which is whole: the host's last line names the file left.
uint16_t DiscardFile(FileHandle handle);
// Renames a closed file; fails when a file with the new name exists.
uint16_t RenameFile(const char* from, const char* to);
// Moves the file of the last successful RenameFile back to the exact name it
// had before; only a file of exactly that name refuses it.
uint16_t UndoLastRename();
uint16_t DeleteFile(const char* name);
// True when a file of that name exists; false also when that cannot be told.
bool FileExists(const char* name);
// DOS packed date/time: date word in the high 16 bits, time word in the low.
// A stamp set after the last write is kept at close.
uint16_t ReadFileStamp(FileHandle handle, uint32_t* stamp);
uint16_t WriteFileStamp(FileHandle handle, uint32_t stamp);

// Free bytes on the current drive: 0, kErrorInvalidDrive when the drive
// cannot be queried, or a critical error's code (kErrorCriticalBase and up),
// which is the drive failing rather than a lack of room.
uint16_t GetFreeDiskSpace(uint64_t* bytes);

// Command-line arguments, split by the DOS rule, numbered from 1. Past the
// last argument: an empty text.
uint8_t ArgumentCount();
const char* ArgumentText(uint8_t index, uint8_t* length);

// Console: text to standard output, written at once. 0, or the error code
// (a short write is kErrorShortWrite).
uint16_t WriteConsole(const char* text, uint16_t length);

// What one poll of the key wait found.
enum class KeyEvent : uint8_t {
  kNone,           // no key yet: poll again
  kRedirectedKey,  // a byte of redirected input, or its end (code 0)
  kConsoleKey,     // a key typed at the console
  kBreak,          // Ctrl-C or Ctrl-Break while the key wait was polling
};
// One poll for a key, without echo. `code` is set for the two key events.
// A break that comes during the poll is kBreak, and so is one noted by a
// hold in force; the poll leaves the hold as it found it.
KeyEvent PollKey(uint8_t* code);
// Writes one character to the console, unchecked. Codes 20h to 7Fh only
// (on DOS, direct console output takes FFh as an input request).
void EchoCharacter(uint8_t code);

// Console break. Outside a held stretch a break ends the program at once with
// kBreakExitCode. Between HoldBreak and ReleaseBreak a break is noted, not
// acted on; ReleaseBreak stops holding and tells whether one was noted.
// A platform holds its other requests to end the program (a shutdown, a
// closed terminal) the same way and reports them as breaks; EndProgram with
// kBreakExitCode then ends the program as that request asks.
constexpr uint8_t kBreakExitCode = 255;
void HoldBreak();
bool ReleaseBreak();

// The byte at 0000:0501 of the PC-98 BIOS work area.
uint8_t MachineByte();

[[noreturn]] void EndProgram(uint8_t exitCode);

}  // namespace platform

// The program's core. Every platform's start-up enters ProgramMain once;
// it never returns.
namespace program {
[[noreturn]] void ProgramMain();

// What the options would find in the COMM.DRV of the current folder, told
// by the same checks and searches, without a word written or a file
// changed: for the host programs' menu before a run. It may be called
// before ProgramMain; it leaves every global of the core as a run starts
// with it, so the run after it is the run without it.
enum class DriverState : uint8_t {
  kMissing,     // no COMM.DRV, or one that cannot be read
  kTooLarge,    // larger than any driver the program takes
  kCompressed,  // packed: EXPAND it first
  kUnpatched,   // /P and /N patch it
  kPatched,     // patched by this program: /B and /R undo it
  kNeither,     // the options refuse it
};
DriverState ProbeDriver(uint64_t* size);
}  // namespace program
