// The DOS layer's files: INT 21h services on the current drive and
// directory.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint16_t kMaxFileName = 128;
// From DOS 3.30 on, INT 21h 68h commits a file's data and directory entry.
constexpr uint16_t kFirstCommittingDos = 0x031E;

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

}  // namespace platform
