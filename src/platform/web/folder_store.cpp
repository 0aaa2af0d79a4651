// The page's folder store: the files the page hands over, held in the
// module's memory, and those the program leaves there for the page to take.
#include "platform/file_store.h"
#include "platform/platform.h"
#include "platform/web/local_time.h"
#include "platform/web/memory.h"
#include "platform/web/page.h"
#include "util/ascii.h"

namespace platform {
namespace {

constexpr uint16_t kMaxFiles = 16;
// In bytes: the page gives names as UTF-8, and a name of a file picked in
// the browser may be as long as its system allows.
constexpr uint16_t kMaxName = 255;
constexpr uint16_t kMaxHandles = 8;
constexpr FileHandle kFirstHandle = 5;

struct PageFile {
  bool used;
  // An output written beside the file of its name, which it replaces at its
  // close: that file's slot plus one; 0 for a file of its own.
  uint16_t replaces;
  char name[kMaxName + 1];
  uint8_t* bytes;
  uint32_t length;
  uint32_t capacity;
  uint32_t stamp;
};

struct OpenFile {
  bool open;
  uint16_t file;
  uint32_t position;
};

PageFile files[kMaxFiles];
OpenFile handles[kMaxHandles];
char renamedFrom[kMaxName + 1];
char renamedTo[kMaxName + 1];
uint64_t freeBytes;

// Names match without regard to case, as on DOS.
bool SameName(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (util::AsciiUpper(*a) != util::AsciiUpper(*b)) return false;
  }
  return *a == *b;
}

bool CopyName(char* to, const char* from) {
  uint16_t i = 0;
  for (; from[i] != 0; ++i) {
    if (i == kMaxName) return false;
    to[i] = from[i];
  }
  to[i] = 0;
  return true;
}

PageFile* Find(const char* name) {
  for (PageFile& file : files) {
    if (file.used && file.replaces == 0 && SameName(file.name, name)) return &file;
  }
  return nullptr;
}

PageFile* NewFile(const char* name) {
  for (PageFile& file : files) {
    if (file.used) continue;
    if (!CopyName(file.name, name)) return nullptr;
    file.used = true;
    file.replaces = 0;
    file.bytes = nullptr;
    file.length = 0;
    file.capacity = 0;
    file.stamp = PageNow();
    return &file;
  }
  return nullptr;
}

uint16_t Open(PageFile* file, FileHandle* handle) {
  for (uint16_t h = 0; h < kMaxHandles; ++h) {
    if (handles[h].open) continue;
    handles[h] = {true, static_cast<uint16_t>(file - files), 0};
    *handle = static_cast<FileHandle>(kFirstHandle + h);
    return 0;
  }
  return kErrorTooManyOpenFiles;
}

OpenFile* Handle(FileHandle handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + kMaxHandles) return nullptr;
  OpenFile* open = &handles[handle - kFirstHandle];
  return open->open ? open : nullptr;
}

// Room for `length` bytes in `file`; false when the memory runs out.
bool MakeRoom(PageFile* file, uint32_t length) {
  if (length <= file->capacity) return true;
  uint32_t capacity = file->capacity < 4096 ? 4096 : file->capacity;
  while (capacity < length) capacity = capacity > UINT32_MAX / 2 ? length : capacity * 2;
  uint8_t* bytes = static_cast<uint8_t*>(Take(capacity));
  if (bytes == nullptr) return false;
  for (uint32_t i = 0; i < capacity; ++i) bytes[i] = i < file->length ? file->bytes[i] : 0;
  file->bytes = bytes;
  file->capacity = capacity;
  return true;
}

uint16_t PageOpenExistingFile(const char* name, FileHandle* handle) {
  PageFile* file = Find(name);
  if (file == nullptr) return kErrorFileNotFound;
  return Open(file, handle);
}

// A file of that name stays as it is until the new one is closed.
uint16_t PageCreateFile(const char* name, FileHandle* handle) {
  PageFile* existing = Find(name);
  PageFile* file = NewFile(existing != nullptr ? existing->name : name);
  if (file == nullptr) return kErrorAccessDenied;
  if (existing != nullptr) file->replaces = static_cast<uint16_t>(existing - files + 1);
  const uint16_t code = Open(file, handle);
  if (code != 0) file->used = false;
  return code;
}

