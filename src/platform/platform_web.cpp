// The browser page's platform: the files the page hands over, held in the
// module's memory, a console buffer, the key the page took, the machine byte
// and the free space the page chose. Freestanding, for wasm32. The page
// makes a new instance for every run: ending the program leaves the
// instance behind as it stood.
#include <stddef.h>

#include "platform/command_tail.h"
#include "platform/file_store.h"
#include "platform/image_store.h"
#include "platform/platform.h"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))
#define PAGE_IMPORT(name) __attribute__((import_module("page"), import_name(name)))

// What the page provides. end_program and wait_for_key never come back: they
// end the run (the page reads the results then, or runs again with a key).
extern "C" {
[[noreturn]] PAGE_IMPORT("end_program") void PageEndProgram(uint32_t exitCode);
[[noreturn]] PAGE_IMPORT("wait_for_key") void PageWaitForKey();
PAGE_IMPORT("read_image") uint32_t PageReadImage(uint64_t offset, uint8_t* buffer, uint32_t count);
PAGE_IMPORT("write_image")
uint32_t PageWriteImage(uint64_t offset, const uint8_t* buffer, uint32_t count);
// Where the linker starts the free memory, past the data and the stack.
extern unsigned char __heap_base;
}

namespace platform {
namespace {

constexpr uint16_t kMaxFiles = 16;
constexpr uint16_t kMaxName = 64;
constexpr uint16_t kMaxHandles = 8;
constexpr FileHandle kFirstHandle = 5;
constexpr uint32_t kConsoleSize = 32768;
constexpr uint32_t kPageBytes = 65536;
constexpr int32_t kNoKey = -1;
constexpr uint16_t kMessageSize = 256;

struct PageFile {
  bool used;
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

char console[kConsoleSize];
uint32_t consoleLength;

int32_t key = kNoKey;
bool keyTaken;
uint8_t machineByte = 0x24;
uint64_t freeBytes;
uint32_t now;

ImageFile image;
char message[kMessageSize];

// Memory from the linker's heap base on, taken and never given back: one
// run is short, and the instance goes with it.
uintptr_t nextFree;

void* Take(uint32_t bytes) {
  if (nextFree == 0) nextFree = reinterpret_cast<uintptr_t>(&__heap_base);
  const uintptr_t start = (nextFree + 15) & ~static_cast<uintptr_t>(15);
  if (bytes > UINTPTR_MAX - start) return nullptr;
  const uintptr_t end = start + bytes;
  const uintptr_t have = __builtin_wasm_memory_size(0) * kPageBytes;
  if (end > have) {
    const uintptr_t pages = (end - have + kPageBytes - 1) / kPageBytes;
    if (__builtin_wasm_memory_grow(0, pages) == static_cast<size_t>(-1)) return nullptr;
  }
  nextFree = end;
  return reinterpret_cast<void*>(start);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names match without regard to case, as on DOS.
bool SameName(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (Upper(*a) != Upper(*b)) return false;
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
    if (file.used && SameName(file.name, name)) return &file;
  }
  return nullptr;
}

PageFile* NewFile(const char* name) {
  for (PageFile& file : files) {
    if (file.used) continue;
    if (!CopyName(file.name, name)) return nullptr;
    file.used = true;
    file.bytes = nullptr;
    file.length = 0;
    file.capacity = 0;
    file.stamp = now;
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

uint16_t PageCreateFile(const char* name, FileHandle* handle) {
  PageFile* file = Find(name);
  if (file == nullptr) file = NewFile(name);
  if (file == nullptr) return kErrorAccessDenied;
  file->length = 0;
  file->stamp = now;
  return Open(file, handle);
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
  file.stamp = now;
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

uint16_t ImageRead(uint64_t offset, uint8_t* buffer, uint32_t count) {
  return static_cast<uint16_t>(PageReadImage(offset, buffer, count));
}

uint16_t ImageWrite(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  return static_cast<uint16_t>(PageWriteImage(offset, buffer, count));
}

// The page's bytes are the image: nothing is held back to be flushed.
uint16_t ImageFlush() { return 0; }

uint32_t ImageNow() { return now; }

bool Append(const char* text, uint32_t length) {
  const uint32_t room = kConsoleSize - consoleLength;
  const uint32_t n = length < room ? length : room;
  for (uint32_t i = 0; i < n; ++i) console[consoleLength + i] = text[i];
  consoleLength += n;
  return n == length;
}

}  // namespace

// The files the page was given, and those the program leaves there.
const FileStore kHostFolderStore = {
    PageOpenExistingFile, PageCreateFile,       PageReadFile,   PageWriteFile,
    PageSeekFile,         PageGetFileLength,    PageCloseFile,  PageRenameFile,
    PageUndoLastRename,   PageDeleteFile,       PageFileExists, PageReadFileStamp,
    PageWriteFileStamp,   PageGetFreeDiskSpace,
};

uint16_t WriteConsole(const char* text, uint16_t length) {
  return Append(text, length) ? 0 : kErrorShortWrite;
}

// The page takes a key as the console does. Without one the run stops here,
// and the page runs the program again once a key is pressed.
KeyEvent PollKey(uint8_t* code) {
  if (key == kNoKey || keyTaken) PageWaitForKey();
  keyTaken = true;
  *code = static_cast<uint8_t>(key);
  return KeyEvent::kConsoleKey;
}

void EchoCharacter(uint8_t code) {
  const char c = static_cast<char>(code);
  Append(&c, 1);
}

// Nothing in the page asks the program to end but a Ctrl-C typed at the
// prompt, which the key wait takes.
void HoldBreak() {}
bool ReleaseBreak() { return false; }

uint8_t MachineByte() { return machineByte; }

void EndProgram(uint8_t exitCode) { PageEndProgram(exitCode); }

}  // namespace platform

using platform::files;

// Memory for the page to put a file's bytes in; 0 when there is none left.
PAGE_EXPORT("reserve") uintptr_t Reserve(uint32_t bytes) {
  return reinterpret_cast<uintptr_t>(platform::Take(bytes));
}

// A file the program finds; its bytes in memory from `reserve`. False when
// there is no room for another or the name is too long.
PAGE_EXPORT("put_file")
bool PutFile(const char* name, uint8_t* bytes, uint32_t length, uint32_t stamp) {
  platform::PageFile* file = platform::NewFile(name);
  if (file == nullptr) return false;
  file->bytes = bytes;
  file->length = length;
  file->capacity = length;
  file->stamp = stamp;
  return true;
}

PAGE_EXPORT("set_command_tail") void SetCommandTail(const char* text, uint32_t length) {
  platform::TakeCommandTail(text, static_cast<uint16_t>(length > 255 ? 255 : length));
}

// The key code, or -1 while none was pressed.
PAGE_EXPORT("set_key") void SetKey(int32_t code) { platform::key = code; }

PAGE_EXPORT("set_machine_byte") void SetMachineByte(uint32_t value) {
  platform::machineByte = static_cast<uint8_t>(value);
}

PAGE_EXPORT("set_free_bytes") void SetFreeBytes(uint64_t bytes) { platform::freeBytes = bytes; }

// The page's local time as a DOS stamp, for files written without one set.
PAGE_EXPORT("set_now") void SetNow(uint32_t stamp) { platform::now = stamp; }

// Works inside a disk image of `size` bytes instead, which the page reads
// and writes through read_image and write_image: 0, or the exit code with
// one line in `message`. `folder` in DOS syntax, or 0 for the one holding
// COMM.DRV; `partition` 0 for the one holding it; `name` the file's name,
// or 0.
PAGE_EXPORT("open_image")
uint32_t OpenImage(uint64_t size, uint32_t partition, const char* folder, const char* name) {
  platform::image = {platform::ImageRead,
                     platform::ImageWrite,
                     platform::ImageFlush,
                     size,
                     false,
                     platform::ImageNow,
                     name};
  return platform::OpenImageStore(&platform::image, static_cast<uint8_t>(partition), folder,
                                  platform::message, sizeof(platform::message));
}

// The line open_image left, without the host program's lead.
PAGE_EXPORT("message") const char* Message() {
  const char* text = platform::message;
  const char* lead = platform::kImageMessageLead;
  while (*lead != 0 && *text == *lead) ++text, ++lead;
  return *lead == 0 ? text : platform::message;
}

PAGE_EXPORT("run") void Run() { app::ProgramMain(); }

PAGE_EXPORT("console_text") const char* ConsoleText() { return platform::console; }
PAGE_EXPORT("console_length") uint32_t ConsoleLength() { return platform::consoleLength; }

// The files left, by slot: slots not in use have no name.
PAGE_EXPORT("file_slots") uint32_t FileSlots() { return platform::kMaxFiles; }
PAGE_EXPORT("file_name") const char* FileName(uint32_t slot) {
  return files[slot].used ? files[slot].name : "";
}
PAGE_EXPORT("file_bytes") const uint8_t* FileBytes(uint32_t slot) { return files[slot].bytes; }
PAGE_EXPORT("file_length") uint32_t FileLength(uint32_t slot) { return files[slot].length; }
PAGE_EXPORT("file_stamp") uint32_t FileStamp(uint32_t slot) { return files[slot].stamp; }

// The compiler may call these for copies and fills; bulk memory does both.
extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  __builtin_memcpy(destination, source, count);
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t count) {
  __builtin_memset(destination, value, count);
  return destination;
}
