// The image store on images that must be refused, on every prefix of the
// writes of a patch run (a power cut after any write), and under a disk
// error at any of its requests.
#include "platform/stores/image_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "fat/bytes.h"
#include "fat/container.h"
#include "fat/partitions.h"
#include "fat/sector_cache.h"
#include "fat/volume.h"
#include "platform/platform.h"
#include "platform/posix/start.h"
#include "support/child_process.h"
#include "support/fixture_builder.h"
#include "support/host_files.h"
#include "support/image_builder.h"
#include "support/judge.h"

namespace {

using imagebuilder::Container;
using imagebuilder::DiskLayout;

// The image of a test, held in memory, with every write counted, and the
// file name it goes by.
std::string memory;
const char* memoryName = "image";
int writes = 0;
int logFd = -1;      // where a recording child sends its writes
int readLogFd = -1;  // and the offsets and lengths of its reads

// A disk error injected into the image's requests of a child's run: the
// nth read, write or flush fails, once or from then on. The counts live in
// memory shared with the parent, which learns from a clean run how many
// requests of each kind there are to fail.
enum class Request : int { kRead, kWrite, kFlush, kKinds };
struct Requests {
  int counts[static_cast<int>(Request::kKinds)];  // of the run, the mount's apart
  int mountReads;
  bool mounted;
};
Requests* requests = nullptr;
Request failKind = Request::kKinds;  // kKinds: nothing fails
int failNth = 0;
bool failOn = false;
bool failMount = false;  // the nth request of the mount fails instead

bool Fails(Request kind) {
  if (requests == nullptr) return false;
  if (!requests->mounted) {
    const int n = ++requests->mountReads;
    return failMount && (n == failNth || (failOn && n > failNth));
  }
  const int n = ++requests->counts[static_cast<int>(kind)];
  return kind == failKind && (n == failNth || (failOn && n > failNth));
}

// Reads that start at this offset are counted: a volume's boot sector read
// once for each mount.
uint64_t watchedOffset = ~uint64_t{0};
int watchedReads = 0;

fat::Status MemoryRead(uint64_t offset, uint8_t* buffer, uint32_t count) {
  if (Fails(Request::kRead)) return fat::kReadFault;
  if (offset + count > memory.size()) return fat::kReadFault;
  if (offset == watchedOffset) ++watchedReads;
  if (readLogFd >= 0) {
    const uint64_t head[2] = {offset, count};
    if (write(readLogFd, head, sizeof(head)) != sizeof(head)) _exit(203);
  }
  memcpy(buffer, memory.data() + offset, count);
  return fat::kOk;
}

fat::Status MemoryWrite(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  if (Fails(Request::kWrite)) return fat::kWriteFault;
  // Past the end only where a format grows its file, as a file grows.
  if (offset + count > memory.size()) memory.resize(offset + count, '\0');
  ++writes;
  memory.replace(offset, count, reinterpret_cast<const char*>(buffer), count);
  if (logFd >= 0) {
    const uint64_t head[2] = {offset, count};
    if (write(logFd, head, sizeof(head)) != sizeof(head) || write(logFd, buffer, count) != count)
      _exit(203);
  }
  return fat::kOk;
}

// A flush the recording child makes is logged as a record of no bytes at
// this offset.
constexpr uint64_t kFlushMark = ~uint64_t{0};

fat::Status MemoryFlush() {
  if (Fails(Request::kFlush)) return fat::kWriteFault;
  if (logFd >= 0) {
    const uint64_t head[2] = {kFlushMark, 0};
    if (write(logFd, head, sizeof(head)) != sizeof(head)) _exit(203);
  }
  return fat::kOk;
}

// The clock of the image's platform, for files written without a stamp set.
constexpr uint32_t kImageNow = 0x5D94A000;
uint32_t MemoryNow() { return kImageNow; }

// The sector cache grows into the heap, as on the host platforms.
uint8_t* MemoryForCache(uint32_t bytes) { return static_cast<uint8_t*>(malloc(bytes)); }

platform::ImageFile MemoryImage() {
  return {.disk = {.read = MemoryRead,
                   .write = MemoryWrite,
                   .flush = MemoryFlush,
                   .size = memory.size(),
                   .readOnly = false,
                   .name = memoryName,
                   .memory = MemoryForCache},
          .now = MemoryNow,
          .shiftJis = nullptr};
}

std::string Temp() { return hostfiles::ProgramScratchFolder("store"); }

void Must(const std::vector<std::string>& words) {
  std::string output;
  ASSERT_EQ(childprocess::Run(words, &output), 0) << words[0] << ": " << output;
}

const fixture::Image kDriver = fixture::Unpatched(fixture::kV3);

// A volume of `layout` holding \WINDOWS\SYSTEM\COMM.DRV and README.TXT, in its container.
std::string MakeImage(const DiskLayout& layout,
                      const std::vector<std::string>& folders = {"WINDOWS/SYSTEM"}) {
  const std::string volume = Temp() + "/volume";
  const std::string image = Temp() + "/image";
  std::string error;
  EXPECT_TRUE(imagebuilder::FormatVolume(layout, volume, &error)) << error;
  hostfiles::WriteFile(Temp() + "/COMM.DRV", std::string(kDriver.begin(), kDriver.end()));
  hostfiles::WriteFile(Temp() + "/README.TXT", "read me\r\n");
  for (const auto& folder : folders) {
    std::string path;
    for (size_t at = 0; at != std::string::npos;) {
      const size_t next = folder.find('/', at);
      path = folder.substr(0, next);
      childprocess::Run({"mmd", "-D", "s", "-i", volume, "::/" + path});
      at = next == std::string::npos ? next : next + 1;
    }
    Must({"mcopy", "-i", volume, Temp() + "/COMM.DRV", Temp() + "/README.TXT",
          "::/" + folder + "/"});
  }
  EXPECT_TRUE(imagebuilder::WrapVolume(layout, volume, image, &error)) << error;
  return hostfiles::ReadFile(image);
}

const DiskLayout kFloppy = {"floppy", Container::kFloppy144};
const DiskLayout kHdi = {"hdi", Container::kHdi, 512, false, 16};
const DiskLayout kNfd0 = {"nfd0", Container::kNfd0};
const DiskLayout kNfd1 = {"nfd1", Container::kNfd1};
const DiskLayout kDim = {"dim", Container::kDim};
const DiskLayout kVfd = {"vfd", Container::kVfd};
const DiskLayout kDcp = {"dcp", Container::kDcp};
const DiskLayout kVhd = {"vhd", Container::kVhd, 1024, false, 12, 2048, 256};
const DiskLayout kThd = {"thd", Container::kThd, 512, false, 12, 2048, 256};
const DiskLayout kSlh = {"slh", Container::kSlh, 512, false, 12};
const DiskLayout kHdn = {"hdn", Container::kHdn, 512, false, 12};

// A layout's image with `change` made to it.
std::function<std::string()> Changed(const DiskLayout& layout,
                                     std::function<void(std::string*)> change) {
  return [layout, change] {
    auto s = MakeImage(layout);
    change(&s);
    return s;
  };
}

// On the 1.44 MB floppy: FATs at 512 and 5120 (9 sectors each), data from
// sector 33, one 512-byte sector per cluster.
constexpr size_t kFat1 = 512;
constexpr size_t kFat2 = 512 + 9 * 512;
constexpr size_t kData = 33 * 512;

size_t EntryOf(const std::string& image, const char* name11) {
  return image.find(std::string(name11, 11));
}
uint16_t Word(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
void PutWord(std::string* s, size_t at, uint16_t v) {
  (*s)[at] = static_cast<char>(v);
  (*s)[at + 1] = static_cast<char>(v >> 8);
}
void PutDword(std::string* s, size_t at, uint32_t v) {
  PutWord(s, at, static_cast<uint16_t>(v));
  PutWord(s, at + 2, static_cast<uint16_t>(v >> 16));
}
void SetFat12(std::string* s, uint32_t cluster, uint16_t value, bool both = true) {
  for (size_t fat : {kFat1, kFat2}) {
    const size_t at = fat + cluster + cluster / 2;
    uint16_t pair = Word(*s, at);
    pair = (cluster & 1) ? static_cast<uint16_t>((pair & 0x000F) | (value << 4))
                         : static_cast<uint16_t>((pair & 0xF000) | (value & 0xFFF));
    PutWord(s, at, pair);
    if (!both) return;
  }
}
uint32_t FirstCluster(const std::string& s, const char* name11) {
  return Word(s, EntryOf(s, name11) + 26);
}

// A FAT16 volume of an image, as its boot sector places it.
struct Volume {
  size_t fat;
  size_t fatBytes;
  size_t root;
  size_t data;
  uint32_t cluster;
};
Volume VolumeIn(const std::string& s, size_t base) {
  const uint32_t sector = Word(s, base + 11);
  const size_t fat = base + Word(s, base + 14) * sector;
  const size_t fatBytes = size_t{Word(s, base + 22)} * sector;
  const size_t root = fat + static_cast<uint8_t>(s[base + 16]) * fatBytes;
  return {fat, fatBytes, root, root + Word(s, base + 17) * 32u,
          sector * static_cast<uint8_t>(s[base + 13])};
}
size_t ClusterByte(const Volume& v, uint32_t cluster) { return v.data + (cluster - 2) * v.cluster; }

const size_t kHdiVolume = imagebuilder::VolumeOffset(kHdi);

std::string EntryBytes(const std::string& s, const char* name11) {
  return s.substr(EntryOf(s, name11), 32);
}
std::string DeletedEntry() {
  return "\xE5" + std::string("LD     TXT\x20", 11) + std::string(20, '\0');
}

// The long-name entries of `name` (ASCII, up to 26 characters) for the short
// name `short11`, in the order they lie on the disk.
std::vector<std::string> LongNameEntries(const std::string& name, const char* short11) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i)
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(short11[i]));
  const size_t parts = (name.size() + 12) / 13;
  std::vector<std::string> entries;
  for (size_t part = parts; part-- > 0;) {
    std::string e(32, '\0');
    e[0] = static_cast<char>((part + 1) | (part + 1 == parts ? 0x40 : 0));
    e[11] = 0x0F;
    e[13] = static_cast<char>(sum);
    const int places[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (size_t k = 0; k < 13; ++k) {
      const size_t at = part * 13 + k;
      const uint16_t c = at < name.size()    ? static_cast<uint8_t>(name[at])
                         : at == name.size() ? 0
                                             : 0xFFFF;
      PutWord(&e, places[k], c);
    }
    entries.push_back(e);
  }
  return entries;
}

// Lays the entries of \WINDOWS\SYSTEM of an HDI from its third on (after
// . and ..), in its first cluster.
void LayFolder(std::string* s, const std::vector<std::string>& entries) {
  const Volume v = VolumeIn(*s, kHdiVolume);
  const size_t folder = ClusterByte(v, FirstCluster(*s, "SYSTEM     "));
  std::string laid;
  for (const auto& e : entries) laid += e;
  laid.resize(v.cluster - 64, '\0');
  s->replace(folder + 64, laid.size(), laid);
}

// A second IBM slot of `type`, of a few sectors at the disk's end.
void AddIbmSlot(std::string* s, int slot, uint8_t type, uint32_t start, uint32_t sectors) {
  const size_t e = 0x1BE + slot * 16;
  (*s)[e + 4] = static_cast<char>(type);
  PutWord(s, e + 8, static_cast<uint16_t>(start));
  PutWord(s, e + 10, static_cast<uint16_t>(start >> 16));
  PutWord(s, e + 12, static_cast<uint16_t>(sectors));
  PutWord(s, e + 14, static_cast<uint16_t>(sectors >> 16));
}