uint16_t PageReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  const PageFile& file = files[open->file];
  const uint32_t left = open->position < file.length ? file.length - open->position : 0;
  const uint16_t n = left < count ? static_cast<uint16_t>(left) : count;
  for (uint16_t i = 0; i < n; ++i) buffer[i] = file.bytes[open->position + i];
  open->position += n;
  *moved = n;
  return 0;
}

// What does not fit in the memory left is a full disk: a short write.
uint16_t PageWriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  PageFile& file = files[open->file];
  if (count > UINT32_MAX - open->position) return kErrorWriteFault;
  if (!MakeRoom(&file, open->position + count)) return 0;
  for (uint32_t i = file.length; i < open->position; ++i) file.bytes[i] = 0;
  for (uint16_t i = 0; i < count; ++i) file.bytes[open->position + i] = buffer[i];
  open->position += count;
  if (open->position > file.length) file.length = open->position;
  file.stamp = PageNow();
  *moved = count;
  return 0;
}

uint16_t PageSeekFile(FileHandle handle, uint32_t position) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  open->position = position;
  return 0;
}

uint16_t PageGetFileLength(FileHandle handle, uint64_t* length) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  *length = files[open->file].length;
  return 0;
}

uint16_t PageCloseFile(FileHandle handle) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  open->open = false;
  PageFile& file = files[open->file];
  if (file.replaces != 0) {
    files[file.replaces - 1].used = false;
    file.replaces = 0;
  }
  return 0;
}

// The page's memory fails no close: a file is discarded only while open.
uint16_t PageDiscardFile(FileHandle handle) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  open->open = false;
  files[open->file].used = false;
  return 0;
}

uint16_t Rename(const char* from, const char* to) {
  PageFile* file = Find(from);
  if (file == nullptr) return kErrorFileNotFound;
  if (Find(to) != nullptr) return kErrorAccessDenied;
  return CopyName(file->name, to) ? 0 : kErrorPathNotFound;
}

uint16_t PageRenameFile(const char* from, const char* to) {
  const uint16_t code = Rename(from, to);
  if (code == 0) {
    CopyName(renamedFrom, from);
    CopyName(renamedTo, to);
  }
  return code;
}

uint16_t PageUndoLastRename() { return Rename(renamedTo, renamedFrom); }

uint16_t PageDeleteFile(const char* name) {
  PageFile* file = Find(name);
  if (file == nullptr) return kErrorFileNotFound;
  file->used = false;
  return 0;
}

bool PageFileExists(const char* name) { return Find(name) != nullptr; }

uint16_t PageReadFileStamp(FileHandle handle, uint32_t* stamp) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  *stamp = files[open->file].stamp;
  return 0;
}

uint16_t PageWriteFileStamp(FileHandle handle, uint32_t stamp) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kErrorInvalidHandle;
  files[open->file].stamp = stamp;
  return 0;
}

uint16_t PageGetFreeDiskSpace(uint64_t* bytes) {
  *bytes = freeBytes;
  return 0;
}

}  // namespace

// The files the page was given, and those the program leaves there.
const FileStore kHostFolderStore = BAUDLIFT_FILE_STORE(Page);

// A file the program finds; its bytes in memory from `reserve`. False when
// there is no room for another or the name is too long.
PAGE_EXPORT("put_file")
bool PutFile(const char* name, uint8_t* bytes, uint32_t length, uint32_t stamp) {
  PageFile* file = NewFile(name);
  if (file == nullptr) return false;
  file->bytes = bytes;
  file->length = length;
  file->capacity = length;
  file->stamp = stamp;
  return true;
}

PAGE_EXPORT("set_free_bytes") void SetFreeBytes(uint64_t bytes) { freeBytes = bytes; }

// The files left, by slot: slots not in use have no name.
PAGE_EXPORT("file_slots") uint32_t FileSlots() { return kMaxFiles; }
PAGE_EXPORT("file_name") const char* FileName(uint32_t slot) {
  return files[slot].used && files[slot].replaces == 0 ? files[slot].name : "";
}
PAGE_EXPORT("file_bytes") const uint8_t* FileBytes(uint32_t slot) { return files[slot].bytes; }
PAGE_EXPORT("file_length") uint32_t FileLength(uint32_t slot) { return files[slot].length; }
PAGE_EXPORT("file_stamp") uint32_t FileStamp(uint32_t slot) { return files[slot].stamp; }

}  // namespace platform
