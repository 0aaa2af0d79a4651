// The file store of a FAT volume inside a disk image: the seam's file calls
// handed to the FAT layer, and the choice of the volume and the folder.
#include "platform/stores/image_store.h"

#include "fat/container.h"
#include "fat/files.h"
#include "fat/folders.h"
#include "fat/partitions.h"
#include "fat/volume.h"
#include "platform/common/shown_text.h"
#include "platform/file_store.h"
#include "util/ascii.h"

namespace platform {
namespace {

constexpr char kDriverName[] = "COMM.DRV";

// The callbacks below carry no context argument, so they find the image file here, without a null
// test: OpenImageStore must have set it before the FAT layer reads anything. The pointer is kept,
// so the ImageFile must outlive the use of the store.
const ImageFile* image = nullptr;

// This and the folder are written only after the last check, so a refused image leaves the former
// choice standing.
uint8_t chosenPartition = 0;
char chosenFolder[fat::kPathBytes];

// The FAT layer's list gives each status its DOS number; the seam's names
// for them are the same numbers.
constexpr bool Same(fat::Status status, DosError error) {
  return fat::DosNumber(status) == static_cast<uint16_t>(error);
}
static_assert(Same(fat::kOk, kErrorNone));
static_assert(Same(fat::kFileNotFound, kErrorFileNotFound));
static_assert(Same(fat::kPathNotFound, kErrorPathNotFound));
static_assert(Same(fat::kTooManyOpenFiles, kErrorTooManyOpenFiles));
static_assert(Same(fat::kAccessDenied, kErrorAccessDenied));
static_assert(Same(fat::kInvalidHandle, kErrorInvalidHandle));
static_assert(Same(fat::kWriteProtected, kErrorWriteProtected));
static_assert(Same(fat::kWriteFault, kErrorWriteFault));
static_assert(Same(fat::kReadFault, kErrorReadFault));
static_assert(Same(fat::kNotFat, kErrorGeneralFailure));

DosError StatusToDos(fat::Status s) { return static_cast<DosError>(fat::DosNumber(s)); }

uint16_t ImageOpenExistingFile(const char* name, FileHandle* handle) {
  uint8_t h = 0;
  const uint16_t code = StatusToDos(fat::OpenFile(name, &h));
  // The caller's handle is written only on success and keeps its old value otherwise.
  if (code == 0) *handle = h;
  return code;
}

uint16_t ImageCreateFile(const char* name, FileHandle* handle) {
  uint8_t h = 0;
  const uint16_t code = StatusToDos(fat::CreateFile(name, image->now(), &h));
  if (code == 0) *handle = h;
  return code;
}

uint16_t ImageReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  // The FAT layer counts in 32 bits, but the request is of 16 bits, so the narrowing below loses
  // nothing. The count is passed on after an error too, and is 0 if the layer never set it.
  uint32_t got = 0;
  const uint16_t code =
      StatusToDos(fat::ReadFile(static_cast<uint8_t>(handle), buffer, count, &got));
  *moved = static_cast<uint16_t>(got);
  return code;
}

uint16_t ImageWriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved) {
  uint32_t put = 0;
  const uint16_t code =
      StatusToDos(fat::WriteFile(static_cast<uint8_t>(handle), buffer, count, &put));
  *moved = static_cast<uint16_t>(put);
  return code;
}

uint16_t ImageSeekFile(FileHandle handle, uint32_t position) {
  return StatusToDos(fat::SeekFile(static_cast<uint8_t>(handle), position));
}

uint16_t ImageGetFileLength(FileHandle handle, uint64_t* length) {
  uint32_t bytes = 0;
  const uint16_t code = StatusToDos(fat::FileLength(static_cast<uint8_t>(handle), &bytes));
  if (code == 0) *length = bytes;
  return code;
}

// Whether the run renames its output into place once it is closed: the
// main option, read from the command tail as the program reads it (the
// first of P, N, B, R, O), is P, B or O; N and R end at the close. A line
// the program refuses writes no file.
bool RenamedAfterClose() {
  for (uint8_t i = 1; i <= ArgumentCount(); ++i) {
    uint8_t length = 0;
    const char* argument = ArgumentText(i, &length);
    if (length != 2 || (argument[0] != '/' && argument[0] != '-')) return false;
    switch (util::AsciiUpper(argument[1])) {
      case 'P':
      case 'B':
      case 'O':
        return true;
      case 'C':
      case 'F':
        continue;
      default:
        return false;
    }
  }
  return false;
}

uint16_t ImageCloseFile(FileHandle handle) {
  return StatusToDos(
      fat::CloseFile(static_cast<uint8_t>(handle), image->now(), RenamedAfterClose()));
}