const DiskLayout kIbm = {"ibm", Container::kIbmDisk, 512, false, 16};
const DiskLayout kLogical = {"logical", Container::kIbmLogical, 512, false, 16};
const DiskLayout kHdi256 = {"hdi256", Container::kHdi, 1024, false, 12, 2048, 256};

// Seven folders holding the driver, one to eight folders down, two of them five.
std::string SevenDriverFolders() {
  return MakeImage(kFloppy, {"WINDOWS/SYSTEM", "A/B/C/D", "A/B/C/D/E", "A/B/C/D/E/F/G",
                             "A/B/C/D/E/F/G/H", "P/Q/R/S/T", "A"});
}

// Folders of full 8.3 names: \ABCDEFGH.IJK four times, then \ABCDEFGH.IJ
// is a path of 64 characters, the longest DOS takes; one more folder below.
constexpr char kPathOf64[] =
    "\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJ";
constexpr char kPathOf65[] =
    "\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK";
std::string LongestPaths() {
  return MakeImage(kFloppy, {"ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJ",
                             "ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK"});
}

// An IBM disk whose extended partition chains 20 logical drives, numbered
// 5 to 24, each a copy of a floppy's volume holding the driver.
constexpr uint32_t kLogicalDrives = 20;
std::string TwentyLogicalDrives() {
  const std::string volume = MakeImage(kFloppy);
  const uint32_t sectors = static_cast<uint32_t>(volume.size() / 512);
  const uint32_t link = sectors + 1;  // a link sector, then its drive
  std::string s(512 * (1 + size_t{link} * kLogicalDrives), '\0');
  AddIbmSlot(&s, 0, 0x05, 1, link * kLogicalDrives);
  s[510] = 0x55;
  s[511] = static_cast<char>(0xAA);
  for (uint32_t i = 0; i < kLogicalDrives; ++i) {
    const size_t at = 512 * (1 + size_t{link} * i);
    std::string sector(512, '\0');
    AddIbmSlot(&sector, 0, 0x01, 1, sectors);
    if (i + 1 < kLogicalDrives) AddIbmSlot(&sector, 1, 0x05, link * (i + 1), link);
    sector[510] = 0x55;
    sector[511] = static_cast<char>(0xAA);
    s.replace(at, 512, sector);
    s.replace(at + 512, volume.size(), volume);
  }
  return s;
}
const char* TwentyDrivesListed() {
  static const std::string listed = [] {
    std::string text = "several partitions hold COMM.DRV:\n";
    for (uint32_t n = 5; n < 5 + kLogicalDrives; ++n)
      text += "  " + std::to_string(n) + " (1 MB, BAUDLIFT)\n";
    return text + "choose one with --partition N\n";
  }();
  return listed.c_str();
}

struct BadImage {
  const char* name;
  std::function<std::string()> make;
  uint8_t exitCode;
  const char* says;
  const char* folder = nullptr;
  uint8_t partition = 0;
  const char* fileName = "image";  // the formats without magic go by it
};

void PrintTo(const BadImage& bad, std::ostream* out) { *out << bad.name; }

const std::vector<BadImage>& BadImages() {
  static const std::vector<BadImage> table = {
      {"Truncated", [] { return MakeImage(kFloppy).substr(0, 700 * 1024); }, 65,
       "does not fit the volume"},
      {"TruncatedHdi", [] { return MakeImage(kHdi).substr(0, 1 << 20); }, 65, "sizes do not match"},
      {"HdiDataSizeLies",
       [] {
         auto s = MakeImage(kHdi);
         PutWord(&s, 12, 0x1234);
         return s;
       },
       65, "sizes do not match"},
      {"NhdHeaderSizeLies",
       [] {
         auto s = MakeImage({"nhd", Container::kNhd, 1024, false, 16});
         PutWord(&s, 0x112, 0x7FFF);
         return s;
       },
       65, "sizes do not match"},
      {"NfdR0Truncated", [] { return MakeImage(kNfd0).substr(0, 0x8000); }, 65,
       "sizes do not match"},
      {"NfdR0HeaderSizeLies", Changed(kNfd0, [](std::string* s) { PutDword(s, 0x110, 0x100); }), 65,
       "sizes do not match"},
      {"NfdR0DataPastTheFile", Changed(kNfd0, [](std::string* s) { s->resize(s->size() - 1024); }),
       65, "sizes do not match"},
      {"NfdR1TrackBlockPastTheFile",
       Changed(kNfd1, [](std::string* s) { PutDword(s, 0x120 + 3 * 4, 0x7FFFFFF0); }), 65,
       "sizes do not match"},
      {"NfdR1Truncated", Changed(kNfd1, [](std::string* s) { s->resize(s->size() - 5000); }), 65,
       "sizes do not match"},
      {"NfdThatIsAlsoD88",
       Changed(kNfd0,
               [](std::string* s) {
                 PutDword(s, 0x1C, static_cast<uint32_t>(s->size()));
                 PutDword(s, 0x20, 0x2B0);
               }),
       65, "the image could be D88 or NFD r0"},
      {"DimTruncated", Changed(kDim, [](std::string* s) { s->resize(s->size() - 1000); }), 65,
       "sizes do not match"},
      {"DimFlagsPastTheFile", Changed(kDim, [](std::string* s) { (*s)[1 + 160] = 1; }), 65,
       "sizes do not match"},
      {"DimOfADisputedType", Changed(kDim, [](std::string* s) { (*s)[0] = 0x11; }), 65,
       "readers disagree on"},
      {"VfdTruncated", [] { return MakeImage(kVfd).substr(0, 0xC000); }, 65, "sizes do not match"},
      {"VfdPointerPastTheFile",
       Changed(kVfd,
               [](std::string* s) { PutDword(s, 0xDC + 8, static_cast<uint32_t>(s->size())); }),
       65, "sizes do not match"},
      {"DcpTruncated", Changed(kDcp, [](std::string* s) { s->resize(s->size() - 1000); }), 65,
       "sizes do not match", nullptr, 0, "disk.dcp"},
      {"DcpThatHoldsTheDimMagic",
       Changed(kDcp, [](std::string* s) { s->replace(0xAB, 13, "DIFC HEADER  "); }), 65,
       "the image could be DIM or DCP/DCU", nullptr, 0, "disk.dcp"},
      {"DcpOfADisputedType", Changed(kDcp, [](std::string* s) { (*s)[0] = 0x21; }), 65,
       "readers disagree on", nullptr, 0, "DISK.DCU"},
      {"VhdTotalLies", Changed(kVhd, [](std::string* s) { PutDword(s, 0x94, 0xFFFFFF); }), 65,
       "sizes do not match"},
      {"VhdLongerThanItsDisk",
       Changed(kVhd,
               [](std::string* s) {
                 const uint32_t sectors = Word(*s, 0x94) | uint32_t{Word(*s, 0x96)} << 16;
                 s->resize(0xDC + (sectors + 1) * 256, '\0');
               }),
       65, "sizes do not match"},
      {"ThdHeaderNotZeros", Changed(kThd, [](std::string* s) { (*s)[100] = 1; }), 65,
       "sizes do not match", nullptr, 0, "disk.thd"},
      {"SlhSectorSizeLies", Changed(kSlh, [](std::string* s) { PutDword(s, 0x0C, 300); }), 65,
       "sizes do not match"},
      {"HdnNotWholeSectors", Changed(kHdn, [](std::string* s) { s->append(100, '\0'); }), 65,
       "sizes do not match", nullptr, 0, "disk.hdn"},
      {"NotAnImage", [] { return std::string(64 * 1024, '\x5A'); }, 65, "neither a disk image"},
      {"Fat32",
       [] {
         Must({"mkfs.fat", "-C", "-F", "32", Temp() + "/fat32", "40000"});
         auto s = hostfiles::ReadFile(Temp() + "/fat32");
         unlink((Temp() + "/fat32").c_str());
         return s;
       },
       65, "FAT32"},
      {"ChainLoops",
       [] {
         auto s = MakeImage(kFloppy);
         const uint32_t c = FirstCluster(s, "COMM    DRV");
         SetFat12(&s, c + 3, static_cast<uint16_t>(c + 1));
         return s;
       },
       65, "loops"},
      {"ChainsCrossLinked",
       [] {
         auto s = MakeImage(kFloppy);
         PutWord(&s, EntryOf(s, "README  TXT") + 26,
                 static_cast<uint16_t>(FirstCluster(s, "COMM    DRV") + 5));
         return s;
       },
       65, "share a cluster"},
      {"ChainLeavesTheVolume",
       [] {
         auto s = MakeImage(kFloppy);
         SetFat12(&s, FirstCluster(s, "COMM    DRV") + 2, 0xFF0);
         return s;
       },
       65, "leaves the volume"},
      {"ChainHasAFreeCluster",
       [] {
         auto s = MakeImage(kFloppy);
         SetFat12(&s, FirstCluster(s, "COMM    DRV") + 2, 0);
         return s;
       },
       65, "leaves the volume"},
      {"SizePastItsChain",
       [] {
         auto s = MakeImage(kFloppy);
         PutWord(&s, EntryOf(s, "COMM    DRV") + 28, 40000);
         return s;
       },
       65, "longer than its cluster chain"},
      {"FolderContainsItself",
       [] {
         auto s = MakeImage(kFloppy);
         const size_t system = EntryOf(s, "SYSTEM     ");
         const uint32_t cluster = Word(s, system + 26);
         const size_t slot =
             kData + (cluster - 2) * 512 + 4 * 32;  // after ., .., COMM.DRV, README.TXT
         s.replace(slot, 32, s.substr(system, 32));
         s.replace(slot, 11, "LOOP       ");
         return s;
       },
       65, "contains itself"},
      {"LongNameWithoutItsEntry",
       [] {
         auto s = MakeImage(kFloppy);
         const uint32_t cluster = Word(s, EntryOf(s, "SYSTEM     ") + 26);
         std::string longName(32, '\0');
         longName[0] = 0x41;
         longName[1] = 'x';
         longName[11] = 0x0F;
         longName[13] = 0x55;
         s.replace(kData + (cluster - 2) * 512 + 4 * 32, 32, longName);
         return s;
       },
       65, "long name without its entry"},
      {"PartitionPastTheEnd",
       [] {
         auto s = MakeImage(kHdi);
         PutWord(&s, 4096 + 512 + 14, 60000);
         return s;
       },
       65, "outside the disk"},
      {"NoSuchPartition", [] { return MakeImage(kHdi); }, 65, "no partition 2", nullptr, 2},
      {"TwoPartitionsHoldTheDriver",
       [] {
         auto s = MakeImage(kHdi);
         s.replace(4096 + 512 + 32, 32, s.substr(4096 + 512, 32));
         return s;
       },
       64,
       "several partitions hold COMM.DRV:\n  1 (16 MB, BAUDLIFT)\n  2 (16 MB, BAUDLIFT)\nchoose "
       "one with --partition N\n"},
      {"NoDriver", [] { return MakeImage(kFloppy, {}); }, 66, "no COMM.DRV"},
      {"CrossLinkWithAFileInAnotherFolder",
       [] {
         auto s = MakeImage(kFloppy);
         hostfiles::WriteFile(Temp() + "/listed", s);
         hostfiles::WriteFile(Temp() + "/B.BIN", std::string(3000, 'b'));
         childprocess::Run({"mmd", "-i", Temp() + "/listed", "::/DATA"});
         Must({"mcopy", "-i", Temp() + "/listed", Temp() + "/B.BIN", "::/DATA/B.BIN"});
         s = hostfiles::ReadFile(Temp() + "/listed");
         PutWord(&s, EntryOf(s, "B       BIN") + 26,
                 static_cast<uint16_t>(FirstCluster(s, "COMM    DRV") + 2));
         return s;
       },
       65, "share a cluster"},
      {"TheDriverTwiceInItsFolder",
       [] {
         auto s = MakeImage(kFloppy);
         const uint32_t cluster = Word(s, EntryOf(s, "SYSTEM     ") + 26);
         std::string stale = EntryBytes(s, "COMM    DRV");
         PutWord(&stale, 26, 0);
         stale.replace(28, 4, std::string(4, '\0'));
         s.replace(kData + (cluster - 2) * 512 + 4 * 32, 32, stale);
         return s;
       },
       65, "two entries have one name"},
      {"FiveHundredElevenEntriesNameOneFolder",
       [] {
         auto s = MakeImage(kHdi);
         const Volume v = VolumeIn(s, kHdiVolume);
         std::string windows = EntryBytes(s, "WINDOWS    ");
         for (int i = 1; i < 512; ++i) {
           char name[12];
           snprintf(name, sizeof(name), "W%07d   ", i);
           windows.replace(0, 11, name, 11);
           s.replace(v.root + i * 32, 32, windows);
         }
         return s;
       },
       65, "two entries name one folder"},
      {"APc98DiskWithoutItsHeader", [] { return MakeImage(kHdi).substr(4096); }, 65,
       "without an HDI or NHD header"},
      {"TheFirstSlotIsNotFat",
       [] {
         auto s = MakeImage(kIbm);
         s.replace(0x1CE, 16, s.substr(0x1BE, 16));
         AddIbmSlot(&s, 0, 0x83, 1, 16);
         return s;
       },
       65, "not a FAT12 or FAT16 volume", nullptr, 1},
      {"NoSuchFolder", [] { return MakeImage(kFloppy); }, 66, "no folder \\WIN", "\\WIN"},
      {"TwoFoldersHoldTheDriver",
       [] {
         return MakeImage(kFloppy, {"WINDOWS/SYSTEM", "WIN31/SYSTEM"});
       },
       64, ":\n  \\WINDOWS\\SYSTEM\n  \\WIN31\\SYSTEM\nchoose one with --in FOLDER\n"},
      {"SevenFoldersAtAnyDepthHoldTheDriver", SevenDriverFolders, 64,
       "baudlift: --image: several folders hold COMM.DRV:\n  \\WINDOWS\\SYSTEM\n  \\A\\B\\C\\D\n  "
       "\\A\\B\\C\\D\\E\n  \\A\\B\\C\\D\\E\\F\\G\n  \\A\\B\\C\\D\\E\\F\\G\\H\n  \\A\n  "
       "\\P\\Q\\R\\S\\T\nchoose one with --in FOLDER\n"},
      {"ASecondCopyFiveFoldersDown",
       [] {
         return MakeImage(kFloppy, {"WINDOWS/SYSTEM", "P/Q/R/S/T"});
       },
       64, ":\n  \\WINDOWS\\SYSTEM\n  \\P\\Q\\R\\S\\T\nchoose one with --in FOLDER\n"},
      {"TheParentOfTheRoot", SevenDriverFolders, 66, "no folder \\A\\..\\..", "\\A\\..\\.."},
      {"AFolderPastTheLongestPathDosTakes", LongestPaths, 66, "no folder", kPathOf65},
      {"TwentyLogicalDrivesHoldTheDriver", TwentyLogicalDrives, 64, TwentyDrivesListed()},
      {"ALoopingChainOutsideTheFolder",
       [] {
         auto s = MakeImage(kFloppy);
         hostfiles::WriteFile(Temp() + "/looped", s);
         hostfiles::WriteFile(Temp() + "/B.BIN", std::string(3000, 'b'));
         Must({"mcopy", "-i", Temp() + "/looped", Temp() + "/B.BIN", "::/B.BIN"});
         s = hostfiles::ReadFile(Temp() + "/looped");
         const uint32_t first = FirstCluster(s, "B       BIN");
         SetFat12(&s, first + 5, static_cast<uint16_t>(first + 2));
         return s;
       },
       65, "a cluster chain loops"},
      // Listed after the folders it runs into, so the walk has claimed them.
      {"AFileRunsIntoAFolderListedBeforeIt",
       [] {
         auto s = MakeImage(kFloppy);
         hostfiles::WriteFile(Temp() + "/after", s);
         hostfiles::WriteFile(Temp() + "/B.BIN", std::string(3000, 'b'));
         Must({"mcopy", "-i", Temp() + "/after", Temp() + "/B.BIN", "::/B.BIN"});
         s = hostfiles::ReadFile(Temp() + "/after");
         SetFat12(&s, FirstCluster(s, "B       BIN") + 5,
                  static_cast<uint16_t>(FirstCluster(s, "WINDOWS    ")));
         return s;
       },
       65, "two files share a cluster"},
      {"ALongNameWhoseChecksumIsNotItsEntrys",
       [] {
         auto s = MakeImage(kHdi);
         std::vector<std::string> entries = LongNameEntries("Serial driver", "COMM    DRX");
         entries.push_back(EntryBytes(s, "COMM    DRV"));
         entries.push_back(EntryBytes(s, "README  TXT"));
         LayFolder(&s, entries);
         return s;
       },
       65, "a long name without its entry"},
  };
  return table;
}

