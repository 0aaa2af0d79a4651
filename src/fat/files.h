// Files of one folder of the mounted volume, as DOS gives them: handles,
// 8.3 names, the read-only attribute, the stamps of the directory. A change
// reaches the image in an order that a cut at any write survives: a new
// file's clusters and FAT chain, then its directory entry, then the release
// of what it replaced; a flush between the stages.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

constexpr uint8_t kMaxOpenFiles = 4;

// The folder the file calls work in (its first cluster, 0 for the root);
// closes nothing, so it is set before the first file call.
void WorkInFolder(uint32_t folder);

// New entries go into the directory sector of the file `name` where it
// has a free slot, so that a rename pair with that file is one write.
void PlaceNewEntriesBeside(const char* name);

// Read and write, as DOS opens a file; the read-only attribute refuses it.
Status OpenFile(const char* name, uint8_t* handle);
// Creates a file, or empties an existing one; `now` is its stamp until
// another is set. Its entry is written when it is closed.
Status CreateFile(const char* name, uint32_t now, uint8_t* handle);
// `moved` is always set; fewer bytes than asked with kOk is the end of the
// file (read) or of the free space (write).
Status ReadFile(uint8_t handle, uint8_t* buffer, uint32_t count, uint32_t* moved);
Status WriteFile(uint8_t handle, const uint8_t* buffer, uint32_t count, uint32_t* moved);
Status SeekFile(uint8_t handle, uint32_t position);
Status FileLength(uint8_t handle, uint32_t* length);
// A written file gets `now` as its stamp unless one was set after its last
// write. The handle is gone afterwards, also on a failure. `renamedNext`:
// the next calls rename the file PlaceNewEntriesBeside named and then this
// one, as a pair; a new entry in their sector then goes to the disk with
// the pair's write and flush (or at the next other call, or when a rename
// fails), not in a flush of its own.
Status CloseFile(uint8_t handle, uint32_t now, bool renamedNext);
// A file CreateFile made, after a failure, open or closed: its new clusters
// are freed and its entry is left as it was found, unless its close has
// already written the entry, which then stays.
Status DiscardFile(uint8_t handle);
// DOS packed stamp: date in the high 16 bits, time in the low.
Status ReadStamp(uint8_t handle, uint32_t* stamp);
Status WriteStamp(uint8_t handle, uint32_t stamp);

// A rename is one directory-entry write. The first rename of a pair (a
// file moved aside, then another into its name) waits for the second, so
// that both go in one write when their entries share a sector; any other
// call writes it first.
Status RenameFile(const char* from, const char* to);
// Moves the file of the last rename back to its old name.
Status UndoRename();
Status DeleteFile(const char* name);
bool FileExists(const char* name);
uint64_t FreeBytes();

}  // namespace fat
