// The DOS implementation: INT 21h services on the current drive and
// directory, the console on handles 0 and 1, the machine byte from the BIOS
// work area. Built 16-bit, tiny model: every pointer's low 16 bits are its
// offset in the one segment DS = ES = SS = CS.
#include <stddef.h>

#include "platform/command_tail.h"
#include "platform/platform.h"

extern "C" {
// Set by the INT 24h handler: 8000h plus the device error number. Cleared
// before every INT 21h call, so that it belongs to the call just made.
volatile uint16_t DosCriticalError;
// While DosBreakHeld is not 0 the INT 23h handler sets DosBreakNoted and
// lets DOS go on with the call, instead of ending the program.
volatile uint8_t DosBreakHeld;
volatile uint8_t DosBreakNoted;
// The DOS version, major number in the high byte, set by the start-up.
uint16_t DosVersion;
void DosCriticalHandler();
// Gives the rest of the time slice away, every register kept.
void DosIdle();
[[noreturn]] void DosMain();
}

namespace platform {
namespace {

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;
constexpr uint16_t kCriticalRecorded = 0x8000;
constexpr uint16_t kPspCommandTail = 0x80;
constexpr uint16_t kMachineByteOffset = 0x0501;
constexpr uint8_t kDirectConsoleInput = 0xFF;
constexpr uint16_t kDeviceBit = 0x0080;
constexpr uint16_t kConsoleInputBit = 0x0001;
constexpr uint8_t kNoKey = 0x00;
constexpr uint16_t kMaxFileName = 128;
// From DOS 3.30 on, INT 21h 68h commits a file's data and directory entry.
constexpr uint16_t kFirstCommittingDos = 0x031E;

struct Registers {
  uint16_t ax, bx, cx, dx, si, di, flags;
};

// The names of the last successful rename, for its undo.
char renamedFrom[kMaxFileName + 1];
char renamedTo[kMaxFileName + 1];
// The handle of the file CreateFile made, while it is open: it is committed
// before it is closed.
FileHandle createdHandle;
bool createdOpen;

void CopyName(char* to, const char* from) {
  uint16_t i = 0;
  for (; i < kMaxFileName && from[i] != 0; ++i) to[i] = from[i];
  to[i] = 0;
}

uint16_t Offset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// One INT 21h call: registers in and out through one structure. EBP, which
// may hold the structure's address, is kept on the stack across the call:
// DOS keeps only the lower halves of the registers it is given, a resident
// program on INT 21h may not even keep those.
void Dos(Registers* r) {
  uint16_t flags;
  DosCriticalError = 0;
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x21\n\t"
      "popl %%ebp\n\t"
      "pushfw\n\t"
      "popw %[flags]"
      : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si),
        "+D"(r->di), [flags] "=rm"(flags)
      :
      : "memory", "cc");
  r->flags = flags;
}

// For a critical error that the INT 24h handler failed during the last
// call, 150 plus the device error number; else 0.
uint16_t CriticalError() {
  const uint16_t critical = DosCriticalError;
  if ((critical & kCriticalRecorded) == 0) return 0;
  return static_cast<uint16_t>(kErrorCriticalBase + (critical & 0xFF));
}

// The call's error code: 0, the critical error, or the DOS error in AX.
uint16_t Result(const Registers& r) {
  if ((r.flags & kCarryFlag) == 0) return 0;
  const uint16_t critical = CriticalError();
  return critical != 0 ? critical : r.ax;
}

uint16_t Call(Registers r) {
  Dos(&r);
  return Result(r);
}

Registers Request(uint16_t ax) {
  Registers r = {};
  r.ax = ax;
  return r;
}

// Write-behind caches hold nothing back: a file committed before its close,
// the buffers written out after a rename. Done from DOS 3.30 on, where
// commit exists.
bool KeepsFilesDurable() { return DosVersion >= kFirstCommittingDos; }

// The disk reset writes out every buffer; it reports nothing itself, but a
// write it makes that fails is a critical error: then its code.
uint16_t ResetDisk() {
  if (!KeepsFilesDurable()) return 0;
  Registers r = Request(0x0D00);
  Dos(&r);
  return CriticalError();
}

uint16_t Rename(const char* from, const char* to) {
  Registers r = Request(0x5600);
  r.dx = Offset(from);
  r.di = Offset(to);
  const uint16_t code = Call(r);
  // The rename stands as DOS reports it: the names the core acts on next
  // are those DOS now shows.
  ResetDisk();
  return code;
}