class ImageStoreRefuses : public testing::TestWithParam<BadImage> {};

TEST_P(ImageStoreRefuses, WithOneLineTheCodeAndNoWrite) {
  const BadImage& bad = GetParam();
  memory = bad.make();
  const std::string before = memory;
  writes = 0;
  memoryName = bad.fileName;
  const platform::ImageFile image = MemoryImage();
  memoryName = "image";
  char message[platform::kImageMessageBytes] = {};
  EXPECT_EQ(platform::OpenImageStore(&image, bad.partition, bad.folder, message, sizeof(message)),
            bad.exitCode);
  const std::string line = message;
  EXPECT_NE(line.find(bad.says), std::string::npos) << line;
  // One line, or a list that ends with its hint.
  if (std::string(bad.says).find('\n') == std::string::npos) {
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
  EXPECT_EQ(line.back(), '\n') << line;
  EXPECT_EQ(line.rfind("baudlift: --image: ", 0), 0u) << line;
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(memory == before);
}

// The same refusal for a Japanese user: the same code, the same lines of
// candidates, its own words around them.
TEST_P(ImageStoreRefuses, InJapaneseWithTheSameCodeAndCandidates) {
  const BadImage& bad = GetParam();
  const auto refusal = [&](bool japanese) {
    memory = bad.make();
    memoryName = bad.fileName;
    const platform::ImageFile image = MemoryImage();
    memoryName = "image";
    char message[platform::kImageMessageBytes] = {};
    platform::ChooseImageStoreLanguage(japanese);
    const uint8_t code =
        platform::OpenImageStore(&image, bad.partition, bad.folder, message, sizeof(message));
    platform::ChooseImageStoreLanguage(false);
    return std::make_pair(code, std::string(message));
  };
  const auto [englishCode, english] = refusal(false);
  const auto [japaneseCode, japanese] = refusal(true);
  EXPECT_EQ(japaneseCode, englishCode);
  EXPECT_NE(japanese, english);
  EXPECT_EQ(japanese.rfind("baudlift: --image: ", 0), 0u) << japanese;
  EXPECT_TRUE(std::any_of(japanese.begin(), japanese.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80;
  })) << japanese;
  std::vector<std::string> englishLines, japaneseLines;
  for (const auto& [text, lines] :
       {std::pair{&english, &englishLines}, {&japanese, &japaneseLines}}) {
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) lines->push_back(line);
  }
  ASSERT_EQ(japaneseLines.size(), englishLines.size()) << japanese;
  for (size_t i = 1; i + 1 < englishLines.size(); ++i) EXPECT_EQ(japaneseLines[i], englishLines[i]);
}

// Every refusing status the FAT layer words in English it words in Japanese.
TEST(ImageStoreWords, EveryStatusPhraseIsInBothLanguages) {
#define BAUDLIFT_TEST_STATUS(name, value, dos, english, japanese) \
  EXPECT_EQ(static_cast<const char*>(english) == nullptr,         \
            static_cast<const char*>(japanese) == nullptr)        \
      << #name;                                                   \
  EXPECT_NE(std::string(fat::Describe(fat::name, true)), fat::Describe(fat::name, false)) << #name;
  BAUDLIFT_FAT_STATUSES(BAUDLIFT_TEST_STATUS)
#undef BAUDLIFT_TEST_STATUS
}

INSTANTIATE_TEST_SUITE_P(Table, ImageStoreRefuses, testing::ValuesIn(BadImages()),
                         [](const testing::TestParamInfo<BadImage>& info) {
                           return std::string(info.param.name);
                         });

// Images of users' disks the store takes: `says` is the line it leaves
// for standard error, empty for none; nothing is written.
struct GoodImage {
  const char* name;
  std::function<std::string()> make;
  const char* says;
  uint8_t partition = 0;
  const char* folder = nullptr;
  const char* chosen = "\\WINDOWS\\SYSTEM";  // the folder worked in, as the store tells it
};

void PrintTo(const GoodImage& good, std::ostream* out) { *out << good.name; }

const std::vector<GoodImage>& GoodImages() {
  static const std::vector<GoodImage> table = {
      {"FatCopiesDiffer",
       [] {
         auto s = MakeImage(kFloppy);
         SetFat12(&s, 2800, 0xFFF, false);
         return s;
       },
       "baudlift: --image: the copies of the FAT differ; the first is used, as DOS uses it; "
       "CHKDSK or fsck.fat mends them\n"},
      {"ALogicalDrive", [] { return MakeImage(kLogical); }, ""},
      {"ALogicalDriveByItsNumber", [] { return MakeImage(kLogical); }, "", 5},
      {"TheSecondSlotByItsNumber",
       [] {
         auto s = MakeImage(kIbm);
         s.replace(0x1CE, 16, s.substr(0x1BE, 16));
         AddIbmSlot(&s, 0, 0x83, 1, 16);
         return s;
       },
       "", 2},
      {"APc98TableOfTwoHundredFiftySixByteSectors",
       [] {
         // The sector after the table's: bytes that would be a ninth entry.
         auto s = MakeImage(kHdi256);
         s[4096 + 512] = static_cast<char>(0xA0);
         s[4096 + 513] = static_cast<char>(0xA1);
         PutWord(&s, 4096 + 512 + 14, 60000);
         return s;
       },
       ""},
      {"AnUnusedPc98EntryThatMakesNoSense",
       [] {
         auto s = MakeImage(kHdi);
         const size_t e = 4096 + 512 + 32;
         s[e + 1] = static_cast<char>(0x81);
         PutWord(&s, e + 10, 5);
         PutWord(&s, e + 14, 2);
         return s;
       },
       ""},
      {"TheDriverEightFoldersDown", [] { return MakeImage(kFloppy, {"A/B/C/D/E/F/G/H"}); }, "", 0,
       nullptr, "\\A\\B\\C\\D\\E\\F\\G\\H"},
      {"AFolderEightDownByName", SevenDriverFolders, "", 0, "\\A\\B\\C\\D\\E\\F\\G\\H",
       "\\A\\B\\C\\D\\E\\F\\G\\H"},
      {"AFolderNamedWithDotAndDotDot", SevenDriverFolders, "", 0,
       "a:A\\.\\B\\C\\..\\C/D\\E\\F\\G\\.", "a:A\\.\\B\\C\\..\\C/D\\E\\F\\G\\."},
      {"AFolderUpFromEightDownAndDownAgain", SevenDriverFolders, "", 0,
       "\\A\\B\\C\\D\\E\\F\\G\\H\\..\\..\\..\\..\\..\\..\\..\\..\\P\\Q\\R\\S\\T",
       "\\A\\B\\C\\D\\E\\F\\G\\H\\..\\..\\..\\..\\..\\..\\..\\..\\P\\Q\\R\\S\\T"},
      {"TheLongestPathDosTakes", LongestPaths, "", 0, kPathOf64, kPathOf64},
      {"TheTwentiethLogicalDrive", TwentyLogicalDrives, "", 24},
  };
  return table;
}

