// The DOS layer's files: INT 21h services on the current drive and
// directory.
#include "platform/common/side_name.h"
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
// The file CreateFile made, from its create until the program ends: it is
// committed before it is closed, and then takes the place of the file it
// replaces.
struct Output {
  FileHandle handle;
  bool made;
  bool open;
  char written[kMaxFileName + 1];   // the name it is written under
  char replaces[kMaxFileName + 1];  // the file it replaces, or empty
  bool replacedGone;                // that file is no longer under its name: the new one stays
};
Output output;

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

// The first side name of `name` that no file has and that is not `other`:
// 0, or the error that left none.
uint16_t FreeSideName(const char* name, const char* other, char* side) {
  for (uint8_t attempt = 0; attempt < kSideNameTries; ++attempt) {
    char made[kSideNameSize];
    MakeSideName(name, attempt, made);
    CopyName(side, made);
    bool taken = FileExists(side);
    for (uint8_t i = 0; !taken && other != nullptr && side[i] == other[i]; ++i)
      taken = side[i] == 0;
    if (!taken) return 0;
  }
  return kErrorAccessDenied;
}

// The committed output takes the place of the file it replaces. DOS renames
// never replace, and a delete that fails half-way (the kernel frees the
// chain before it writes the entry) would cost the file it deletes: the old
// file is renamed aside first, the output renamed to its name, and only then
// the old one deleted, each rename one directory write. A cut between the
// steps leaves both whole, under their names or side names.
uint16_t PutInPlace() {
  char aside[kMaxFileName + 1];
  uint16_t code = FreeSideName(output.replaces, output.written, aside);
  if (code == 0) code = Rename(output.replaces, aside);
  if (code != 0) return code;
  code = Rename(output.written, output.replaces);
  if (code != 0) {
    // Should the way back fail too, the old file lies whole under its side
    // name and the new one under its own: both stay.
    output.replacedGone = Rename(aside, output.replaces) != 0;
    return code;
  }
  output.replacedGone = true;
  return DeleteFile(aside);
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
  // An existing file is only opened for writing, to be refused as DOS
  // refuses a write to it (the read-only attribute, a folder), and closed
  // again; it is written beside, under the first side name that is free.
  output.replaces[0] = 0;
  output.written[0] = 0;
  Registers r = Request(0x3D01);
  r.dx = Offset(name);
  Dos(&r);
  const uint16_t found = Result(r);
  if (found != 0 && found != kErrorFileNotFound) return found;
  if (found == 0) {
    Registers close = Request(0x3E00);
    close.bx = r.ax;
    Call(close);
    CopyName(output.replaces, name);
    const uint16_t code = FreeSideName(name, nullptr, output.written);
    if (code != 0) return code;
  } else {
    CopyName(output.written, name);
  }
  r = Request(0x3C00);
  r.cx = 0;
  r.dx = Offset(output.written);
  Dos(&r);
  const uint16_t code = Result(r);
  if (code == 0) {
    *handle = r.ax;
    output.handle = r.ax;
    output.made = true;
    output.open = true;
    output.replacedGone = false;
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
  const bool isOutput = output.open && handle == output.handle;
  if (isOutput) {
    output.open = false;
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
  const uint16_t code = stored != 0 ? stored : close;
  if (!isOutput || code != 0 || output.replaces[0] == 0) return code;
  return PutInPlace();
}

uint16_t DiscardFile(FileHandle handle) {
  if (!output.made || handle != output.handle) return kErrorInvalidHandle;
  if (output.open) {
    output.open = false;
    // What matters is that the file goes; its close cannot keep it.
    Registers r = Request(0x3E00);
    r.bx = handle;
    Call(r);
  }
  // Once the file it replaces is gone, the new one is all there is.
  if (output.replacedGone) return 0;
  return DeleteFile(output.written);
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