void SetVector(uint8_t number, void (*handler)()) {
  Registers r = Request(static_cast<uint16_t>(0x2500 | number));
  r.dx = Offset(reinterpret_cast<const void*>(handler));
  Dos(&r);
}

uint16_t Seek(FileHandle handle, uint8_t origin, uint32_t offset, uint32_t* position) {
  Registers r = Request(static_cast<uint16_t>(0x4200 | origin));
  r.bx = handle;
  r.cx = static_cast<uint16_t>(offset >> 16);
  r.dx = static_cast<uint16_t>(offset);
  Dos(&r);
  const uint16_t code = Result(r);
  if (code == 0 && position != nullptr) *position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return code;
}

uint16_t Transfer(uint16_t function, FileHandle handle, const void* buffer, uint16_t count,
                  uint16_t* moved) {
  Registers r = Request(function);
  r.bx = handle;
  r.cx = count;
  r.dx = Offset(buffer);
  Dos(&r);
  const uint16_t code = Result(r);
  *moved = code == 0 ? r.ax : 0;
  return code;
}

// The device information word of standard input; 0, a file, when the
// query fails.
uint16_t InputInformation() {
  Registers r = Request(0x4400);
  r.bx = 0;
  Dos(&r);
  return (r.flags & kCarryFlag) == 0 ? r.dx : 0;
}

// True when standard input is a file that has been read to its end.
bool InputAtEnd() {
  Registers r = Request(0x4406);
  r.bx = 0;
  Dos(&r);
  return (r.flags & kCarryFlag) == 0 && (r.ax & 0xFF) == 0;
}

void CopyCommandTail() {
  const volatile uint8_t* psp = reinterpret_cast<const volatile uint8_t*>(kPspCommandTail);
  char text[128];
  uint8_t length = psp[0];
  if (length > 126) length = 126;
  for (uint8_t i = 0; i < length; ++i) text[i] = static_cast<char>(psp[1 + i]);
  TakeCommandTail(text, length);
}

// One poll of direct console input: true with the byte when there is one.
bool ReadInput(uint8_t* code) {
  Registers r = Request(0x0600);
  r.dx = kDirectConsoleInput;
  Dos(&r);
  if ((r.flags & kZeroFlag) != 0) return false;
  *code = static_cast<uint8_t>(r.ax);
  return true;
}

}  // namespace

uint16_t OpenExistingFile(const char* name, FileHandle* handle) {
  Registers r = Request(0x3D02);
  r.dx = Offset(name);
  Dos(&r);
  const uint16_t code = Result(r);
  if (code == 0) *handle = r.ax;
  return code;
}

uint16_t CreateFile(const char* name, FileHandle* handle) {
  Registers r = Request(0x3C00);
  r.cx = 0;
  r.dx = Offset(name);
  Dos(&r);
  const uint16_t code = Result(r);
  if (code == 0) {
    *handle = r.ax;
    createdHandle = r.ax;
    createdOpen = true;
  }
  return code;
}

uint16_t ReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  return Transfer(0x3F00, handle, buffer, count, moved);
}

uint16_t WriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved) {
  return Transfer(0x4000, handle, buffer, count, moved);
}

uint16_t SeekFile(FileHandle handle, uint32_t position) {
  return Seek(handle, 0, position, nullptr);
}

uint16_t GetFileLength(FileHandle handle, uint64_t* length) {
  uint32_t here = 0;
  uint32_t end = 0;
  uint16_t code = Seek(handle, 1, 0, &here);
  if (code == 0) code = Seek(handle, 2, 0, &end);
  if (code == 0) code = Seek(handle, 0, here, nullptr);
  if (code == 0) *length = end;
  return code;
}

// The file CreateFile made reaches the disk before it is closed: first the
// buffers, which hold its allocation, then the commit, which writes its
// directory entry. A kernel that writes the entry before the allocation at
// a commit or close would otherwise leave, cut off between the two, an
// entry with the file's full length over clusters still free. A failure of
// either is the close's: the file may not be on the disk.
uint16_t CloseFile(FileHandle handle) {
  uint16_t stored = 0;
  if (createdOpen && handle == createdHandle) {
    createdOpen = false;
    stored = ResetDisk();
    if (KeepsFilesDurable()) {
      Registers r = Request(0x6800);
      r.bx = handle;
      const uint16_t commit = Call(r);
      if (stored == 0) stored = commit;
    }
  }
  Registers r = Request(0x3E00);
  r.bx = handle;
  const uint16_t close = Call(r);
  return stored != 0 ? stored : close;
}

