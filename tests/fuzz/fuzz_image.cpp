#include "fuzz/fuzz_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/container_writers.h"

#include "fat/container.h"
#include "fat/directory.h"
#include "fat/files.h"
#include "fat/folders.h"
#include "fat/partitions.h"
#include "fat/volume.h"

namespace fuzz {
namespace {

constexpr char kMarker[] = "IMG:";
constexpr size_t kMarkerSize = sizeof(kMarker) - 1;
// "IMG.EXT:": the same with a file name extension of three letters.
constexpr size_t kNamedMarkerSize = kMarkerSize + 4;
// A format that grows its file may take it this far, no further: the
// harness holds the image in memory.
constexpr size_t kMaxGrownImage = 64u << 20;
constexpr uint32_t kStamp = 0x2A5B6C3D;

// The image under test, as the fuzz input gives it, and a count of writes.
std::vector<uint8_t> image;
int writes = 0;
uint32_t workFolder = 0;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s (image of %zu bytes)\n", what, image.size());
  std::abort();
}

fat::Status Read(uint64_t offset, uint8_t* buffer, uint32_t count) {
  if (offset > image.size() || count > image.size() - offset) Broken("a read outside the image");
  std::memcpy(buffer, image.data() + offset, count);
  return fat::kOk;
}

// Only the formats whose own writers grow their files write past the end.
bool Grows() {
  switch (fat::Kind()) {
    case fat::ContainerKind::kVfd:
    case fat::ContainerKind::kVhd:
    case fat::ContainerKind::kThd:
    case fat::ContainerKind::kSlh:
      return true;
    default:
      return false;
  }
}

fat::Status Write(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  if (offset > image.size() || count > image.size() - offset) {
    if (!Grows()) Broken("a write outside the image");
    if (offset + count > kMaxGrownImage) return fat::kWriteFault;
    image.resize(offset + count, 0);
  }
  ++writes;
  std::memcpy(image.data() + offset, buffer, count);
  return fat::kOk;
}

fat::Status Flush() { return fat::kOk; }

// Takes the image as the image mode does: the first volume whose one folder
// holding COMM.DRV passes the checks.
bool Take(fat::DiskIo* io) {
  static fat::Volume volume;
  io->size = image.size();
  if (fat::OpenContainer(io) != fat::kOk) return false;
  fat::Partition parts[fat::kMaxPartitions];
  uint8_t count = 0;
  fat::TableKind table;
  if (fat::ReadPartitions(parts, &count, &table) != fat::kOk) return false;
  for (uint8_t i = 0; i < count; ++i) {
    if (parts[i].kind != fat::PartitionKind::kFat ||
        fat::MountVolume(&volume, parts[i].offset, parts[i].length) != fat::kOk)
      continue;
    struct Found {
      fat::FolderHit first;
      uint32_t count;
    } found = {};
    const fat::HitSink note = [](const fat::FolderHit& hit, void* context) {
      Found* f = static_cast<Found*>(context);
      if (f->count++ == 0) f->first = hit;
    };
    if (fat::WalkVolume("COMM.DRV", note, &found) != fat::kOk || found.count != 1) continue;
    fat::Route route;
    if (fat::FindRoute(found.first.path, &route) != fat::kOk || fat::CheckRoute(route) != fat::kOk)
      continue;
    workFolder = route.folders[route.depth];
    fat::WorkInFolder(workFolder);
    fat::PlaceNewEntriesBeside("COMM.DRV");
    return true;
  }
  return false;
}

// The first cluster of the entry DOS finds under `name11`: the first live
// one of that name in the folder worked in; kNoEntry for none.
uint32_t ClusterDosFinds(const char* name11) {
  for (uint32_t i = 0;; ++i) {
    uint8_t e[fat::kEntryBytes];
    bool beyond = false;
    if (fat::ReadEntry(workFolder, i, e, &beyond) != fat::kOk || beyond || e[0] == 0)
      return fat::kNoEntry;
    if (e[0] == fat::kDeleted || e[11] == fat::kAttrLongName || (e[11] & fat::kAttrVolume) != 0)
      continue;
    if (std::memcmp(e, name11, 11) == 0) return e[26] | (e[27] << 8);
  }
}

std::vector<uint8_t> ReadAll(const char* name) {
  uint8_t h = 0;
  std::vector<uint8_t> bytes;
  if (fat::OpenFile(name, &h) != fat::kOk) return bytes;
  uint32_t length = 0;
  fat::FileLength(h, &length);
  if (length > (1u << 20)) length = 1u << 20;
  bytes.resize(length);
  uint32_t moved = 0;
  if (fat::ReadFile(h, bytes.data(), length, &moved) != fat::kOk) moved = 0;
  bytes.resize(moved);
  fat::CloseFile(h, kStamp, false);
  return bytes;
}

// Little-endian fields of the seed images.
void Put16(std::vector<uint8_t>* v, size_t at, uint32_t value) {
  (*v)[at] = static_cast<uint8_t>(value);
  (*v)[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(std::vector<uint8_t>* v, size_t at, uint32_t value) {
  Put16(v, at, value & 0xFFFF);
  Put16(v, at + 2, value >> 16);
}

// 64 sectors of 256 bytes: boot sector, two one-sector FATs, a two-sector
// root holding COMM.DRV (600 bytes, clusters 2 to 4), then the data.
std::vector<uint8_t> TinyVolume() {
  std::vector<uint8_t> v(64 * 256, 0);
  v[0] = 0xEB;
  v[1] = 0x3C;
  v[2] = 0x90;
  std::memcpy(&v[3], "BAUDLIFT", 8);
  Put16(&v, 11, 256);
  v[13] = 1;
  Put16(&v, 14, 1);
  v[16] = 2;
  Put16(&v, 17, 16);
  Put16(&v, 19, 64);
  v[21] = 0xF8;
  Put16(&v, 22, 1);
  for (size_t fat : {256u, 512u}) {
    const uint8_t entries[] = {0xF8, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x0F};
    std::memcpy(&v[fat], entries, sizeof(entries));
  }
  std::memcpy(&v[768], "COMM    DRV", 11);
  v[768 + 11] = 0x20;
  Put32(&v, 768 + 22, 0x1C2B5A30);
  Put16(&v, 768 + 26, 2);
  Put32(&v, 768 + 28, 600);
  for (size_t i = 0; i < 600; ++i) v[5 * 256 + i] = static_cast<uint8_t>(i * 7);
  return v;
}

void PutEntry(std::vector<uint8_t>* v, size_t at, const char* name11, uint8_t attr,
              uint32_t cluster, uint32_t size) {
  std::memcpy(&(*v)[at], name11, 11);
  (*v)[at + 11] = attr;
  Put32(v, at + 22, 0x1C2B5A30);
  Put16(v, at + 26, cluster);
  Put32(v, at + 28, size);
}

// The tiny volume with COMM.DRV as entry 10 of the root, after seven
// deleted entries and a long name of three entries that begins in the
// root's first sector and ends in its second.
std::vector<uint8_t> LongNameAcrossSectors() {
  std::vector<uint8_t> v = TinyVolume();
  constexpr size_t kRoot = 768;
  std::memset(&v[kRoot], 0, 16 * 32);
  for (size_t i = 0; i < 7; ++i) PutEntry(&v, kRoot + i * 32, "\xE5OLD    TXT", 0x20, 0, 0);
  const uint8_t sum = fat::LongNameSum(reinterpret_cast<const uint8_t*>("COMM    DRV"));
  const uint8_t order[] = {0x43, 0x02, 0x01};
  for (size_t i = 0; i < 3; ++i) {
    uint8_t* e = &v[kRoot + (7 + i) * 32];
    e[0] = order[i];
    for (size_t c = 1; c < 11; c += 2) e[c] = static_cast<uint8_t>('a' + i);
    e[11] = fat::kAttrLongName;
    e[13] = sum;
  }
  PutEntry(&v, kRoot + 10 * 32, "COMM    DRV", 0x20, 2, 600);
  return v;
}

// The tiny volume with a second, empty COMM.DRV entry after the first,
// deleted: one byte from the driver's name twice in one folder, which the
// image mode refuses, so that the fuzzer reaches it at once.
std::vector<uint8_t> DriverTwice() {
  std::vector<uint8_t> v = TinyVolume();
  PutEntry(&v, 768 + 32, "\xE5OMM    DRV", 0x20, 0, 0);
  return v;
}

bool IsNamed(const uint8_t* data, size_t size) {
  return size >= kNamedMarkerSize && std::memcmp(data, "IMG.", 4) == 0 &&
         data[kNamedMarkerSize - 1] == ':';
}

// A PC-98 disk of `cylinderBytes` cylinders and `sectorBytes` sectors: IPL1,
// one entry for the volume from cylinder 1, the volume, nothing after it.
std::string Pc98Disk(const std::vector<uint8_t>& volume, uint32_t sectorBytes,
                     uint32_t cylinderBytes, uint32_t cylinders) {
  std::string disk(cylinderBytes, '\0');
  disk.replace(4, 4, "IPL1");
  disk[sectorBytes] = static_cast<char>(0xA0);
  disk[sectorBytes + 1] = static_cast<char>(0xA1);
  disk[sectorBytes + 10] = 1;
  disk[sectorBytes + 14] = static_cast<char>(cylinders - 1);
  disk.append(volume.begin(), volume.end());
  return disk;
}

// The volume in each format beyond HDI and D88, the short hard disks cut
// after the volume, the formats without magic named by their extension.
std::vector<std::vector<uint8_t>> FormatSeeds(const std::vector<uint8_t>& volume) {
  namespace cw = containerwriters;
  auto marked = [](const char* marker, const std::string& bytes) {
    std::vector<uint8_t> input(marker, marker + std::strlen(marker));
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
  };
  const std::string v(volume.begin(), volume.end());
  const cw::Floppy small = {256, 16, 4};  // 64 sectors: the volume exactly
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(marked("IMG:", cw::NfdR0(v, small)));
  seeds.push_back(marked("IMG:", cw::NfdR1(v, small, 3, 3)));
  seeds.push_back(marked("IMG:", cw::Vfd(v, small)));
  // DIM 2HC (15 x 512) and DCP 2DD (16 x 256): the first tracks stored.
  const cw::Floppy hc = {512, 15, 160};
  std::string padded = v;
  padded.resize(3 * 15 * 512, '\0');
  std::vector<bool> firstThree(160, false);
  firstThree[0] = firstThree[1] = firstThree[2] = true;
  std::string hcDisk = padded;
  hcDisk.resize(160 * 15 * 512, '\0');
  seeds.push_back(marked("IMG:", cw::Dim(hcDisk, 0x02, hc, firstThree)));
  const cw::Floppy dd = {256, 16, 160};
  std::string ddDisk = v;
  ddDisk.resize(160 * 16 * 256, '\0');
  std::vector<bool> firstFour(160, false);
  for (int t = 0; t < 4; ++t) firstFour[t] = true;
  seeds.push_back(marked("IMG.dcp:", cw::Dcp(ddDisk, 0x19, dd, firstFour)));
  // Hard disks: 8 sectors of 256 bytes, one head, for the Virtual98 and
  // SL9821 headers; the formats' own geometries for THD and HDN.
  const cw::HardDisk eight = {256, 8, 1, 9};
  const std::string disk = Pc98Disk(volume, 256, 8 * 256, 9);
  seeds.push_back(marked("IMG:", cw::Vhd(disk, eight, true)));
  seeds.push_back(marked("IMG:", cw::Slh(disk, eight, true)));
  const cw::HardDisk thd = {256, 33, 8, 2};
  seeds.push_back(marked("IMG.thd:", cw::Thd(Pc98Disk(volume, 256, 33 * 8 * 256, 2), thd, true)));
  std::string hdn = Pc98Disk(volume, 512, 25 * 8 * 512, 2);
  hdn.resize(2 * 25 * 8 * 512, '\0');
  seeds.push_back(marked("IMG.hdn:", hdn));
  return seeds;
}

}  // namespace

bool IsImageInput(const uint8_t* data, size_t size) {
  return (size >= kMarkerSize && std::memcmp(data, kMarker, kMarkerSize) == 0) ||
         IsNamed(data, size);
}

// The image of an input, and the disk calls on it, with its file name.
fat::DiskIo Load(const uint8_t* data, size_t size) {
  static char name[] = "image.XXX";
  const bool named = IsNamed(data, size);
  if (named) std::memcpy(name + 6, data + 4, 3);
  image.assign(data + (named ? kNamedMarkerSize : kMarkerSize), data + size);
  writes = 0;
  return {Read, Write, Flush, 0, false, named ? name : nullptr, nullptr};
}

bool TakesImage(const std::vector<uint8_t>& input) {
  fat::DiskIo io = Load(input.data(), input.size());
  return Take(&io);
}

void RunImageInput(const uint8_t* data, size_t size) {
  fat::DiskIo io = Load(data, size);
  if (!Take(&io)) {
    if (writes != 0) Broken("a write into a refused image");
    return;
  }
  if (writes != 0) Broken("a write while the image was taken");
  // The course of /P: the driver read, a patched copy written beside it,
  // then moved into its place.
  std::vector<uint8_t> driver = ReadAll("COMM.DRV");
  for (auto& byte : driver) byte ^= 0x5A;
  uint8_t h = 0;
  if (fat::CreateFile("BAUDLIFT.DRV", kStamp, &h) != fat::kOk) return;
  uint32_t moved = 0;
  const fat::Status wrote =
      fat::WriteFile(h, driver.data(), static_cast<uint32_t>(driver.size()), &moved);
  fat::WriteStamp(h, kStamp);
  if (fat::CloseFile(h, kStamp, false) != fat::kOk || wrote != fat::kOk) return;
  if (moved != driver.size()) {
    fat::DeleteFile("BAUDLIFT.DRV");
    return;
  }
  const uint32_t written = ClusterDosFinds("BAUDLIFTDRV");
  if (fat::RenameFile("COMM.DRV", "COMM_ORG.DRV") != fat::kOk) return;
  if (fat::RenameFile("BAUDLIFT.DRV", "COMM.DRV") != fat::kOk) {
    fat::UndoRename();
    return;
  }
  // The image changed so is taken again, with the new driver in place.
  if (!Take(&io)) Broken("the image patched is refused");
  if (ReadAll("COMM.DRV") != driver) Broken("the driver moved into place is not the one written");
  if (ClusterDosFinds("COMM    DRV") != written)
    Broken("the entry DOS would load as COMM.DRV is not the one the run wrote");
}

std::vector<std::vector<uint8_t>> ImageSeeds() {
  auto marked = [](const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> input(kMarker, kMarker + kMarkerSize);
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
  };
  std::vector<std::vector<uint8_t>> seeds;
  const std::vector<uint8_t> volume = TinyVolume();
  seeds.push_back(marked(volume));
  seeds.push_back(marked(LongNameAcrossSectors()));
  seeds.push_back(marked(DriverTwice()));
  // An HDI of 256-byte sectors, 8 a track, 1 head: IPL1, the PC-98 table,
  // the volume from cylinder 1 (its 8 cylinders after it).
  {
    std::vector<uint8_t> disk(8 * 256, 0);
    std::memcpy(&disk[4], "IPL1", 4);
    disk[256] = 0xA0;
    disk[257] = 0xA1;
    Put16(&disk, 256 + 10, 1);
    Put16(&disk, 256 + 14, 8);
    disk.insert(disk.end(), volume.begin(), volume.end());
    std::vector<uint8_t> hdi(32, 0);
    const uint32_t fields[] = {0, 0, 32, static_cast<uint32_t>(disk.size()), 256, 8, 1, 9};
    for (size_t i = 0; i < 8; ++i) Put32(&hdi, i * 4, fields[i]);
    hdi.insert(hdi.end(), disk.begin(), disk.end());
    seeds.push_back(marked(hdi));
  }
  {
    std::vector<uint8_t> disk(512, 0);
    disk[0x1BE + 4] = 0x01;
    Put32(&disk, 0x1BE + 8, 1);
    Put32(&disk, 0x1BE + 12, static_cast<uint32_t>(volume.size() / 512));
    disk[510] = 0x55;
    disk[511] = 0xAA;
    disk.insert(disk.end(), volume.begin(), volume.end());
    seeds.push_back(marked(disk));
  }
  // An IBM disk whose slot 1 is a Linux partition and slot 2 an extended
  // one: its first link sector holds another Linux partition and the link
  // to the second, which holds the volume as logical drive 6.
  {
    const uint32_t sectors = static_cast<uint32_t>(volume.size() / 512);
    std::vector<uint8_t> disk(5 * 512, 0);
    auto slot = [&disk](size_t sector, int i, uint8_t type, uint32_t start, uint32_t count) {
      const size_t e = sector * 512 + 0x1BE + i * 16;
      disk[e + 4] = type;
      Put32(&disk, e + 8, start);
      Put32(&disk, e + 12, count);
      disk[sector * 512 + 510] = 0x55;
      disk[sector * 512 + 511] = 0xAA;
    };
    slot(0, 0, 0x83, 1, 1);
    slot(0, 1, 0x05, 2, 3 + sectors);
    slot(2, 0, 0x83, 1, 1);
    slot(2, 1, 0x05, 2, 1 + sectors);
    slot(4, 0, 0x01, 1, sectors);
    disk.insert(disk.end(), volume.begin(), volume.end());
    seeds.push_back(marked(disk));
  }
  for (const auto& seed : FormatSeeds(volume)) seeds.push_back(seed);
  return seeds;
}

}  // namespace fuzz
