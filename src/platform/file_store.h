// Where the seam's file calls go: a store of files, the host folder unless a
// host option chose another (the FAT volume inside a disk image). Each call
// keeps the contract its seam function states in platform.h; one store serves
// a whole run, so handles never cross stores.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace platform {

struct FileStore {
  uint16_t (*openExistingFile)(const char* name, FileHandle* handle);
  uint16_t (*createFile)(const char* name, FileHandle* handle);
  uint16_t (*readFile)(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved);
  uint16_t (*writeFile)(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved);
  uint16_t (*seekFile)(FileHandle handle, uint32_t position);
  uint16_t (*getFileLength)(FileHandle handle, uint64_t* length);
  uint16_t (*closeFile)(FileHandle handle);
  uint16_t (*renameFile)(const char* from, const char* to);
  uint16_t (*undoLastRename)();
  uint16_t (*deleteFile)(const char* name);
  bool (*fileExists)(const char* name);
  uint16_t (*readFileStamp)(FileHandle handle, uint32_t* stamp);
  uint16_t (*writeFileStamp)(FileHandle handle, uint32_t stamp);
  uint16_t (*getFreeDiskSpace)(uint64_t* bytes);
};

// A store's table from its functions, each named by the store's prefix and
// the call (FolderOpenExistingFile, ImageCreateFile, ...), every field by
// its name.
#define BAUDLIFT_FILE_STORE(prefix)                                                             \
  {                                                                                             \
    .openExistingFile = prefix##OpenExistingFile, .createFile = prefix##CreateFile,             \
    .readFile = prefix##ReadFile, .writeFile = prefix##WriteFile, .seekFile = prefix##SeekFile, \
    .getFileLength = prefix##GetFileLength, .closeFile = prefix##CloseFile,                     \
    .renameFile = prefix##RenameFile, .undoLastRename = prefix##UndoLastRename,                 \
    .deleteFile = prefix##DeleteFile, .fileExists = prefix##FileExists,                         \
    .readFileStamp = prefix##ReadFileStamp, .writeFileStamp = prefix##WriteFileStamp,           \
    .getFreeDiskSpace = prefix##GetFreeDiskSpace,                                               \
  }

// The files of the folder the host program works in (in the browser page,
// the files the page was given); every platform with a store defines its own.
extern const FileStore kHostFolderStore;

// From now on the file calls go to `store`, which outlives the run.
void UseFileStore(const FileStore* store);

}  // namespace platform