uint16_t RenameFile(const char* from, const char* to) {
  const uint16_t code = Rename(from, to);
  if (code == 0) {
    CopyName(renamedFrom, from);
    CopyName(renamedTo, to);
  }
  return code;
}

uint16_t UndoLastRename() { return Rename(renamedTo, renamedFrom); }

bool FileExists(const char* name) {
  Registers r = Request(0x4300);
  r.dx = Offset(name);
  return Call(r) == 0;
}

uint16_t DeleteFile(const char* name) {
  Registers r = Request(0x4100);
  r.dx = Offset(name);
  return Call(r);
}

uint16_t ReadFileStamp(FileHandle handle, uint32_t* stamp) {
  Registers r = Request(0x5700);
  r.bx = handle;
  Dos(&r);
  const uint16_t code = Result(r);
  if (code == 0) *stamp = static_cast<uint32_t>(r.dx) << 16 | r.cx;
  return code;
}

uint16_t WriteFileStamp(FileHandle handle, uint32_t stamp) {
  Registers r = Request(0x5701);
  r.bx = handle;
  r.cx = static_cast<uint16_t>(stamp);
  r.dx = static_cast<uint16_t>(stamp >> 16);
  return Call(r);
}

// 36h answers FFFFh for a drive it cannot query; the critical-error record
// tells a failing drive from a missing one.
uint16_t GetFreeDiskSpace(uint64_t* bytes) {
  Registers r = Request(0x3600);
  r.dx = 0;
  Dos(&r);
  if (r.ax == 0xFFFF) {
    const uint16_t critical = CriticalError();
    return critical != 0 ? critical : kErrorInvalidDrive;
  }
  *bytes = static_cast<uint64_t>(static_cast<uint32_t>(r.ax) * r.cx) * r.bx;
  return 0;
}

uint16_t WriteConsole(const char* text, uint16_t length) {
  uint16_t moved = 0;
  const uint16_t code = Transfer(0x4000, 1, text, length, &moved);
  return code == 0 && moved != length ? kErrorShortWrite : code;
}

KeyEvent PollKey(uint8_t* code) {
  // With BREAK ON, DOS checks for Ctrl-C in the calls below: such a break is
  // noted for the key wait, which shows the cursor again first, as is one a
  // hold in force has noted already.
  const uint8_t held = DosBreakHeld;
  if (held == 0) DosBreakNoted = 0;
  DosBreakHeld = 1;
  const uint16_t input = InputInformation();
  const bool console = (input & (kDeviceBit | kConsoleInputBit)) == (kDeviceBit | kConsoleInputBit);
  KeyEvent event = KeyEvent::kNone;
  if ((input & kDeviceBit) == 0 && InputAtEnd()) {
    *code = kNoKey;
    event = KeyEvent::kRedirectedKey;
  } else if (ReadInput(code)) {
    event = KeyEvent::kRedirectedKey;
    if (console) {
      // A key may send several bytes (an extended key, a function key, a
      // front end's text): the one key is taken, the rest dropped.
      uint8_t rest;
      while (ReadInput(&rest)) {
      }
      event = KeyEvent::kConsoleKey;
    }
  } else {
    DosIdle();
  }
  DosBreakHeld = held;
  return DosBreakNoted != 0 ? KeyEvent::kBreak : event;
}

void EchoCharacter(uint8_t code) {
  Registers r = Request(0x0600);
  r.dx = code;
  Dos(&r);
}

void HoldBreak() {
  DosBreakNoted = 0;
  DosBreakHeld = 1;
}

bool ReleaseBreak() {
  DosBreakHeld = 0;
  return DosBreakNoted != 0;
}

uint8_t MachineByte() {
  uint8_t value;
  asm volatile(
      "xorw %%ax, %%ax\n\t"
      "movw %%ax, %%fs\n\t"
      "movb %%fs:%c[offset], %[value]"
      : [value] "=q"(value)
      : [offset] "i"(kMachineByteOffset)
      : "ax");
  return value;
}

void EndProgram(uint8_t exitCode) {
  Registers r = Request(static_cast<uint16_t>(0x4C00 | exitCode));
  Dos(&r);
  __builtin_unreachable();
}

}  // namespace platform

// The compiler may call these for copies and fills.
extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  void* d = destination;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t count) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return destination;
}

extern "C" void DosMain() {
  // Before any call that could use the DTA, which shares PSP:80h.
  platform::CopyCommandTail();
  platform::SetVector(0x24, DosCriticalHandler);
  app::ProgramMain();
}