class ImageStoreTakes : public testing::TestWithParam<GoodImage> {};

TEST_P(ImageStoreTakes, WithItsLineAndNoWrite) {
  const GoodImage& good = GetParam();
  memory = good.make();
  const std::string before = memory;
  writes = 0;
  const platform::ImageFile image = MemoryImage();
  char message[platform::kImageMessageBytes] = {};
  EXPECT_EQ(platform::OpenImageStore(&image, good.partition, good.folder, message, sizeof(message)),
            0)
      << message;
  EXPECT_EQ(std::string(message), good.says);
  EXPECT_STREQ(platform::ChosenFolder(), good.chosen);
  EXPECT_TRUE(platform::FileExists("COMM.DRV"));
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(memory == before);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageStoreTakes, testing::ValuesIn(GoodImages()),
                         [](const testing::TestParamInfo<GoodImage>& info) {
                           return std::string(info.param.name);
                         });

// A volume the store looks at after the one it chooses takes nothing from
// the choice: the chosen one is mounted once, and worked in as it is.
TEST(ImageStoreChoice, MountsTheChosenVolumeOnceWhenOthersAreLookedAtAfterIt) {
  memory = MakeImage(kIbm);
  const uint32_t chosenAt = fat::Le32(reinterpret_cast<const uint8_t*>(memory.data()) + 0x1BE + 8);
  // A second FAT slot, after the driver's, holding no volume.
  AddIbmSlot(&memory, 1, 0x06, 1, 16);
  watchedOffset = uint64_t{chosenAt} * 512;
  watchedReads = 0;
  const platform::ImageFile image = MemoryImage();
  char message[platform::kImageMessageBytes] = {};
  ASSERT_EQ(platform::OpenImageStore(&image, 0, nullptr, message, sizeof(message)), 0) << message;
  watchedOffset = ~uint64_t{0};
  EXPECT_EQ(watchedReads, 1);
  EXPECT_EQ(platform::ChosenPartition(), 1);
  EXPECT_TRUE(platform::FileExists("COMM.DRV"));
  platform::FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("COMM.DRV", &handle), 0);
  uint8_t head[2] = {};
  uint16_t moved = 0;
  EXPECT_EQ(platform::ReadFile(handle, head, sizeof(head), &moved), 0);
  EXPECT_EQ(moved, sizeof(head));
  EXPECT_EQ(head[0], kDriver[0]);
  EXPECT_EQ(head[1], kDriver[1]);
  EXPECT_EQ(platform::CloseFile(handle), 0);
}

fat::Status FatFlush() { return fat::kOk; }

fat::Status FailedWrite(uint64_t, const uint8_t*, uint32_t) { return fat::kWriteFault; }

// A sector whose write failed is not kept: what the disk holds then is
// unknown, so the next read goes to the disk, and an undo never builds on
// bytes the disk may not hold.
TEST(SectorCache, ASectorWhoseWriteFailedIsReadFromTheDiskAgain) {
  memory = std::string(4096, '\x11');
  const fat::DiskIo failing = {MemoryRead, FailedWrite, FatFlush, memory.size(),
                               false,      "disk",      nullptr};
  ASSERT_EQ(fat::OpenContainer(&failing), fat::kOk);
  fat::ResetSectorCache(0, 512);
  uint8_t bytes[512];
  ASSERT_EQ(fat::CachedRead(512, bytes, sizeof(bytes)), fat::kOk);
  const std::vector<uint8_t> changed(512, 0x22);
  EXPECT_EQ(fat::CachedWrite(512, changed.data(), 512), fat::kWriteFault);
  memory.replace(512, 512, std::string(512, '\x33'));
  ASSERT_EQ(fat::CachedRead(512, bytes, sizeof(bytes)), fat::kOk);
  EXPECT_EQ(bytes[0], 0x33) << "the disk's bytes, not the failed write's nor the old ones";
  EXPECT_EQ(bytes[511], 0x33);
}

int diskReads = 0;
fat::Status CountedRead(uint64_t offset, uint8_t* buffer, uint32_t count) {
  ++diskReads;
  return MemoryRead(offset, buffer, count);
}

// Sectors whose numbers share the index's bucket (16,384 apart) are each
// found again without a read; past the pool's 512 slots, with no memory
// given, the one used longest ago makes room; a sector whose write failed
// leaves its bucket's chain whole for the others.
TEST(SectorCache, SectorsOfOneBucketAndMoreThanThePoolHoldsReadRight) {
  constexpr uint64_t kApart = 16384 * 512;
  memory = std::string(3 * kApart, '\0');
  auto mark = [](uint64_t sector) { return static_cast<char>(sector * 7 + sector / 16384); };
  for (uint64_t at = 0; at < memory.size(); at += 512) memory[at] = mark(at / 512);
  const fat::DiskIo io = {CountedRead, FailedWrite, FatFlush, memory.size(),
                          false,       "disk",      nullptr};
  ASSERT_EQ(fat::OpenContainer(&io), fat::kOk);
  fat::ResetSectorCache(0, 512);
  uint8_t bytes[512];
  auto read = [&](uint64_t sector) {
    EXPECT_EQ(fat::CachedRead(sector * 512, bytes, 512), fat::kOk);
    EXPECT_EQ(bytes[0], static_cast<uint8_t>(mark(sector))) << sector;
  };
  const uint64_t shared[] = {5, 5 + 16384, 5 + 2 * 16384};
  diskReads = 0;
  for (const uint64_t sector : shared) read(sector);
  for (const uint64_t sector : shared) read(sector);
  EXPECT_EQ(diskReads, 3) << "each sector of the bucket read once";
  EXPECT_EQ(fat::CachedWrite((5 + 16384) * 512, bytes, 512), fat::kWriteFault);
  diskReads = 0;
  read(5);
  read(5 + 2 * 16384);
  EXPECT_EQ(diskReads, 0) << "the bucket's other sectors still kept";
  read(5 + 16384);
  EXPECT_EQ(diskReads, 1) << "the failed one read again";
  for (uint64_t sector = 100; sector < 700; ++sector) read(sector);
  diskReads = 0;
  read(699);
  EXPECT_EQ(diskReads, 0) << "the last used is kept";
  read(100);
  EXPECT_EQ(diskReads, 1) << "one used long ago made room";
}

// Each container by its content alone: the kind, the table, the volume's
// FAT width and logical sector size.
TEST(ImageLayers, EveryContainerIsRecognisedByItsContent) {
  using fat::ContainerKind;
  using fat::TableKind;
  auto layouts = imagebuilder::AllContainers();
  for (const auto& layout : imagebuilder::HostOnlyContainers()) layouts.push_back(layout);
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    memory = MakeImage(layout);
    const std::string name = "DISK." + imagebuilder::Extension(layout);
    const fat::DiskIo io = {MemoryRead, MemoryWrite,  FatFlush, memory.size(),
                            false,      name.c_str(), nullptr};
    ASSERT_EQ(fat::OpenContainer(&io), fat::kOk);
    ContainerKind kind = ContainerKind::kRaw;
    TableKind table = TableKind::kNone;
    bool fat12 = true;
    uint32_t sector = 1024;
    switch (layout.container) {
      case Container::kFloppy144:
        sector = 512;
        break;
      case Container::kHdm:
        kind = ContainerKind::kHdm;
        break;
      case Container::kFdi:
        kind = ContainerKind::kFdi;
        break;
      case Container::kD88:
        kind = ContainerKind::kD88;
        break;
      case Container::kHdi:
        kind = ContainerKind::kHdi;
        table = TableKind::kPc98;
        break;
      case Container::kNhd:
        kind = ContainerKind::kNhd;
        table = TableKind::kPc98;
        break;
      case Container::kIbmDisk:
      case Container::kIbmLogical:
        table = TableKind::kIbm;
        break;
      case Container::kBareDisk:
        break;
      case Container::kNfd0:
        kind = ContainerKind::kNfd0;
        break;
      case Container::kNfd1:
        kind = ContainerKind::kNfd1;
        break;
      case Container::kVfd:
        kind = ContainerKind::kVfd;
        break;
      case Container::kDim:
        kind = ContainerKind::kDim;
        break;
      case Container::kDcp:
        kind = ContainerKind::kDcp;
        break;
      case Container::kVhd:
        kind = ContainerKind::kVhd;
        table = TableKind::kPc98;
        break;
      case Container::kThd:
        kind = ContainerKind::kThd;
        table = TableKind::kPc98;
        break;
      case Container::kSlh:
        kind = ContainerKind::kSlh;
        table = TableKind::kPc98;
        break;
      case Container::kHdn:
        kind = ContainerKind::kHdn;
        table = TableKind::kPc98;
        break;
    }
    if (!imagebuilder::IsFloppy(layout)) {
      fat12 = layout.fat12;
      sector = layout.logicalSector;
    }
    EXPECT_EQ(fat::Kind(), kind);
    fat::Partition parts[fat::kMaxPartitions];
    uint8_t count = 0;
    TableKind found = TableKind::kNone;
    ASSERT_EQ(fat::ReadPartitions(parts, &count, &found), fat::kOk);
    EXPECT_EQ(found, table);
    // The logical drive's disk lists slot 1's Linux partition before it.
    const bool logical = layout.container == Container::kIbmLogical;
    ASSERT_EQ(count, logical ? 2 : 1);
    const fat::Partition& volume = parts[count - 1];
    EXPECT_EQ(volume.kind, fat::PartitionKind::kFat);
    EXPECT_EQ(volume.number, logical ? 5 : 1);
    static fat::Volume mounted;
    ASSERT_EQ(fat::MountVolume(&mounted, volume.offset, volume.length), fat::kOk);
    EXPECT_EQ(fat::IsFat12(), fat12);
    EXPECT_EQ(fat::SectorBytes(), sector);
  }
}

// The store opened on `image`, held in `memory`; writes counted from 0.
void OpenOn(const std::string& image, bool readOnly = false) {
  memory = image;
  static platform::ImageFile file;
  file = MemoryImage();
  file.disk.readOnly = readOnly;
  char message[platform::kImageMessageBytes] = {};
  ASSERT_EQ(platform::OpenImageStore(&file, 0, nullptr, message, sizeof(message)), 0) << message;
  writes = 0;
}

// The names of \WINDOWS\SYSTEM in `memory` (a floppy), as mtools lists them.
std::string Listing() {
  hostfiles::WriteFile(Temp() + "/listed", memory);
  std::string listing;
  childprocess::Run({"mdir", "-b", "-i", Temp() + "/listed", "::/WINDOWS/SYSTEM"}, &listing);
  std::string report;
  EXPECT_EQ(childprocess::Run({"fsck.fat", "-n", Temp() + "/listed"}, &report), 0) << report;
  return listing;
}

uint16_t Put(const char* name, const std::string& bytes, platform::FileHandle* handle) {
  uint16_t code = platform::CreateFile(name, handle);
  uint16_t moved = 0;
  if (code == 0)
    code = platform::WriteFile(*handle, reinterpret_cast<const uint8_t*>(bytes.data()),
                               static_cast<uint16_t>(bytes.size()), &moved);
  return code;
}

