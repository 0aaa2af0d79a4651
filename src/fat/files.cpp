#include "fat/files.h"

#include "fat/bytes.h"
#include "fat/container.h"
#include "fat/directory.h"
#include "fat/volume.h"

namespace fat {
namespace {

// The largest piece of a gap filled in one go: a gap of 1300 bytes is written as 512, 512 and 276.
constexpr uint32_t kZeroBytes = 512;

struct OpenedFile {
  bool used;
  Entry entry;     // as it will be written at close
  uint32_t first;  // first cluster, 0 for none
  uint32_t length;
  uint32_t position;
  uint32_t replaced;  // the chain an emptied file had, released after its entry is written
  bool changed;       // the entry must be written at close
  bool fresh;         // a new entry, in a slot that was free
  bool written;       // data written since the stamp was last set
  bool created;       // made by CreateFile: it may be discarded
  bool placed;        // its entry is written: it has taken its name
  bool besideDriver;  // a new entry in the sector of the file named by PlaceNewEntriesBeside
  // walkCluster is cluster number walkStep of the chain, counted from 0. While walkCluster is 0 no
  // walk has begun, and ClusterAt starts from `first`.
  uint32_t walkStep;  // a cluster of the chain already reached
  uint32_t walkCluster;
};

// The entry keeps its index in the folder along with the old name, so the rename can be written,
// or taken back, without another search.
struct Rename {
  Entry entry;  // as found
  uint8_t newName[kNameBytes];
};

// The file calls' state: the folder they work in, its open files, and
// the renames.
struct FileCalls {
  uint32_t folder;
  uint8_t besideName[kNameBytes];
  bool besideSet;
  OpenedFile files[kMaxOpenFiles];
  Rename pendingRename;  // a first rename not written yet
  bool renamePending;
  Rename lastRename;  // the one UndoRename moves back
  bool renameDone;
  bool entryUnflushed;  // a closed file's entry, left for the rename pair's flush
};
FileCalls calls = {};

OpenedFile* Opened(uint8_t handle) {
  return handle < kMaxOpenFiles && calls.files[handle].used ? &calls.files[handle] : nullptr;
}

// Frees a chain from its head and stops at the first value outside 2..LastCluster(), so 0 or an
// end mark is kOk with nothing more to do. The step count bounds the walk on a damaged FAT.
Status ReleaseChain(uint32_t cluster) {
  for (uint32_t steps = 0; cluster >= 2 && cluster <= LastCluster(); ++steps) {
    if (steps > LastCluster()) return kChainLoops;
    uint32_t next = 0;
    // The link is read before its cluster is freed, because freeing overwrites it and the rest of
    // the chain would be lost.
    Status s = NextCluster(cluster, &next);
    if (s == kOk) s = SetNextCluster(cluster, kFreeCluster);
    if (s != kOk) return s;
    cluster = next;
  }
  return kOk;
}

Status WriteRenamed(const Rename* renames, uint8_t count) {
  Entry entries[2];
  for (uint8_t i = 0; i < count; ++i) {
    entries[i] = renames[i].entry;
    CopyBytes(entries[i].bytes, renames[i].newName, kNameBytes);
  }
  Status s = kOk;
  // A long name belongs to the old short name: it goes first, so that a cut
  // leaves the file under its old or new name, never a long name alone.
  for (uint8_t i = 0; i < count && s == kOk; ++i) {
    if (entries[i].longFirst == entries[i].index) continue;
    Entry longOnly = entries[i];
    longOnly.index = entries[i].index - 1;
    s = RemoveEntry(calls.folder, longOnly);
    if (s == kOk) s = SyncVolume();
    entries[i].longFirst = entries[i].index;
  }
  if (s == kOk) s = WriteEntries(calls.folder, entries, count);
  if (s == kOk) s = SyncVolume();
  // The entry of a closed file in that sector went out with it.
  calls.entryUnflushed = false;
  return s;
}

Status WritePendingRename() {
  if (!calls.renamePending) return kOk;
  calls.renamePending = false;
  return WriteRenamed(&calls.pendingRename, 1);
}

// A closed file's entry that waited for the rename pair, made durable by
// itself: no pair carries it.
Status FlushClosedEntry() {
  if (!calls.entryUnflushed) return kOk;
  calls.entryUnflushed = false;
  return SyncVolume();
}

// What a call other than the rename pair's finds first: the renames and
// the entries on the disk.
Status Settle() {
  const Status s = WritePendingRename();
  return s == kOk ? FlushClosedEntry() : s;
}

// The entry named `name`, with a first rename not yet written taken as done.
Status Find(const char* name, Entry* found) {
  uint8_t shortName[kNameBytes];
  if (!ToShortName(name, shortName)) return kFileNotFound;
  if (calls.renamePending && SameBytes(shortName, calls.pendingRename.newName, kNameBytes)) {
    *found = calls.pendingRename.entry;
    CopyBytes(found->bytes, calls.pendingRename.newName, kNameBytes);
    return kOk;
  }
  const Status s = FindEntry(calls.folder, shortName, found);
  if (s == kOk && calls.renamePending && found->index == calls.pendingRename.entry.index)
    return kFileNotFound;
  return s;
}

Status TakeHandle(uint8_t* handle) {
  for (uint8_t h = 0; h < kMaxOpenFiles; ++h) {
    if (!calls.files[h].used) {
      calls.files[h] = {};
      *handle = h;
      return kOk;
    }
  }
  return kTooManyOpenFiles;
}

// The cluster holding byte `position` of the file; 0 past its chain.
Status ClusterAt(OpenedFile* f, uint32_t position, uint32_t* cluster) {
  // With clusters of 2048 bytes, position 5000 lies in step 2, the third cluster.
  const uint32_t step = position / ClusterBytes();
  // Links lead forward only, so a position before the remembered cluster needs a walk from the
  // start; reading or writing on in sequence continues from where the last walk stopped.
  if (f->walkCluster == 0 || f->walkStep > step) {
    f->walkStep = 0;
    f->walkCluster = f->first;
  }
  while (f->walkCluster != 0 && f->walkStep < step) {
    uint32_t next = 0;
    const Status s = NextCluster(f->walkCluster, &next);
    if (s != kOk) return s;
    // The chain ends before the step wanted. The walk stays on its last cluster, and the step
    // comparison below gives 0.
    if (next == kEndOfChain) break;
    if (next < 2 || next > LastCluster()) return kChainLeavesVolume;
    f->walkCluster = next;
    ++f->walkStep;
  }
  *cluster = f->walkStep == step ? f->walkCluster : 0;
  return kOk;
}

// Adds a cluster holding `bytes` to the end of the chain: data first, then
// its FAT entry, then the link to it. 0 in `added` when the volume is full.
Status Extend(OpenedFile* f, const uint8_t* bytes, uint32_t count, uint32_t* added) {
  Status s = FindFreeCluster(added);
  // A full volume is kOk with `added` 0; nothing has been written yet.
  if (s != kOk || *added == 0) return s;
  s = WriteVolume(ClusterOffset(*added), bytes, count);
  // The new cluster gets its end mark before anything points to it, so a cut here leaves an unused
  // cluster and not a chain running into a free one.
  if (s == kOk) s = SetNextCluster(*added, kEndOfChain);
  if (s != kOk) return s;
  if (f->first == 0) {
    f->first = *added;
  } else {
    uint32_t last = 0;
    // The start of the last cluster in use: for a length of 4096 and clusters of 2048 this is 4095
    // / 2048 * 2048 = 2048, the second cluster.
    s = ClusterAt(f, (f->length - 1) / ClusterBytes() * ClusterBytes(), &last);
    if (s == kOk && last == 0) s = kChainShort;
    if (s == kOk) s = SetNextCluster(last, *added);
    if (s != kOk) return s;
  }
  // The walk moves to the new cluster, whose step is the number of clusters before it: 2 for a
  // length of 4096 with clusters of 2048. `length` still has its value from before the write,
  // which this relies on.
  f->walkCluster = *added;
  f->walkStep = (f->length + ClusterBytes() - 1) / ClusterBytes();
  return kOk;
}

// Expects a position no further than the length, which WriteFile arranges, because Extend can only
// append at the end. After a failure `moved` counts the pieces that were finished.
Status WriteAt(OpenedFile* f, const uint8_t* buffer, uint32_t count, uint32_t* moved) {
  *moved = 0;
  while (*moved < count) {
    const uint32_t within = f->position % ClusterBytes();
    // A piece never crosses a cluster boundary, as the next cluster may lie anywhere. 3000 bytes
    // at position 5000 with clusters of 2048 go as 1144 and then 1856.
    uint32_t piece = ClusterBytes() - within;
    if (piece > count - *moved) piece = count - *moved;
    uint32_t cluster = 0;
    Status s = kOk;
    // The length rounded up to whole clusters: a file of 5000 bytes covers 6144, so position 6143
    // is written in place and position 6144 needs a new cluster.
    const bool inChain =
        f->position < (f->length + ClusterBytes() - 1) / ClusterBytes() * ClusterBytes();
    if (inChain) {
      s = ClusterAt(f, f->position, &cluster);
      if (s == kOk && cluster == 0) s = kChainShort;
      if (s == kOk) s = WriteVolume(ClusterOffset(cluster) + within, buffer + *moved, piece);
    } else {
      s = Extend(f, buffer + *moved, piece, &cluster);
      // The volume is full: kOk with `moved` below `count` tells the caller so.
      if (s == kOk && cluster == 0) return kOk;
    }
    if (s != kOk) return s;
    *moved += piece;
    f->position += piece;
    if (f->position > f->length) f->length = f->position;
    f->changed = true;
    f->written = true;
  }
  return kOk;
}

// The first cluster and the length are kept in the OpenedFile and enter the entry's bytes here, at
// close.
void PutEntryFields(OpenedFile* f) {
  PutLe16(f->entry.bytes + kDirFirstCluster, static_cast<uint16_t>(f->first));
  PutLe32(f->entry.bytes + kDirFileSize, f->length);
}

}  // namespace

void WorkInFolder(uint32_t chosen) {
  calls.folder = chosen;
  calls.besideSet = false;
  for (auto& f : calls.files) f.used = false;
  calls.renamePending = false;
  calls.renameDone = false;
  calls.entryUnflushed = false;
}

void PlaceNewEntriesBeside(const char* name) {
  calls.besideSet = ToShortName(name, calls.besideName);
}

Status OpenFile(const char* name, uint8_t* handle) {
  Status s = Settle();
  Entry found;
  if (s == kOk) s = Find(name, &found);
  if (s != kOk) return s;
  if (found.bytes[kDirAttr] & (kAttrFolder | kAttrReadOnly)) return kAccessDenied;
  s = TakeHandle(handle);
  if (s != kOk) return s;
  OpenedFile& f = calls.files[*handle];
  f.used = true;
  f.entry = found;
  f.first = EntryCluster(found);
  f.length = EntrySize(found);
  return kOk;
}

Status CreateFile(const char* name, uint32_t now, uint8_t* handle) {
  Status s = Settle();
  if (s != kOk) return s;
  if (DiskReadOnly()) return kWriteProtected;
  Entry found;
  s = Find(name, &found);
  if (s != kOk && s != kFileNotFound) return s;
  const bool exists = s == kOk;
  if (exists && (found.bytes[kDirAttr] & (kAttrFolder | kAttrReadOnly | kAttrVolume)))
    return kAccessDenied;
  uint8_t h = 0;
  s = TakeHandle(&h);
  if (s != kOk) return s;
  bool nearDriver = false;
  if (!exists) {
    uint32_t taken[kMaxOpenFiles];
    uint8_t count = 0;
    for (const auto& f : calls.files) {
      if (f.used) taken[count++] = f.entry.index;
    }
    uint32_t near = kNoEntry;
    Entry beside;
    if (calls.besideSet && FindEntry(calls.folder, calls.besideName, &beside) == kOk)
      near = beside.index;
    uint32_t index = 0;
    s = FindFreeEntry(calls.folder, taken, count, near, &index);
    if (s != kOk) return s;
    const uint32_t perSector = SectorBytes() / kEntryBytes;
    nearDriver = near != kNoEntry && index / perSector == near / perSector;
    found = {};
    found.index = index;
    found.longFirst = index;
    ToShortName(name, found.bytes);
  }
  OpenedFile& f = calls.files[h];
  f.used = true;
  f.entry = found;
  f.replaced = exists ? EntryCluster(found) : 0;
  f.fresh = !exists;
  f.created = true;
  f.besideDriver = nearDriver;
  f.entry.bytes[kDirAttr] =
      exists ? static_cast<uint8_t>(found.bytes[kDirAttr] & ~kAttrReadOnly) : kAttrArchive;
  PutLe16(f.entry.bytes + kDirWriteTime, static_cast<uint16_t>(now));
  PutLe16(f.entry.bytes + kDirWriteDate, static_cast<uint16_t>(now >> 16));
  f.changed = true;
  *handle = h;
  return kOk;
}

Status ReadFile(uint8_t handle, uint8_t* buffer, uint32_t count, uint32_t* moved) {
  *moved = 0;
  OpenedFile* f = Opened(handle);
  if (f == nullptr) return kInvalidHandle;
  if (f->position >= f->length) return kOk;
  // Cut to what is left: 300 bytes asked at position 900 of a 1000-byte file give 100.
  if (count > f->length - f->position) count = f->length - f->position;
  while (*moved < count) {
    const uint32_t within = f->position % ClusterBytes();
    uint32_t piece = ClusterBytes() - within;
    if (piece > count - *moved) piece = count - *moved;
    uint32_t cluster = 0;
    Status s = ClusterAt(f, f->position, &cluster);
    // The length promises a cluster that the chain does not have.
    if (s == kOk && cluster == 0) s = kChainShort;
    if (s == kOk) s = ReadVolume(ClusterOffset(cluster) + within, buffer + *moved, piece);
    if (s != kOk) {
      *moved = 0;
      return s;
    }
    *moved += piece;
    f->position += piece;
  }
  return kOk;
}

Status WriteFile(uint8_t handle, const uint8_t* buffer, uint32_t count, uint32_t* moved) {
  *moved = 0;
  OpenedFile* f = Opened(handle);
  if (f == nullptr) return kInvalidHandle;
  Status s = Settle();
  if (s != kOk) return s;
  // Writing past the end first fills the gap with zeros.
  while (f->position > f->length) {
    static const uint8_t zeros[kZeroBytes] = {};
    const uint32_t target = f->position;
    f->position = f->length;
    uint32_t gap = target - f->length;
    if (gap > kZeroBytes) gap = kZeroBytes;
    uint32_t filled = 0;
    s = WriteAt(f, zeros, gap, &filled);
    const bool full = filled < gap;
    f->position = full ? f->length : target;
    if (s != kOk || full) return s;
  }
  return WriteAt(f, buffer, count, moved);
}

Status SeekFile(uint8_t handle, uint32_t position) {
  OpenedFile* f = Opened(handle);
  if (f == nullptr) return kInvalidHandle;
  // Any position is taken, also past the end: a read there gives no bytes, and a write fills the
  // gap first.
  f->position = position;
  return kOk;
}

Status FileLength(uint8_t handle, uint32_t* length) {
  OpenedFile* f = Opened(handle);
  if (f == nullptr) return kInvalidHandle;
  *length = f->length;
  return kOk;
}

Status CloseFile(uint8_t handle, uint32_t now, bool renamedNext) {
  OpenedFile* f = Opened(handle);
  if (f == nullptr) return kInvalidHandle;
  f->used = false;
  if (!f->changed) return kOk;
  if (f->written) {
    PutLe16(f->entry.bytes + kDirWriteTime, static_cast<uint16_t>(now));
    PutLe16(f->entry.bytes + kDirWriteDate, static_cast<uint16_t>(now >> 16));
  }
  PutEntryFields(f);
  Status s = SyncVolume();
  if (s == kOk && f->fresh) s = KeepEndAfter(calls.folder, f->entry.index);
  if (s == kOk) s = WriteEntries(calls.folder, &f->entry, 1);
  if (s == kOk) f->placed = true;
  // The rename pair that follows writes this sector again, with the entry
  // in it, and flushes both: an entry that never replaced a chain needs no
  // flush of its own.
  if (s == kOk && renamedNext && f->besideDriver && f->replaced == 0) {
    calls.entryUnflushed = true;
    return kOk;
  }
  if (s == kOk) s = SyncVolume();
  if (s == kOk && f->replaced != 0) {
    s = ReleaseChain(f->replaced);
    if (s == kOk) s = SyncVolume();
  }
  return s;
}

Status DiscardFile(uint8_t handle) {
  if (handle >= kMaxOpenFiles || !calls.files[handle].created) return kInvalidHandle;
  OpenedFile* f = &calls.files[handle];
  f->used = false;
  f->created = false;
  if (f->placed || f->first == 0) return kOk;
  Status s = ReleaseChain(f->first);
  if (s == kOk) s = FlushDisk();
  return s;
}

Status ReadStamp(uint8_t handle, uint32_t* stamp) {
  OpenedFile* f = Opened(handle);
  if (f == nullptr) return kInvalidHandle;
  *stamp = (static_cast<uint32_t>(Le16(f->entry.bytes + kDirWriteDate)) << 16) |
           Le16(f->entry.bytes + kDirWriteTime);
  return kOk;
}

Status WriteStamp(uint8_t handle, uint32_t stamp) {
  OpenedFile* f = Opened(handle);
  if (f == nullptr) return kInvalidHandle;
  if (DiskReadOnly()) return kWriteProtected;
  PutLe16(f->entry.bytes + kDirWriteTime, static_cast<uint16_t>(stamp));
  PutLe16(f->entry.bytes + kDirWriteDate, static_cast<uint16_t>(stamp >> 16));
  f->changed = true;
  // Makes CloseFile keep this stamp; a later write sets the flag again, and the close then puts
  // its own.
  f->written = false;
  return kOk;
}

namespace {

Status RenameOrWait(const char* from, const char* to) {
  uint8_t toName[kNameBytes];
  if (!ToShortName(to, toName)) return kAccessDenied;
  if (DiskReadOnly()) return kWriteProtected;
  const bool second =
      calls.renamePending && SameBytes(toName, calls.pendingRename.entry.bytes, kNameBytes);
  if (!second) {
    const Status s = WritePendingRename();
    if (s != kOk) return s;
  }
  Entry found;
  Status s = Find(from, &found);
  if (s != kOk) return s;
  if (found.bytes[kDirAttr] & kAttrVolume) return kFileNotFound;
  Entry clash;
  s = Find(to, &clash);
  if (s == kOk) return kAccessDenied;
  if (s != kFileNotFound) return s;
  Rename rename = {found, {}};
  CopyBytes(rename.newName, toName, kNameBytes);
  if (!second) {
    calls.lastRename = rename;
    calls.renameDone = true;
    calls.pendingRename = rename;
    calls.renamePending = true;
    return kOk;
  }
  // Until the pair is written, an undo puts the first entry back as found.
  const Rename pair[2] = {calls.pendingRename, rename};
  calls.renamePending = false;
  s = WriteRenamed(pair, 2);
  if (s == kOk) calls.lastRename = rename;
  return s;
}

}  // namespace

Status RenameFile(const char* from, const char* to) {
  const Status s = RenameOrWait(from, to);
  if (s == kOk) return kOk;
  // A rename refused or failed leaves a closed file's entry no pair to go
  // out with: it is flushed before the error is answered.
  const Status flushed = FlushClosedEntry();
  return flushed == kOk ? s : flushed;
}

Status UndoRename() {
  if (!calls.renameDone) return kFileNotFound;
  calls.renameDone = false;
  if (calls.renamePending) {
    calls.renamePending = false;
    return kOk;
  }
  Entry back = calls.lastRename.entry;
  back.longFirst = back.index;
  Entry now;
  uint8_t oldName[kNameBytes];
  CopyBytes(oldName, calls.lastRename.entry.bytes, kNameBytes);
  Status s = FindEntry(calls.folder, oldName, &now);
  if (s == kOk) return kAccessDenied;
  if (s != kFileNotFound) return s;
  s = WriteEntries(calls.folder, &back, 1);
  return s == kOk ? SyncVolume() : s;
}

Status DeleteFile(const char* name) {
  Status s = Settle();
  Entry found;
  if (s == kOk) s = Find(name, &found);
  if (s != kOk) return s;
  if (found.bytes[kDirAttr] & (kAttrFolder | kAttrVolume)) return kFileNotFound;
  if (found.bytes[kDirAttr] & kAttrReadOnly) return kAccessDenied;
  if (DiskReadOnly()) return kWriteProtected;
  s = RemoveEntry(calls.folder, found);
  if (s == kOk) s = SyncVolume();
  if (s == kOk) s = ReleaseChain(EntryCluster(found));
  if (s == kOk) s = SyncVolume();
  return s;
}

bool FileExists(const char* name) {
  if (Settle() != kOk) return false;
  Entry found;
  return Find(name, &found) == kOk;
}

uint64_t FreeBytes() { return static_cast<uint64_t>(FreeClusters()) * ClusterBytes(); }

}  // namespace fat