uint16_t ImageDiscardFile(FileHandle handle) {
  return StatusToDos(fat::DiscardFile(static_cast<uint8_t>(handle)));
}

uint16_t ImageRenameFile(const char* from, const char* to) {
  return StatusToDos(fat::RenameFile(from, to));
}

uint16_t ImageUndoLastRename() { return StatusToDos(fat::UndoRename()); }

uint16_t ImageDeleteFile(const char* name) { return StatusToDos(fat::DeleteFile(name)); }

bool ImageFileExists(const char* name) { return fat::FileExists(name); }

uint16_t ImageReadFileStamp(FileHandle handle, uint32_t* stamp) {
  return StatusToDos(fat::ReadStamp(static_cast<uint8_t>(handle), stamp));
}

uint16_t ImageWriteFileStamp(FileHandle handle, uint32_t stamp) {
  return StatusToDos(fat::WriteStamp(static_cast<uint8_t>(handle), stamp));
}

uint16_t ImageGetFreeDiskSpace(uint64_t* bytes) {
  *bytes = fat::FreeBytes();
  return 0;
}

// The macro fills the table by the prefix, so the functions above must keep the names that it puts
// together.
const FileStore kImageStore = BAUDLIFT_FILE_STORE(Image);

// A FAT label has at most 11 characters, so `to` needs 12 bytes with the terminator.
void CopyLabel(char* to, const char* from) {
  uint8_t n = 0;
  while (from[n] != 0 && n < 11) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
}

// The store's own lines, each in English and in Japanese, as the text
// before and after the name or number it holds (none: both before).
enum class StoreLine : uint8_t {
  kNoPartition,
  kSeveralPartitions,
  kChoosePartition,
  kNoFolder,
  kNoDriverOnDisk,
  kNoDriverOnVolume,
  kSeveralFolders,
  kChooseFolder,
  kCopiesDiffer,
  kCount
};

struct StoreText {
  const char* english[2];
  const char* japanese[2];
};

constexpr StoreText kStoreLines[] = {
    {{"the disk has no partition ", ""}, {"ディスクに区画 ", " はありません"}},
    {{"several partitions hold COMM.DRV:", ""}, {"COMM.DRV のある区画が複数あります:", ""}},
    {{"\nchoose one with --partition N", ""}, {"\n--partition N で一つ選んでください", ""}},
    {{"no folder ", ""}, {"フォルダ ", " はありません"}},
    {{"no COMM.DRV on the disk", ""}, {"ディスクに COMM.DRV がありません", ""}},
    {{"no COMM.DRV on the volume", ""}, {"ボリュームに COMM.DRV がありません", ""}},
    {{"several folders hold COMM.DRV:", ""}, {"COMM.DRV のあるフォルダが複数あります:", ""}},
    {{"\nchoose one with --in FOLDER", ""}, {"\n--in フォルダ で一つ選んでください", ""}},
    {{"the copies of the FAT differ; the first is used, as DOS uses it; CHKDSK or fsck.fat "
      "mends them",
      ""},
     {"FAT のコピーが一致しません。DOS と同じく最初のコピーを使います。CHKDSK か fsck.fat "
      "で直せます",
      ""}},
};
static_assert(sizeof(kStoreLines) / sizeof(kStoreLines[0]) == static_cast<int>(StoreLine::kCount));

bool inJapanese = false;

// The text of `line` before (0) or after (1) what it holds.
const char* Part(StoreLine line, int part) {
  const StoreText& text = kStoreLines[static_cast<int>(line)];
  return inJapanese ? text.japanese[part] : text.english[part];
}

// What an image that cannot be worked on gets: one line, or a list of
// candidates, each on a line of its own, and its hint. Names from the image
// and from the command line go in as text.
class Message {
 public:
  // One byte is kept for the line's end.
  Message(char* text, uint16_t size) : line_{text, size - 1u, 0, false} {
    text[0] = 0;
    Add(kImageMessageLead);
  }
  Message& Add(const char* part) {
    AppendPlain(&line_, part);
    return *this;
  }
  Message& Say(StoreLine line) { return Add(Part(line, 0)); }
  Message& After(StoreLine line) { return Add(Part(line, 1)); }
  Message& Name(const char* name) {
    AppendShownName(&line_, name);
    return *this;
  }
  Message& ImageName(const char* name) {
    AppendShownShortName(&line_, name, image->shiftJis);
    return *this;
  }
  // A folder found in the image, each of its names decoded by itself.
  Message& Folder(const fat::FolderHit& hit) {
    if (hit.route.depth == 0) return Add("\\");
    uint16_t from = 1;
    for (uint8_t d = 0; d < hit.route.depth; ++d) {
      char name[13] = {};
      const uint16_t end = hit.ends[d];
      for (uint16_t i = from; i < end && i - from < 12; ++i) name[i - from] = hit.path[i];
      Add("\\").ImageName(name);
      from = static_cast<uint16_t>(end + 1);
    }
    return *this;
  }
  Message& Number(uint64_t n) {
    char digits[util::kMaxDecimalDigits + 1];
    util::FormatDecimal(n, digits);
    return Add(digits);
  }
  uint8_t End(uint8_t exitCode) {
    line_.text[line_.used++] = '\n';
    line_.text[line_.used] = 0;
    return exitCode;
  }

