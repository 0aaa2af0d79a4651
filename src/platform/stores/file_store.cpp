// The seam's file calls of the host platforms, each handed to the store in
// use.
#include "platform/file_store.h"

namespace platform {
namespace {

// The table that each call below goes through. It starts as the host's own folders, so the calls
// work without any UseFileStore, and its first value is an address constant, in place before any
// code runs.
const FileStore* store = &kHostFolderStore;

}  // namespace

// Keeps the pointer alone, so the table must live as long as it is in use. Nothing is carried over
// from the store before: a handle means something only to the store that gave it, so a switch
// belongs before the first open.
void UseFileStore(const FileStore* chosen) { store = chosen; }

uint16_t OpenExistingFile(const char* name, FileHandle* handle) {
  return store->openExistingFile(name, handle);
}

uint16_t CreateFile(const char* name, FileHandle* handle) {
  return store->createFile(name, handle);
}

uint16_t ReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  return store->readFile(handle, buffer, count, moved);
}

uint16_t WriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved) {
  return store->writeFile(handle, buffer, count, moved);
}

uint16_t SeekFile(FileHandle handle, uint32_t position) {
  return store->seekFile(handle, position);
}

uint16_t GetFileLength(FileHandle handle, uint64_t* length) {
  return store->getFileLength(handle, length);
}

uint16_t CloseFile(FileHandle handle) { return store->closeFile(handle); }

uint16_t RenameFile(const char* from, const char* to) { return store->renameFile(from, to); }

uint16_t UndoLastRename() { return store->undoLastRename(); }

uint16_t DeleteFile(const char* name) { return store->deleteFile(name); }

bool FileExists(const char* name) { return store->fileExists(name); }

uint16_t ReadFileStamp(FileHandle handle, uint32_t* stamp) {
  return store->readFileStamp(handle, stamp);
}

uint16_t WriteFileStamp(FileHandle handle, uint32_t stamp) {
  return store->writeFileStamp(handle, stamp);
}

uint16_t GetFreeDiskSpace(uint64_t* bytes) { return store->getFreeDiskSpace(bytes); }

}  // namespace platform