// Files that push a new entry of \WINDOWS\SYSTEM into its second sector.
std::string WithDummies(int count) {
  auto s = MakeImage(kFloppy);
  OpenOn(s);
  for (int i = 0; i < count; ++i) {
    platform::FileHandle h;
    const std::string name = "D" + std::to_string(i) + ".TXT";
    EXPECT_EQ(Put(name.c_str(), "x", &h), 0);
    EXPECT_EQ(platform::CloseFile(h), 0);
  }
  return memory;
}

TEST(ImageFiles, ARenamePairWhoseEntriesShareASectorIsOneWrite) {
  OpenOn(MakeImage(kFloppy));
  platform::FileHandle h;
  ASSERT_EQ(Put("NEW.DRV", "patched", &h), 0);
  ASSERT_EQ(platform::CloseFile(h), 0);
  writes = 0;
  ASSERT_EQ(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 0);
  EXPECT_EQ(writes, 0);
  ASSERT_EQ(platform::RenameFile("NEW.DRV", "COMM.DRV"), 0);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(
      Listing(),
      "::/WINDOWS/SYSTEM/COMM_ORG.DRV\n::/WINDOWS/SYSTEM/README.TXT\n::/WINDOWS/SYSTEM/COMM.DRV\n");
}

TEST(ImageFiles, ARenamePairAcrossSectorsIsTwoWritesTheFirstRenameFirst) {
  OpenOn(WithDummies(12));  // ., .., COMM.DRV, README.TXT and 12 fill the first sector
  platform::FileHandle h;
  ASSERT_EQ(Put("NEW.DRV", "patched", &h), 0);
  ASSERT_EQ(platform::CloseFile(h), 0);
  writes = 0;
  ASSERT_EQ(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 0);
  ASSERT_EQ(platform::RenameFile("NEW.DRV", "COMM.DRV"), 0);
  EXPECT_EQ(writes, 2);
  const std::string listing = Listing();
  EXPECT_NE(listing.find("COMM_ORG.DRV"), std::string::npos);
  EXPECT_NE(listing.find("/COMM.DRV"), std::string::npos);
}

TEST(ImageFiles, UndoingAFirstRenameNotYetWrittenWritesNothing) {
  OpenOn(MakeImage(kFloppy));
  const std::string before = memory;
  ASSERT_EQ(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 0);
  ASSERT_EQ(platform::RenameFile("NOPE.TXT", "COMM.DRV"), platform::kErrorFileNotFound);
  ASSERT_EQ(platform::UndoLastRename(), 0);
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(memory == before);
  EXPECT_TRUE(platform::FileExists("comm.drv"));
  EXPECT_FALSE(platform::FileExists("COMM_ORG.DRV"));
}

TEST(ImageFiles, LongNamesGoWithTheirEntryOnRenameAndDelete) {
  auto s = MakeImage(kFloppy);
  hostfiles::WriteFile(Temp() + "/listed", s);
  hostfiles::WriteFile(Temp() + "/long", "long names\r\n");
  Must({"mcopy", "-i", Temp() + "/listed", Temp() + "/long", "::/WINDOWS/SYSTEM/A long name.txt"});
  Must({"mcopy", "-i", Temp() + "/listed", Temp() + "/long",
        "::/WINDOWS/SYSTEM/Another long name.txt"});
  OpenOn(hostfiles::ReadFile(Temp() + "/listed"));
  ASSERT_EQ(platform::RenameFile("ALONGN~1.TXT", "SHORT.TXT"), 0);
  ASSERT_EQ(platform::DeleteFile("ANOTHE~1.TXT"), 0);
  EXPECT_EQ(
      Listing(),
      "::/WINDOWS/SYSTEM/COMM.DRV\n::/WINDOWS/SYSTEM/README.TXT\n::/WINDOWS/SYSTEM/SHORT.TXT\n");
  // No long name is left without its entry: the store takes the image again.
  OpenOn(memory);
}

TEST(ImageFiles, TheReadOnlyAttributeRefusesAsDosDoes) {
  auto s = MakeImage(kFloppy);
  hostfiles::WriteFile(Temp() + "/listed", s);
  Must({"mattrib", "-i", Temp() + "/listed", "+r", "::/WINDOWS/SYSTEM/COMM.DRV"});
  OpenOn(hostfiles::ReadFile(Temp() + "/listed"));
  platform::FileHandle h;
  EXPECT_EQ(platform::OpenExistingFile("COMM.DRV", &h), platform::kErrorAccessDenied);
  EXPECT_EQ(platform::CreateFile("COMM.DRV", &h), platform::kErrorAccessDenied);
  EXPECT_EQ(platform::DeleteFile("COMM.DRV"), platform::kErrorAccessDenied);
  EXPECT_TRUE(platform::FileExists("COMM.DRV"));
  EXPECT_EQ(writes, 0);
}

TEST(ImageFiles, AnImageOpenedForReadingStopsAtTheCreate) {
  OpenOn(MakeImage(kFloppy), true);
  platform::FileHandle h;
  ASSERT_EQ(platform::OpenExistingFile("COMM.DRV", &h), 0);
  ASSERT_EQ(platform::CloseFile(h), 0);
  EXPECT_EQ(platform::CreateFile("BAUDLIFT.DRV", &h), platform::kErrorWriteProtected);
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "X.DRV"), platform::kErrorWriteProtected);
  EXPECT_EQ(writes, 0);
}

TEST(ImageFiles, AD88MarkedWriteProtectedStopsAtTheCreate) {
  auto s = MakeImage({"d88", Container::kD88});
  s[0x1A] = 0x10;
  OpenOn(s);
  platform::FileHandle h;
  ASSERT_EQ(platform::OpenExistingFile("COMM.DRV", &h), 0);
  ASSERT_EQ(platform::CloseFile(h), 0);
  EXPECT_EQ(platform::CreateFile("BAUDLIFT.DRV", &h), platform::kErrorWriteProtected);
  EXPECT_EQ(platform::DeleteFile("README.TXT"), platform::kErrorWriteProtected);
  EXPECT_EQ(writes, 0);
}

TEST(ImageFiles, AFullVolumeGivesAShortWriteAndItsFreeSpaceIsTheFreeClusters) {
  OpenOn(MakeImage(kFloppy));
  uint64_t free = 0;
  ASSERT_EQ(platform::GetFreeDiskSpace(&free), 0);
  ASSERT_EQ(free % 512, 0u);
  // Fill all but 3 clusters, then ask for 8.
  platform::FileHandle h;
  ASSERT_EQ(platform::CreateFile("FILL.BIN", &h), 0);
  const std::string block(60000, 'f');
  for (uint64_t left = free - 3 * 512; left > 0;) {
    const uint16_t n = static_cast<uint16_t>(std::min<uint64_t>(left, block.size()));
    uint16_t moved = 0;
    ASSERT_EQ(platform::WriteFile(h, reinterpret_cast<const uint8_t*>(block.data()), n, &moved), 0);
    ASSERT_EQ(moved, n);
    left -= n;
  }
  ASSERT_EQ(platform::CloseFile(h), 0);
  ASSERT_EQ(platform::GetFreeDiskSpace(&free), 0);
  EXPECT_EQ(free, 3u * 512);
  ASSERT_EQ(platform::CreateFile("SHORT.BIN", &h), 0);
  uint16_t moved = 0;
  ASSERT_EQ(platform::WriteFile(h, reinterpret_cast<const uint8_t*>(block.data()), 8 * 512, &moved),
            0);
  EXPECT_EQ(moved, 3 * 512);
  ASSERT_EQ(platform::CloseFile(h), 0);
  ASSERT_EQ(platform::GetFreeDiskSpace(&free), 0);
  EXPECT_EQ(free, 0u);
  Listing();
}

TEST(ImageFiles, ANewEntryAtTheFoldersEndKeepsWhatLiesPastTheEndPastIt) {
  auto s = MakeImage(kFloppy);
  const uint32_t cluster = Word(s, EntryOf(s, "SYSTEM     ") + 26);
  // Leftovers past the end mark (entry 4), as a careless formatter leaves them.
  const size_t past = kData + (cluster - 2) * 512 + 5 * 32;
  s.replace(past, 32, std::string("JUNK    BIN\x20", 12) + std::string(20, '\xFF'));
  OpenOn(s);
  platform::FileHandle h;
  ASSERT_EQ(Put("NEW.DRV", "new", &h), 0);
  ASSERT_EQ(platform::CloseFile(h), 0);
  EXPECT_EQ(
      Listing(),
      "::/WINDOWS/SYSTEM/COMM.DRV\n::/WINDOWS/SYSTEM/README.TXT\n::/WINDOWS/SYSTEM/NEW.DRV\n");
  OpenOn(memory);
}

TEST(ImageFiles, AFileWrittenWithoutAStampSetTakesTheImagePlatformsClock) {
  OpenOn(MakeImage(kFloppy));
  platform::FileHandle h;
  ASSERT_EQ(Put("NEW.DRV", "new", &h), 0);
  ASSERT_EQ(platform::CloseFile(h), 0);
  ASSERT_EQ(platform::OpenExistingFile("NEW.DRV", &h), 0);
  uint32_t stamp = 0;
  ASSERT_EQ(platform::ReadFileStamp(h, &stamp), 0);
  EXPECT_EQ(stamp, kImageNow);
  ASSERT_EQ(platform::CloseFile(h), 0);
}

TEST(ImageFiles, EmptyingAFileKeepsItsNameAndFreesTheOldChainLast) {
  OpenOn(MakeImage(kFloppy));
  uint64_t before = 0;
  ASSERT_EQ(platform::GetFreeDiskSpace(&before), 0);
  platform::FileHandle h;
  ASSERT_EQ(Put("readme.txt", std::string(1500, 'n'), &h), 0);
  ASSERT_EQ(platform::WriteFileStamp(h, 0x5A2B6C3D), 0);
  ASSERT_EQ(platform::CloseFile(h), 0);
  uint64_t after = 0;
  ASSERT_EQ(platform::GetFreeDiskSpace(&after), 0);
  EXPECT_EQ(before - after, 2u * 512);  // 3 clusters for 1 released
  ASSERT_EQ(platform::OpenExistingFile("README.TXT", &h), 0);
  uint32_t stamp = 0;
  ASSERT_EQ(platform::ReadFileStamp(h, &stamp), 0);
  EXPECT_EQ(stamp, 0x5A2B6C3Du);
  uint64_t length = 0;
  ASSERT_EQ(platform::GetFileLength(h, &length), 0);
  EXPECT_EQ(length, 1500u);
  ASSERT_EQ(platform::CloseFile(h), 0);
  EXPECT_EQ(Listing(), "::/WINDOWS/SYSTEM/COMM.DRV\n::/WINDOWS/SYSTEM/README.TXT\n");
}

// The folder the recording children start in: one of this process's own,
// since the host start-up takes its folder from other runs, and the suites
// run side by side.
const char* OwnFolder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/baudlift-image-runs-XXXXXX";
    const std::string made = mkdtemp(pattern);
    static std::string removed;
    removed = made;
    atexit([] { rmdir(removed.c_str()); });
    return made;
  }();
  return folder.c_str();
}