 private:
  ShownLine line_;
};

// What one volume offers: the folder to work in, and whether it holds the
// driver. `hits` counts the folders holding it when no folder was named;
// `hit` is the first of them.
struct VolumeLook {
  fat::Status status;
  bool hasFolder;
  bool hasDriver;
  uint32_t hits;
  fat::FolderHit hit;
};

void NoteHit(const fat::FolderHit& hit, void* context) {
  VolumeLook* look = static_cast<VolumeLook*>(context);
  if (look->hits++ == 0) look->hit = hit;
}

// Each folder holding the driver on a line of its own.
void ListHit(const fat::FolderHit& hit, void* context) {
  static_cast<Message*>(context)->Add("\n  ").Folder(hit);
}

// The volumes looked at: the one the choice keeps so far, and the next.
// The one chosen is mounted once, and worked in as its look left it.
fat::Volume volumes[2];

// Mounts the volume into `volume` and walks all its folders, which also
// checks every folder's chain and claims every chain for the checks of the
// folder worked in.
VolumeLook LookAt(const fat::Partition& part, const char* folder, fat::Volume* volume) {
  VolumeLook look = {};
  look.status = fat::MountVolume(volume, part.offset, part.length);
  if (look.status == fat::kOk) {
    look.status = fat::WalkVolume(folder == nullptr ? kDriverName : nullptr, NoteHit, &look);
  }
  if (look.status != fat::kOk) return look;
  if (folder != nullptr) {
    fat::Route route;
    const fat::Status s = fat::FindRoute(folder, &route);
    if (s == fat::kPathNotFound) return look;
    look.status = s;
    look.hasFolder = s == fat::kOk;
    if (look.hasFolder) {
      fat::WorkInFolder(route.folders[route.depth]);
      look.hasDriver = fat::FileExists(kDriverName);
    }
    return look;
  }
  look.hasFolder = look.hits == 1;
  look.hasDriver = look.hits > 0;
  return look;
}

uint8_t Refuse(Message& m, fat::Status s) {
  return m.Add(fat::Describe(s, inJapanese)).End(kExitImageUnusable);
}

constexpr uint64_t kMegabyte = 1024 * 1024;

// "1 (16 MB, WIN31)" on a line of its own: a partition as the refusal of
// several lists it.
void AddPartition(Message& m, const fat::Partition& part, const char* label) {
  m.Add("\n  ").Number(part.number).Add(" (").Number((part.length + kMegabyte / 2) / kMegabyte);
  m.Add(" MB");
  if (*label != 0) m.Add(", ").ImageName(label);
  m.Add(")");
}

}  // namespace

uint8_t OpenImageStore(const ImageFile* file, uint8_t partition, const char* folder, char* message,
                       uint16_t messageSize) {
  image = file;
  Message m(message, messageSize);
  fat::Status s = fat::OpenContainer(&file->disk);
  if (s != fat::kOk) return Refuse(m, s);
  fat::Partition parts[fat::kMaxPartitions];
  uint8_t count = 0;
  fat::TableKind table;
  s = fat::ReadPartitions(parts, &count, &table);
  if (s != fat::kOk) return Refuse(m, s);
  uint8_t chosen = 0;  // parts[chosen - 1]
  for (uint8_t i = 0; i < count; ++i) {
    if (parts[i].number == partition) chosen = static_cast<uint8_t>(i + 1);
  }
  if (partition != 0 && chosen == 0) {
    return m.Say(StoreLine::kNoPartition)
        .Number(partition)
        .After(StoreLine::kNoPartition)
        .End(kExitImageUnusable);
  }
  fat::Volume* next = &volumes[0];
  fat::Volume* kept = &volumes[1];
  uint8_t keptPart = 0;  // parts[keptPart - 1] is mounted in `kept`, as keptLook found it
  VolumeLook keptLook = {};
  if (chosen == 0) {
    // The volume holding the driver; damage in another is no reason to stop.
    uint8_t usable = 0;
    uint8_t withFolder = 0;
    uint8_t withDriver = 0;
    uint8_t onlyFolder = 0;
    bool holds[fat::kMaxPartitions] = {};
    char labels[fat::kMaxPartitions][12];
    fat::Status firstRefusal = fat::kNotFat;
    for (uint8_t i = 0; i < count; ++i) {
      if (parts[i].kind != fat::PartitionKind::kFat) continue;
      const VolumeLook look = LookAt(parts[i], folder, next);
      if (look.status != fat::kOk) {
        if (firstRefusal == fat::kNotFat) firstRefusal = look.status;
        continue;
      }
      ++usable;
      CopyLabel(labels[i], fat::VolumeLabel());
      holds[i] = look.hasDriver;
      // The choice can only fall on the first volume with the driver, or
      // on the only one with the folder when none has the driver.
      if (look.hasDriver ? withDriver == 0 : look.hasFolder && keptPart == 0) {
        fat::Volume* const swap = kept;
        kept = next;
        next = swap;
        keptPart = static_cast<uint8_t>(i + 1);
        keptLook = look;
      }
      if (look.hasDriver) {
        if (withDriver++ == 0) chosen = static_cast<uint8_t>(i + 1);
      }
      if (look.hasFolder || look.hasDriver) {
        ++withFolder;
        onlyFolder = static_cast<uint8_t>(i + 1);
      }
    }
    if (usable == 0) {
      const bool fat32 = count == 1 && parts[0].kind == fat::PartitionKind::kFat32;
      return Refuse(m, fat32 ? fat::kFat32 : firstRefusal);
    }
    if (withDriver > 1) {
      m.Say(StoreLine::kSeveralPartitions);
      for (uint8_t i = 0; i < count; ++i) {
        if (holds[i]) AddPartition(m, parts[i], labels[i]);
      }
      return m.Say(StoreLine::kChoosePartition).End(kExitUsage);
    }
    if (withDriver == 0 && folder != nullptr && withFolder == 1) chosen = onlyFolder;
    if (chosen == 0) {
      if (folder != nullptr && withFolder == 0)
        return m.Say(StoreLine::kNoFolder)
            .Name(folder)
            .After(StoreLine::kNoFolder)
            .End(kExitNoInput);
      return m.Say(StoreLine::kNoDriverOnDisk).End(kExitNoInput);
    }
  }
  const fat::Partition& part = parts[chosen - 1];
  if (part.kind == fat::PartitionKind::kFat32) return Refuse(m, fat::kFat32);
  if (part.kind == fat::PartitionKind::kOther) return Refuse(m, fat::kNotFat);
  VolumeLook look = keptLook;
  if (keptPart == chosen) {
    fat::UseVolume(kept);
  } else {
    look = LookAt(part, folder, next);
  }
  if (look.status != fat::kOk) return Refuse(m, look.status);
  fat::Route route;
  if (folder != nullptr) {
    if (!look.hasFolder)
      return m.Say(StoreLine::kNoFolder).Name(folder).After(StoreLine::kNoFolder).End(kExitNoInput);
    s = fat::FindRoute(folder, &route);
  } else {
    if (look.hits == 0) return m.Say(StoreLine::kNoDriverOnVolume).End(kExitNoInput);
    if (look.hits > 1) {
      m.Say(StoreLine::kSeveralFolders);
      s = fat::WalkVolume(kDriverName, ListHit, &m);
      if (s != fat::kOk) {
        Message again(message, messageSize);
        return Refuse(again, s);
      }
      return m.Say(StoreLine::kChooseFolder).End(kExitUsage);
    }
    route = look.hit.route;
  }
  if (s == fat::kOk) s = fat::CheckRoute(route);
  if (s != fat::kOk) return Refuse(m, s);
  fat::WorkInFolder(route.folders[route.depth]);
  fat::PlaceNewEntriesBeside(kDriverName);
  UseFileStore(&kImageStore);
  chosenPartition = table == fat::TableKind::kNone ? 0 : chosen;
  const char* path = folder != nullptr ? folder : look.hit.path;
  uint16_t i = 0;
  for (; path[i] != 0 && i + 1u < sizeof(chosenFolder); ++i) chosenFolder[i] = path[i];
  chosenFolder[i] = 0;
  if (!fat::FatCopiesDiffer()) {
    message[0] = 0;
    return 0;
  }
  m.Say(StoreLine::kCopiesDiffer).End(0);
  return 0;
}

void ChooseImageStoreLanguage(bool japanese) { inJapanese = japanese; }

uint8_t ChosenPartition() { return chosenPartition; }

// Points into the one static buffer, which the next successful OpenImageStore overwrites.
const char* ChosenFolder() { return chosenFolder; }

}  // namespace platform