// Runs the whole program with `tail` in a child on the image in `memory`,
// its writes recorded in `logPath`, with whatever disk error is armed: its
// transcript and how it ended. An image the store refuses ends the child
// with the store's exit code after its line.
childprocess::Ended RecordRun(const char* tail, const std::string& logPath) {
  const char* folder = OwnFolder();
  return childprocess::RunForked([&] {
    if (chdir(folder) != 0) _exit(1);
    logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    readLogFd = open((logPath + "-reads").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    static char program[] = "baudlift";
    static char argument[16];
    snprintf(argument, sizeof(argument), "%s", tail);
    char* argv[] = {program, argument, nullptr};
    platform::StartPosix(2, argv);
    static const platform::ImageFile image = MemoryImage();
    char message[256];
    const uint8_t code = platform::OpenImageStore(&image, 0, nullptr, message, sizeof(message));
    if (code != 0) {
      fputs(message, stdout);
      fflush(stdout);
      _exit(code);
    }
    if (requests != nullptr) requests->mounted = true;
    program::ProgramMain();
  });
}

struct Write {
  uint64_t offset;
  std::string bytes;
};

// The writes of a recorded run, in order; `flushes` (when given) gets the
// count of writes before each flush.
std::vector<Write> ReadLog(const std::string& path, std::vector<size_t>* flushes = nullptr) {
  const std::string log = hostfiles::ReadFile(path);
  std::vector<Write> all;
  for (size_t at = 0; at + 16 <= log.size();) {
    uint64_t head[2];
    memcpy(head, log.data() + at, sizeof(head));
    if (head[0] == kFlushMark) {
      if (flushes != nullptr) flushes->push_back(all.size());
    } else {
      all.push_back({head[0], log.substr(at + 16, head[1])});
    }
    at += 16 + head[1];
  }
  return all;
}

std::string FileOnVolume(const std::string& volume, const std::string& path) {
  std::string bytes;
  if (childprocess::Run({"mtype", "-i", volume, "::/" + path}, &bytes) != 0) return "<missing>";
  return bytes;
}

// The files of the driver's folder on `volume`, by their contents.
judge::Files DriverFolder(const std::string& volume) {
  std::string listing;
  childprocess::Run({"mdir", "-b", "-i", volume, "::/WINDOWS/SYSTEM"}, &listing);
  judge::Files files;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(line.rfind('/') + 1);
    if (line.rfind("::/", 0) != 0 || name.empty()) continue;
    const std::string bytes = FileOnVolume(volume, "WINDOWS/SYSTEM/" + name);
    files.push_back({name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  return files;
}

// fsck.fat -n finds nothing, or only clusters no file holds.
bool AtWorstLostClusters(const std::string& volume, std::string* report) {
  if (childprocess::Run({"fsck.fat", "-n", volume}, report) == 0) return true;
  std::istringstream lines(*report);
  for (std::string line; std::getline(lines, line);) {
    const bool harmless =
        line.rfind("fsck.fat", 0) == 0 ||
        line.find("Leaving filesystem unchanged") != std::string::npos ||
        line.find("lost cluster") != std::string::npos ||
        line.find("Reclaimed") != std::string::npos ||
        line.find("Free cluster summary") != std::string::npos ||
        line.find("FATs differ") != std::string::npos ||
        line.find("Orphaned") != std::string::npos || line.find("files,") != std::string::npos ||
        line.find("Using first FAT") != std::string::npos ||
        line.find("(Yes)") != std::string::npos || line.find("Reclaim") != std::string::npos ||
        line.find(" bytes in ") != std::string::npos ||
        line.find("Perform changes") != std::string::npos;
    if (!harmless && !line.empty()) return false;
  }
  return true;
}

struct PowerCut {
  const char* name;
  DiskLayout layout;
  const char* before;               // a run made first, whole; nullptr for none
  const char* tail;                 // the run cut after each of its writes
  const char* newName;              // where the run's new driver goes
  const char* oldName;              // where the driver as found is at the end
  std::string (*make)() = nullptr;  // the image, when not the layout's as MakeImage makes it
  size_t flushes = 0;               // the flushes the run makes, when given
  bool acrossSectors = false;       // the rename pair spans two sectors: its window is a state
};

// \WINDOWS\SYSTEM of an HDI with free slots in its first sector and the
// driver in its second, which has room after it: the output's entry goes
// beside the driver, so that the rename pair is one write.
std::string FreeSlotsBeforeTheDriversSector() {
  auto s = MakeImage(kHdi);
  std::vector<std::string> entries(14, DeletedEntry());
  entries.push_back(EntryBytes(s, "COMM    DRV"));
  entries.push_back(EntryBytes(s, "README  TXT"));
  LayFolder(&s, entries);
  return s;
}

// \WINDOWS\SYSTEM of an HDI whose first sector is full, the driver in it:
// the output's entry goes into the second sector, so that the rename pair
// spans two sectors.
std::string TheDriversSectorFull() {
  auto s = MakeImage(kHdi);
  std::vector<std::string> entries = {EntryBytes(s, "COMM    DRV"), EntryBytes(s, "README  TXT")};
  for (unsigned i = 0; entries.size() < 14; ++i) {
    std::string empty = EntryBytes(s, "README  TXT");
    char name[12];
    snprintf(name, sizeof(name), "EMPTY%03uTXT", i % 1000);
    empty.replace(0, 11, name, 11);
    PutWord(&empty, 26, 0);
    PutDword(&empty, 28, 0);
    entries.push_back(empty);
  }
  LayFolder(&s, entries);
  return s;
}

void PrintTo(const PowerCut& cut, std::ostream* out) { *out << cut.name; }

class PowerCutAfterAnyWrite : public testing::TestWithParam<PowerCut> {};

std::string Replayed(std::string bytes, const std::vector<Write>& log, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const size_t end = log[i].offset + log[i].bytes.size();
    if (end > bytes.size()) bytes.resize(end, '\0');
    bytes.replace(log[i].offset, log[i].bytes.size(), log[i].bytes);
  }
  return bytes;
}

// True when bytes `from` to `to` (exclusive) of the bare FAT12 or FAT16
// `volume` lie wholly in clusters its FAT holds free.
bool InFreeClusters(const std::string& volume, size_t from, size_t to) {
  const Volume v = VolumeIn(volume, 0);
  const uint32_t sector = Word(volume, 11);
  uint32_t total = Word(volume, 19);
  if (total == 0) total = Word(volume, 32) | uint32_t{Word(volume, 34)} << 16;
  const size_t clusters = (size_t{total} * sector - v.data) / v.cluster;
  if (from < v.data || to <= from) return false;
  const size_t first = (from - v.data) / v.cluster + 2;
  const size_t last = (to - 1 - v.data) / v.cluster + 2;
  for (size_t c = first; c <= last; ++c) {
    if (c >= clusters + 2) return false;
    const size_t at = clusters < 4085 ? v.fat + c + c / 2 : v.fat + 2 * c;
    const uint16_t pair = Word(volume, at);
    const uint16_t next = clusters >= 4085 ? pair : (c & 1) ? pair >> 4 : pair & 0xFFF;
    if (next != 0) return false;
  }
  return true;
}

TEST_P(PowerCutAfterAnyWrite, LeavesTheDriverWholeAndAtWorstLostClusters) {
  const PowerCut& cut = GetParam();
  memory = cut.make != nullptr ? cut.make() : MakeImage(cut.layout);
  static std::string fileName;
  fileName = "DISK." + imagebuilder::Extension(cut.layout);
  memoryName = fileName.c_str();
  const std::string logPath = Temp() + "/writes";
  if (cut.before != nullptr) {
    ASSERT_EQ(RecordRun(cut.before, logPath).exitCode, 0);
    const auto first = ReadLog(logPath);
    memory = Replayed(memory, first, first.size());
  }
  const std::string original = memory;
  ASSERT_EQ(RecordRun(cut.tail, logPath).exitCode, 0);
  std::vector<size_t> flushes;
  const auto log = ReadLog(logPath, &flushes);
  ASSERT_GT(log.size(), 2u);
  ASSERT_FALSE(flushes.empty());
  EXPECT_EQ(flushes.back(), log.size()) << "the last write is flushed";
  const std::string image = Temp() + "/cut";
  const std::string volume = Temp() + "/cut-volume";
  auto folderOf = [&](const std::string& state) {
    hostfiles::WriteFile(image, state);
    std::string error;
    EXPECT_TRUE(imagebuilder::UnwrapVolume(cut.layout, image, volume, &error)) << error;
    return DriverFolder(volume);
  };
  judge::Record record;
  record.mode = cut.tail[1];
  record.faults.powerCut = true;
  record.before = folderOf(original);
  record.done = folderOf(Replayed(original, log, log.size()));
  // The judge of one state the cut may leave: COMM.DRV whole or the rename
  // window, at worst lost clusters, and the next run works: /B where the
  // driver as found was moved aside, else /P; it leaves COMM.DRV whole,
  // and at worst lost clusters.
  auto judgeState = [&](const std::string& state) {
    record.after = folderOf(state);
    for (const auto& violation : judge::Violations(record)) ADD_FAILURE() << violation;
    std::string report;
    EXPECT_TRUE(AtWorstLostClusters(volume, &report)) << report;
    bool movedAside = false;
    for (const auto& file : record.after) movedAside = movedAside || file.name == "COMM_ORG.DRV";
    const char* next = movedAside ? "/B" : "/P";
    memory = state;
    const childprocess::Ended again = RecordRun(next, logPath + "-next");
    // In the rename window the next run finds no COMM.DRV, and no damage.
    if (judge::BetweenTheRenames(record)) {
      EXPECT_EQ(again.exitCode, 66) << next << ": " << again.output;
      return;
    }
    EXPECT_EQ(again.exitCode, 0) << next << ": " << again.output;
    const auto nextLog = ReadLog(logPath + "-next");
    hostfiles::WriteFile(image, Replayed(state, nextLog, nextLog.size()));
    std::string error;
    EXPECT_TRUE(imagebuilder::UnwrapVolume(cut.layout, image, volume, &error)) << error;
    EXPECT_EQ(FileOnVolume(volume, "WINDOWS/SYSTEM/COMM.DRV").size(), kDriver.size()) << next;
    EXPECT_TRUE(AtWorstLostClusters(volume, &report)) << next << ": " << report;
  };
  int betweenTheRenames = 0;
  for (size_t k = 0; k <= log.size(); ++k) {
    SCOPED_TRACE("after " + std::to_string(k) + " of " + std::to_string(log.size()) + " writes");
    judgeState(Replayed(original, log, k));
    betweenTheRenames += judge::BetweenTheRenames(record) ? 1 : 0;
  }
  // A disk makes the writes between two flushes durable in any order: every
  // subset of a stage's writes on top of all the stages before it. Writes
  // that by themselves change nothing the volume shows (a second copy of a
  // sector, a sector appended but not yet pointed at) or change only
  // clusters free before the stage are taken together, all or none: no
  // entry reaches a free cluster and no reader those bytes, so which of
  // them a cut keeps is not seen; every other write of the stage is taken
  // or left on its own.
  // Where a write lands on the volume is seen by taking the volume out of
  // the image before it and after it alone.
  auto volumeOf = [&](const std::string& state) {
    hostfiles::WriteFile(image, state);
    std::string error;
    EXPECT_TRUE(imagebuilder::UnwrapVolume(cut.layout, image, volume, &error)) << error;
    return hostfiles::ReadFile(volume);
  };
  size_t subsets = 0;
  size_t stageStart = 0;
  for (const size_t stageEnd : flushes) {
    const std::string earlier = Replayed(original, log, stageStart);
    const std::string before = volumeOf(earlier);
    std::vector<size_t> alone;
    std::vector<size_t> together;
    for (size_t w = stageStart; w < stageEnd; ++w) {
      std::string one = earlier;
      const size_t end = log[w].offset + log[w].bytes.size();
      if (end > one.size()) one.resize(end, '\0');
      one.replace(log[w].offset, log[w].bytes.size(), log[w].bytes);
      const std::string after = volumeOf(one);
      size_t from = 0;
      while (from < before.size() && before[from] == after[from]) ++from;
      size_t to = after.size();
      while (to > from && before[to - 1] == after[to - 1]) --to;
      const bool seen = after.size() != before.size();
      const bool unseen = !seen && (from == to || InFreeClusters(before, from, to));
      (unseen ? together : alone).push_back(w);
    }
    ASSERT_LE(alone.size(), 12u) << "a stage too large to sweep";
    const size_t units = alone.size() + (together.empty() ? 0 : 1);
    for (size_t pick = 1; units > 1 && pick + 1 < (size_t{1} << units); ++pick) {
      std::string state = earlier;
      std::string taken;
      for (size_t w = stageStart; w < stageEnd; ++w) {
        const auto inAlone = std::find(alone.begin(), alone.end(), w);
        const size_t unit = inAlone != alone.end() ? inAlone - alone.begin() : alone.size();
        if ((pick >> unit & 1) == 0) continue;
        const size_t end = log[w].offset + log[w].bytes.size();
        if (end > state.size()) state.resize(end, '\0');
        state.replace(log[w].offset, log[w].bytes.size(), log[w].bytes);
        taken += " " + std::to_string(w);
      }
      SCOPED_TRACE("the writes" + taken + " of the stage of writes " + std::to_string(stageStart) +
                   " to " + std::to_string(stageEnd - 1));
      judgeState(state);
      ++subsets;
    }
    stageStart = stageEnd;
  }
  // The whole run: a new driver of the old one's size under its name, the
  // old one under its own; a moment between two renames only where the pair
  // spans two sectors.
  auto bytesOf = [](const judge::Files& files, const char* name) {
    for (const auto& file : files) {
      if (file.name == name) return file.bytes;
    }
    return std::vector<uint8_t>{};
  };
  const std::vector<uint8_t> found = bytesOf(record.before, "COMM.DRV");
  const std::vector<uint8_t> made = bytesOf(record.done, cut.newName);
  EXPECT_NE(made, found);
  EXPECT_EQ(made.size(), found.size());
  EXPECT_EQ(bytesOf(record.done, cut.oldName), found);
  EXPECT_EQ(betweenTheRenames, cut.acrossSectors ? 1 : 0);
  if (cut.flushes != 0) {
    EXPECT_EQ(flushes.size(), cut.flushes);
  }
  printf("%s: %zu writes in %zu flushes, every prefix and %zu more subsets of a stage judged\n",
         cut.name, log.size(), flushes.size(), subsets);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PowerCutAfterAnyWrite,
    testing::Values(PowerCut{"FloppyPatch", kFloppy, nullptr, "/P", "COMM.DRV", "COMM_ORG.DRV"},
                    PowerCut{"HdiPatch", kHdi, nullptr, "/P", "COMM.DRV", "COMM_ORG.DRV"},
                    PowerCut{"FloppyPatchInto", kFloppy, nullptr, "/N", "BAUDLIFT.DRV", "COMM.DRV"},
                    PowerCut{"FloppyPatchIntoOverAnOldOne", kFloppy, "/N", "/N", "BAUDLIFT.DRV",
                             "COMM.DRV"},
                    PowerCut{"HdiRestore", kHdi, "/P", "/B", "COMM.DRV", "BAUDLIFT.DRV"},
                    PowerCut{"HdiPatchBesideTheDriver", kHdi, nullptr, "/P", "COMM.DRV",
                             "COMM_ORG.DRV", FreeSlotsBeforeTheDriversSector, 2},
                    // The chains, then the new entry: no pair follows.
                    PowerCut{"HdiPatchIntoBesideTheDriver", kHdi, nullptr, "/N", "BAUDLIFT.DRV",
                             "COMM.DRV", FreeSlotsBeforeTheDriversSector, 2},
                    // The chains, the new entry, each sector of the pair.
                    PowerCut{"HdiPatchAcrossSectors", kHdi, nullptr, "/P", "COMM.DRV",
                             "COMM_ORG.DRV", TheDriversSectorFull, 4, true},
                    // Sectors appended, then their IDs; a short disk grown.
                    PowerCut{"VfdPatch", kVfd, nullptr, "/P", "COMM.DRV", "COMM_ORG.DRV"},
                    PowerCut{"ThdPatch", kThd, nullptr, "/P", "COMM.DRV", "COMM_ORG.DRV"},
                    PowerCut{"NfdR1Patch", kNfd1, nullptr, "/P", "COMM.DRV", "COMM_ORG.DRV"}),
    [](const testing::TestParamInfo<PowerCut>& info) { return std::string(info.param.name); });

// A Virtual98 sector stored as its fill byte is written at the file's end
// and flushed before the ID that points at it is written: a cut between
// them leaves the ID pointing at the old sector, never past the file.
TEST(ImageFlushes, AVirtual98SectorAppendedIsFlushedBeforeItsIdPointsAtIt) {
  memory = MakeImage(kVfd);
  static std::string fileName;
  fileName = "DISK." + imagebuilder::Extension(kVfd);
  memoryName = fileName.c_str();
  const uint64_t end = memory.size();
  const std::string logPath = Temp() + "/vfd-writes";
  ASSERT_EQ(RecordRun("/P", logPath).exitCode, 0);
  std::vector<size_t> flushes;
  const auto log = ReadLog(logPath, &flushes);
  int pointed = 0;
  for (size_t w = 0; w < log.size(); ++w) {
    if (log[w].offset < end || log[w].offset >= end + 0x100000) continue;
    for (size_t id = w + 1; id < log.size(); ++id) {
      const std::string& b = log[id].bytes;
      if (log[id].offset >= end || b.size() != 8) continue;
      uint32_t at = 0;
      memcpy(&at, b.data() + 4, 4);
      if (at != log[w].offset) continue;
      ++pointed;
      const bool between =
          std::any_of(flushes.begin(), flushes.end(), [&](size_t f) { return f > w && f <= id; });
      EXPECT_TRUE(between) << "no flush between the sector at " << at << " and its ID";
    }
  }
  EXPECT_GT(pointed, 0) << "the run appends sectors";
  memoryName = "image";
}

// A /P refused at its first rename (COMM_ORG.DRV is there) leaves its new
// entry, which was to go out with the pair, flushed before the refusal:
// the output is as durable as a run without the pair leaves it.
TEST(ImageFlushes, ANewEntryWaitingForThePairIsFlushedWhenTheRenameIsRefused) {
  memory = FreeSlotsBeforeTheDriversSector();
  std::vector<std::string> entries(14, DeletedEntry());
  entries.push_back(EntryBytes(memory, "COMM    DRV"));
  std::string backup = EntryBytes(memory, "README  TXT");
  backup.replace(0, 11, "COMM_ORGDRV", 11);
  PutWord(&backup, 26, 0);
  PutDword(&backup, 28, 0);
  entries.push_back(backup);
  LayFolder(&memory, entries);
  static std::string fileName;
  fileName = "DISK." + imagebuilder::Extension(kHdi);
  memoryName = fileName.c_str();
  const std::string logPath = Temp() + "/refused-writes";
  const auto run = RecordRun("/P", logPath);
  EXPECT_NE(run.output.find("Already  exist COMM_ORG.DRV !!"), std::string::npos) << run.output;
  std::vector<size_t> flushes;
  const auto log = ReadLog(logPath, &flushes);
  ASSERT_FALSE(log.empty());
  ASSERT_EQ(flushes.size(), 2u) << "the chains, then the entry";
  EXPECT_EQ(flushes.back(), log.size()) << "the entry is flushed";
  const size_t entry = EntryOf(Replayed(memory, log, log.size()), "BAUDLIFTDRV");
  EXPECT_TRUE(std::any_of(log.begin() + flushes[0], log.end(), [&](const Write& w) {
    return w.offset <= entry && entry < w.offset + w.bytes.size();
  })) << "the entry is written after the chains' flush";
  memoryName = "image";
}

// The 512-byte pieces of the image a recorded run read, and how many
// distinct ones they are.
struct SectorsRead {
  size_t all = 0;
  size_t distinct = 0;
};
SectorsRead ReadsOf(const std::string& logPath) {
  const std::string log = hostfiles::ReadFile(logPath + "-reads");
  SectorsRead read;
  std::set<uint64_t> seen;
  for (size_t at = 0; at + 16 <= log.size(); at += 16) {
    uint64_t head[2];
    memcpy(head, log.data() + at, sizeof(head));
    if (head[1] == 0) continue;
    for (uint64_t sector = head[0] / 512; sector <= (head[0] + head[1] - 1) / 512; ++sector) {
      ++read.all;
      read.distinct += seen.insert(sector).second ? 1 : 0;
    }
  }
  return read;
}

// Sets FAT16 entry `cluster` of every copy of the HDI's volume.
void SetFat16(std::string* s, const Volume& v, uint32_t cluster, uint16_t value) {
  for (size_t copy = 0; copy < static_cast<uint8_t>((*s)[kHdiVolume + 16]); ++copy)
    PutWord(s, v.fat + copy * v.fatBytes + 2 * cluster, value);
}
std::vector<uint32_t> FreeClustersOf(const std::string& s, const Volume& v) {
  std::vector<uint32_t> free;
  for (uint32_t c = 2; v.data + (c - 1) * size_t{v.cluster} <= s.size() && 2 * c < v.fatBytes; ++c)
    if (Word(s, v.fat + 2 * c) == 0) free.push_back(c);
  return free;
}

// \WINDOWS\SYSTEM of an HDI holding `files` empty files besides the driver
// and README.TXT, its chain grown into the free clusters.
std::string FolderOfFiles(uint32_t files) {
  auto s = MakeImage(kHdi);
  const Volume v = VolumeIn(s, kHdiVolume);
  const uint32_t first = FirstCluster(s, "SYSTEM     ");
  std::string entries = s.substr(ClusterByte(v, first), 64) + EntryBytes(s, "COMM    DRV") +
                        EntryBytes(s, "README  TXT");
  for (uint32_t i = 0; i < files; ++i) {
    std::string e = EntryBytes(s, "README  TXT");
    char name[12];
    snprintf(name, sizeof(name), "F%07uDLL", i);
    e.replace(0, 11, name, 11);
    PutWord(&e, 26, 0);
    PutDword(&e, 28, 0);
    entries += e;
  }
  const std::vector<uint32_t> free = FreeClustersOf(s, v);
  std::vector<uint32_t> chain = {first};
  for (size_t i = 0; chain.size() * v.cluster < entries.size(); ++i) chain.push_back(free[i]);
  entries.resize(chain.size() * v.cluster, '\0');
  for (size_t i = 0; i < chain.size(); ++i) {
    SetFat16(&s, v, chain[i], i + 1 < chain.size() ? static_cast<uint16_t>(chain[i + 1]) : 0xFFFF);
    s.replace(ClusterByte(v, chain[i]), v.cluster, entries.substr(i * v.cluster, v.cluster));
  }
  return s;
}

// An HDI whose free clusters but every 40th are taken by one file in the
// root, in a chain that runs back and forth: the new driver's clusters lie
// apart, between those of a file of 15 MB.
std::string FragmentedNearlyFull() {
  auto s = MakeImage(kHdi);
  const Volume v = VolumeIn(s, kHdiVolume);
  const std::vector<uint32_t> free = FreeClustersOf(s, v);
  std::vector<uint32_t> taken;
  for (size_t i = 0; i < free.size(); ++i)
    if (i % 40 != 0) taken.push_back(free[i]);
  // Odd places forward, then even ones back: every link a jump.
  std::vector<uint32_t> chain;
  for (size_t i = 1; i < taken.size(); i += 2) chain.push_back(taken[i]);
  for (size_t i = (taken.size() - 1) / 2 * 2 + 1; i-- > 0;)
    if (i % 2 == 0) chain.push_back(taken[i]);
  for (size_t i = 0; i < chain.size(); ++i)
    SetFat16(&s, v, chain[i], i + 1 < chain.size() ? static_cast<uint16_t>(chain[i + 1]) : 0xFFFF);
  std::string fill = EntryBytes(s, "README  TXT");
  fill.replace(0, 11, "FILL    BIN", 11);
  PutWord(&fill, 26, static_cast<uint16_t>(chain[0]));
  PutDword(&fill, 28, static_cast<uint32_t>(chain.size() * v.cluster));
  size_t slot = v.root;
  while (s[slot] != 0) slot += 32;
  s.replace(slot, 32, fill);
  return s;
}

// Each sector the run needs is read from the image once, whatever the
// folder's size and however the volume's chains lie.
TEST(ImageReads, EachSectorARunNeedsIsReadOnce) {
  const struct {
    const char* name;
    std::string (*make)();
  } cases[] = {
      {"a folder of 10,000 files", [] { return FolderOfFiles(10000); }},
      {"a fragmented, nearly full volume", FragmentedNearlyFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory = c.make();
    memoryName = "DISK.HDI";
    const std::string logPath = Temp() + "/read-once";
    const childprocess::Ended run = RecordRun("/P", logPath);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const SectorsRead read = ReadsOf(logPath);
    EXPECT_EQ(read.all, read.distinct);
    printf("%s: %zu sectors read, %zu distinct\n", c.name, read.all, read.distinct);
    memoryName = "image";
  }
}

// A disk error at every request of a run on the image: each read, write
// and flush in turn fails with the image file's read or write fault, once
// and from then on (a disk that has gone bad). The writes that did reach the
// image are replayed onto a copy of it, and the judge holds the run to the
// promise: COMM.DRV old or new, or the last line saying where the driver
// is, and the error told. fsck.fat -n finds at worst what a failed write
// leaves: lost clusters, or FAT copies that differ.
struct ErrorRun {
  const char* name;
  DiskLayout layout;
  const char* before;  // a run made first, whole; nullptr for none
  const char* tail;    // the run given the disk errors
};

void PrintTo(const ErrorRun& run, std::ostream* out) { *out << run.name; }

class DiskErrorAtAnyRequest : public testing::TestWithParam<ErrorRun> {};

struct FaultRun {
  childprocess::Ended ended;
  std::vector<Write> log;
};

FaultRun RunFailing(const char* tail, Request kind, int nth, bool on, const std::string& logPath) {
  memset(requests, 0, sizeof(*requests));
  failKind = kind;
  failNth = nth;
  failOn = on;
  FaultRun run;
  run.ended = RecordRun(tail, logPath);
  failKind = Request::kKinds;
  run.log = ReadLog(logPath);
  return run;
}

TEST_P(DiskErrorAtAnyRequest, KeepsTheDriverAndTellsTheError) {
  const ErrorRun& c = GetParam();
  memory = MakeImage(c.layout);
  const std::string logPath = Temp() + "/error-writes";
  requests = static_cast<Requests*>(
      mmap(nullptr, sizeof(Requests), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(requests, MAP_FAILED);
  if (c.before != nullptr) {
    const FaultRun first = RunFailing(c.before, Request::kKinds, 0, false, logPath);
    ASSERT_EQ(first.ended.exitCode, 0) << first.ended.output;
    memory = Replayed(memory, first.log, first.log.size());
  }
  const std::string original = memory;
  const std::string image = Temp() + "/error-image";
  const std::string volume = Temp() + "/error-volume";
  auto folderOf = [&](const std::vector<Write>& log) {
    hostfiles::WriteFile(image, Replayed(original, log, log.size()));
    std::string error;
    EXPECT_TRUE(imagebuilder::UnwrapVolume(c.layout, image, volume, &error)) << error;
    return DriverFolder(volume);
  };
  const FaultRun clean = RunFailing(c.tail, Request::kKinds, 0, false, logPath);
  ASSERT_EQ(clean.ended.exitCode, 0) << clean.ended.output;
  const Requests counted = *requests;
  judge::Record record;
  record.mode = c.tail[1];
  record.before = folderOf({});
  record.done = folderOf(clean.log);
  record.doneTranscript = clean.ended.output;
  record.doneExit = clean.ended.exitCode;
  record.faults.failed = true;
  int runs = 0;
  for (int kind = 0; kind < static_cast<int>(Request::kKinds); ++kind) {
    const Request request = static_cast<Request>(kind);
    record.faults.numbers = {request == Request::kRead ? platform::kErrorReadFault
                                                       : platform::kErrorWriteFault};
    for (int nth = 1; nth <= counted.counts[kind]; ++nth) {
      for (const bool on : {false, true}) {
        SCOPED_TRACE(std::string(kind == 0   ? "read "
                                 : kind == 1 ? "write "
                                             : "flush ") +
                     std::to_string(nth) + (on ? " on" : "") + " failing");
        memory = original;
        const FaultRun run = RunFailing(c.tail, request, nth, on, logPath);
        record.after = folderOf(run.log);
        record.transcript = run.ended.output;
        record.exitCode = run.ended.exitCode;
        record.signal = run.ended.signal;
        for (const auto& violation : judge::Violations(record)) ADD_FAILURE() << violation;
        std::string report;
        EXPECT_TRUE(AtWorstLostClusters(volume, &report)) << report;
        ++runs;
      }
    }
  }
  // A disk error while the image is mounted: one line, an exit code of its
  // own, nothing written.
  for (int nth = 1; nth <= counted.mountReads; ++nth) {
    SCOPED_TRACE("mount read " + std::to_string(nth) + " failing");
    memory = original;
    failMount = true;
    const FaultRun run = RunFailing(c.tail, Request::kRead, nth, false, logPath);
    failMount = false;
    EXPECT_EQ(run.ended.output.rfind(platform::kImageMessageLead, 0), 0u) << run.ended.output;
    EXPECT_NE(run.ended.exitCode, 0);
    EXPECT_TRUE(run.log.empty());
    ++runs;
  }
  munmap(requests, sizeof(Requests));
  requests = nullptr;
  printf("%s: %d mount reads, %d reads, %d writes, %d flushes; %d runs judged\n", c.name,
         counted.mountReads, counted.counts[0], counted.counts[1], counted.counts[2], runs);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DiskErrorAtAnyRequest,
    testing::Values(ErrorRun{"FloppyPatch", kFloppy, nullptr, "/P"},
                    ErrorRun{"HdiPatch", kHdi, nullptr, "/P"},
                    ErrorRun{"FloppyPatchInto", kFloppy, nullptr, "/N"},
                    ErrorRun{"FloppyPatchIntoOverAnOldOne", kFloppy, "/N", "/N"},
                    ErrorRun{"HdiRestoreInto", kHdi, "/P", "/R"},
                    ErrorRun{"HdiRestore", kHdi, "/P", "/B"}),
    [](const testing::TestParamInfo<ErrorRun>& info) { return std::string(info.param.name); });

// Runs of the program on HDIs laid out as users' tools leave them: long
// names whose entries straddle a sector boundary of the folder, for the
// driver and for an old output, with and without a failed write of the
// output. After each: fsck.fat -n finds the volume clean
// (no long name left without its entry), the store takes it again, and the
// driver is whole under COMM.DRV.
struct LaidRun {
  const char* name;
  std::function<std::string()> make;
  const char* tail;
  bool succeeds;
  bool failedWrite = false;  // the run's first write fails, as a bad sector does
};

void PrintTo(const LaidRun& run, std::ostream* out) { *out << run.name; }

// \WINDOWS\SYSTEM: 13 deleted entries, the driver's two-entry long name
// ending at the first sector, then the driver and README.TXT.
std::string DriverLongNameAcrossSectors() {
  auto s = MakeImage(kHdi);
  std::vector<std::string> entries(13, DeletedEntry());
  for (const auto& e : LongNameEntries("Serial port driver.drv", "COMM    DRV"))
    entries.push_back(e);
  entries.push_back(EntryBytes(s, "COMM    DRV"));
  entries.push_back(EntryBytes(s, "README  TXT"));
  LayFolder(&s, entries);
  return s;
}

// An old BAUDLIFT.DRV, its one-entry long name Baudlift.drv (as mcopy
// writes it) last in the folder's first sector and its entry first in the
// second.
std::string OldOutputLongNameAcrossSectors() {
  OpenOn(MakeImage(kHdi));
  platform::FileHandle h;
  EXPECT_EQ(Put("BAUDLIFT.DRV", "old output", &h), 0);
  EXPECT_EQ(platform::CloseFile(h), 0);
  auto s = memory;
  std::vector<std::string> entries(12, DeletedEntry());
  entries.push_back(EntryBytes(s, "COMM    DRV"));
  entries.push_back(LongNameEntries("Baudlift.drv", "BAUDLIFTDRV")[0]);
  entries.push_back(EntryBytes(s, "BAUDLIFTDRV"));
  entries.push_back(EntryBytes(s, "README  TXT"));
  LayFolder(&s, entries);
  return s;
}

class LaidOutByOtherTools : public testing::TestWithParam<LaidRun> {};

TEST_P(LaidOutByOtherTools, LeavesTheVolumeCleanAndTakenAgain) {
  const LaidRun& run = GetParam();
  memory = run.make();
  const std::string logPath = Temp() + "/laid-writes";
  if (run.failedWrite) {
    requests = static_cast<Requests*>(
        mmap(nullptr, sizeof(Requests), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(requests, MAP_FAILED);
  }
  const childprocess::Ended ended =
      run.failedWrite ? RunFailing(run.tail, Request::kWrite, 1, false, logPath).ended
                      : RecordRun(run.tail, logPath);
  EXPECT_EQ(ended.exitCode == 0, run.succeeds) << ended.output;
  if (run.failedWrite) {
    munmap(requests, sizeof(Requests));
    requests = nullptr;
  }
  memory = Replayed(memory, ReadLog(logPath), ReadLog(logPath).size());
  const std::string image = Temp() + "/laid";
  const std::string volume = Temp() + "/laid-volume";
  hostfiles::WriteFile(image, memory);
  std::string error;
  ASSERT_TRUE(imagebuilder::UnwrapVolume(kHdi, image, volume, &error)) << error;
  std::string report;
  EXPECT_EQ(childprocess::Run({"fsck.fat", "-n", volume}, &report), 0) << report;
  EXPECT_EQ(report.find("Orphan"), std::string::npos) << report;
  const std::string driver = FileOnVolume(volume, "WINDOWS/SYSTEM/COMM.DRV");
  EXPECT_EQ(driver.size(), kDriver.size());
  const std::string original = run.succeeds && run.tail[1] == 'P'
                                   ? FileOnVolume(volume, "WINDOWS/SYSTEM/COMM_ORG.DRV")
                                   : driver;
  EXPECT_TRUE(original == std::string(kDriver.begin(), kDriver.end()));
  OpenOn(memory);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LaidOutByOtherTools,
    testing::Values(
        LaidRun{"TheDriversLongNameAcrossSectors", DriverLongNameAcrossSectors, "/P", true},
        LaidRun{"AnOldOutputsLongNameAcrossSectors", OldOutputLongNameAcrossSectors, "/N", true},
        LaidRun{"AnOldOutputsLongNameAcrossSectorsAndAFailedWrite", OldOutputLongNameAcrossSectors,
                "/N", false, true}),
    [](const testing::TestParamInfo<LaidRun>& info) { return std::string(info.param.name); });

}  // namespace
