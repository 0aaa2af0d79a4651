#include "fat/container.h"

#include "fat/bytes.h"
#include "fat/container_formats.h"
#include "fat/layout.h"
#include "util/ascii.h"

namespace fat {
namespace {

constexpr uint8_t kNhdSignature[] = "T98HDDIMAGE.R0";
constexpr uint8_t kFdiTypes[] = {0x10, 0x30, 0x90};
constexpr uint64_t kHdmBytes = 77ull * 2 * 8 * 1024;
// The largest sector a mapped (floppy) format holds: 128 << 3.
constexpr uint32_t kMaxMappedSector = 1024;

// A header of eight dwords (HDI and FDI share it).
Claim ProbeHdi(const DiskIo* io, const uint8_t* h, Opened* o) {
  if (Le32(h + kHdiZero) != 0) return Claim::kNo;
  const DiskGeometry g = {Le32(h + kHdiSectorSize), Le32(h + kHdiSectors), Le32(h + kHdiHeads),
                          Le32(h + kHdiCylinders)};
  const uint64_t header = Le32(h + kHdiHeaderSize);
  const uint64_t data = Le32(h + kHdiDataSize);
  if (!SaneGeometry(g) || header < kHdiHeaderBytes) return Claim::kNo;
  // The fields look like a header: from here on a lie is damage, not raw data.
  if (data != GeometryBytes(g) || header + data > io->size) return Claim::kDamaged;
  o->kind = ContainerKind::kHdi;
  for (uint8_t type : kFdiTypes) {
    if (Le32(h + kHdiType) == type) o->kind = ContainerKind::kFdi;
  }
  o->geometry = g;
  o->dataOffset = header;
  o->diskBytes = data;
  return Claim::kYes;
}

Claim ProbeNhd(const DiskIo* io, const uint8_t* h, Opened* o) {
  if (!SameBytes(h, kNhdSignature, sizeof(kNhdSignature))) return Claim::kNo;
  const DiskGeometry g = {Le16(h + kNhdSectorSize), Le16(h + kNhdSectors), Le16(h + kNhdHeads),
                          Le32(h + kNhdCylinders)};
  const uint64_t header = Le32(h + kNhdHeaderSize);
  if (!SaneGeometry(g) || header < kNhdHeaderBytes || header + GeometryBytes(g) > io->size) {
    return Claim::kDamaged;
  }
  o->kind = ContainerKind::kNhd;
  o->geometry = g;
  o->dataOffset = header;
  o->diskBytes = GeometryBytes(g);
  return Claim::kYes;
}

struct Format {
  const char* name;
  ProbeFn probe;
  LocateFn locate;
  const char* extensions;  // formats without magic: the extensions that pick them
};

// The formats recognised by their content, every one asked, then those
// without magic.
constexpr Format kByContent[] = {
    {"NHD", ProbeNhd, nullptr, nullptr},
    {"D88", ProbeD88, LocateD88, nullptr},
    {"HDI/FDI", ProbeHdi, nullptr, nullptr},
    {"NFD r0", ProbeNfd0, LocateNfd, nullptr},
    {"NFD r1", ProbeNfd1, LocateNfd, nullptr},
    {"DIM", ProbeDim, LocateTracks, nullptr},
    {"Virtual98 FDD", ProbeVfd, LocateVfd, nullptr},
    {"Virtual98 HDD", ProbeVhd, nullptr, nullptr},
    {"SLH", ProbeSlh, nullptr, nullptr},
};
constexpr Format kByExtension[] = {
    {"DCP/DCU", ProbeDcp, LocateTracks, "dcp dcu"},
    {"THD", ProbeThd, nullptr, "thd"},
    {"HDN", ProbeHdn, nullptr, "hdn"},
};

// The open container: the image file, what the probe taken found of the
// disk in it, and where its sectors are found.
struct Container {
  const DiskIo* io;
  Opened opened;
  LocateFn locate;
  uint64_t fileEnd;  // grows with the sectors appended or written past it
  bool unflushed;    // a write was asked for since the last flush
  // The two formats that claimed an image refused as ambiguous, and the
  // phrase made of them.
  const char* claimedFirst = "";
  const char* claimedSecond = "";
  char ambiguity[96];
  // The file's first bytes as the probe read them, kept in step with the
  // writes to them: a bare volume's boot sector, which the partition and
  // volume layers read too, is read from the file once.
  uint8_t head[kProbeBytes];
  bool headKept;
  // A Virtual98 sector on its way to the file's end.
  uint8_t appended[kMaxMappedSector];
  FormatMaps maps;
};
Container container = {};

// True when the file name's extension is one of the words of `list`.
bool NamedBy(const char* name, const char* list) {
  if (name == nullptr) return false;
  const char* ext = nullptr;
  for (const char* p = name; *p != 0; ++p) {
    if (*p == '.') ext = p + 1;
    if (*p == '/' || *p == '\\') ext = nullptr;
  }
  if (ext == nullptr) return false;
  for (const char* word = list; *word != 0;) {
    uint32_t i = 0;
    while (word[i] != 0 && word[i] != ' ' && util::AsciiLower(ext[i]) == word[i]) ++i;
    if ((word[i] == 0 || word[i] == ' ') && ext[i] == 0) return true;
    while (*word != 0 && *word != ' ') ++word;
    while (*word == ' ') ++word;
  }
  return false;
}

void Append(uint32_t* at, const char* text) {
  while (*text != 0 && *at + 1 < sizeof(container.ambiguity))
    container.ambiguity[(*at)++] = *text++;
  container.ambiguity[*at] = 0;
}

Status Ambiguous(const char* first, const char* second) {
  container.claimedFirst = first;
  container.claimedSecond = second;
  return kContainerAmbiguous;
}

// Takes the format a probe claimed the image for.
Status Take(const Format& format, Claim claim, const Opened& found) {
  if (claim == Claim::kDamaged) return found.refusal;
  container.opened = found;
  container.locate = format.locate;
  return kOk;
}

// Reads file bytes of a flat disk; past the file's end a short hard disk
// reads as zeros.
Status ReadFlat(uint64_t at, uint8_t* buffer, uint32_t count) {
  uint32_t inFile = 0;
  if (at < container.fileEnd)
    inFile = container.fileEnd - at < count ? static_cast<uint32_t>(container.fileEnd - at) : count;
  if (inFile < count) FillBytes(buffer + inFile, 0, count - inFile);
  if (inFile == 0) return kOk;
  if (container.headKept && at + inFile <= kProbeBytes) {
    CopyBytes(buffer, container.head + at, inFile);
    return kOk;
  }
  return container.io->read(at, buffer, inFile);
}

Status WriteFlat(uint64_t at, const uint8_t* buffer, uint32_t count) {
  const Status s = container.io->write(at, buffer, count);
  if (s == kOk && at + count > container.fileEnd) container.fileEnd = at + count;
  if (at < kProbeBytes) {
    // A failed write leaves those bytes of the file unknown: read them again.
    container.headKept = container.headKept && s == kOk;
    const uint32_t n = kProbeBytes - at < count ? static_cast<uint32_t>(kProbeBytes - at) : count;
    if (container.headKept) CopyBytes(container.head + at, buffer, n);
  }
  return s;
}

// A Virtual98 sector stored only as its fill byte: written whole at the
// end of the file, as the format's own writers do, made durable, and only
// then its ID pointed at it (the fill byte 0xFF too: a sector stored in
// full), so that a cut between leaves the old sector in place.
Status AppendSector(const SectorPlace& place, const uint8_t* bytes, uint32_t within, uint32_t n) {
  const uint32_t size = container.opened.geometry.sectorSize;
  FillBytes(container.appended, place.fill, size);
  CopyBytes(container.appended + within, bytes, n);
  const uint64_t at = container.fileEnd;
  if (at > 0xFFFFFFFEu - size) return kWriteFault;
  Status s = container.io->write(at, container.appended, size);
  if (s == kOk) container.fileEnd = at + size;
  if (s == kOk) s = container.io->flush();
  // The ID's fill byte up to its data offset, written as one.
  constexpr uint32_t kFrom = kVfdIdFill;
  uint8_t id[kVfdIdBytes - kFrom];
  if (s == kOk) s = container.io->read(place.idAt + kFrom, id, sizeof(id));
  if (s != kOk) return s;
  id[kVfdIdFill - kFrom] = 0xFF;
  PutLe32(id + kVfdIdData - kFrom, static_cast<uint32_t>(at));
  return container.io->write(place.idAt + kFrom, id, sizeof(id));
}

enum class Op : uint8_t { kRead, kWrite, kCheck };

// One sector's piece: read, written (to every copy), or checked for a
// place a write could take.
// `done` bytes of `out` or `in` lie before it.
Status Piece(Op op, const SectorPlace& p, uint8_t* out, const uint8_t* in, uint32_t done,
             uint32_t within, uint32_t n) {
  if (op == Op::kRead) {
    if (p.where == Where::kStored) return container.io->read(p.at + within, out + done, n);
    FillBytes(out + done, p.where == Where::kFill ? p.fill : kAbsentByte, n);
    return kOk;
  }
  if (p.where == Where::kAbsent) return kWriteFault;
  if (op == Op::kCheck) return kOk;
  if (p.where == Where::kFill) return AppendSector(p, in + done, within, n);
  // Every copy of the sector, so that no stale copy remains.
  for (uint32_t copy = 0; copy < p.copies; ++copy) {
    const Status s = container.io->write(
        p.at + copy * container.opened.geometry.sectorSize + within, in + done, n);
    if (s != kOk) return s;
  }
  return kOk;
}

// Runs `count` bytes from disk offset `offset` through the file, into
// `out` or from `in`: whole for a flat disk, split at the sectors of a
// mapped one, which lie apart.
Status Span(Op op, uint64_t offset, uint8_t* out, const uint8_t* in, uint32_t count) {
  const Status outside = op == Op::kWrite ? kWriteFault : kReadFault;
  if (offset > container.opened.diskBytes || count > container.opened.diskBytes - offset)
    return outside;
  if (!container.opened.mapped) {
    const uint64_t at = container.opened.dataOffset + offset;
    if (op == Op::kCheck) return kOk;
    return op == Op::kRead ? ReadFlat(at, out, count) : WriteFlat(at, in, count);
  }
  const uint32_t size = container.opened.geometry.sectorSize;
  uint32_t done = 0;
  while (done < count) {
    // A floppy is far below 4 GB: 32-bit arithmetic, no 64-bit division.
    const uint32_t at = static_cast<uint32_t>(offset + done);
    const uint32_t within = at % size;
    uint32_t n = size - within;
    if (n > count - done) n = count - done;
    SectorPlace place = {Where::kStored, 0, 1, 0, 0};
    Status s = container.locate(container.io, at / size, &place);
    if (s == kOk) s = Piece(op, place, out, in, done, within, n);
    if (s != kOk) return s;
    done += n;
  }
  return kOk;
}

}  // namespace

bool SaneGeometry(const DiskGeometry& g) {
  return IsDosSectorSize(g.sectorSize) && g.sectorsPerTrack > 0 && g.sectorsPerTrack <= 255 &&
         g.heads > 0 && g.heads <= 255 && g.cylinders > 0 && g.cylinders <= 65535;
}

uint64_t GeometryBytes(const DiskGeometry& g) {
  return static_cast<uint64_t>(g.sectorSize) * g.sectorsPerTrack * g.heads * g.cylinders;
}

Status OpenContainer(const DiskIo* image) {
  container.io = image;
  container.opened = {
      ContainerKind::kRaw, {512, 0, 0, 0}, 0, image->size, false, false, false, kOk};
  container.locate = nullptr;
  container.fileEnd = image->size;
  container.unflushed = false;
  container.claimedFirst = "";
  container.claimedSecond = "";
  container.headKept = false;
  if (image->size < kProbeBytes) return kNotAContainer;
  Status s = image->read(0, container.head, sizeof(container.head));
  if (s != kOk) return s;
  container.headKept = true;
  const Format* taken = nullptr;
  Claim takenClaim = Claim::kNo;
  Opened found = {};
  for (const Format& format : kByContent) {
    Opened o = {ContainerKind::kRaw, {}, 0, 0, false, false, false, kContainerDamaged};
    const Claim claim = format.probe(image, container.head, &o);
    if (claim == Claim::kNo) continue;
    if (taken != nullptr) return Ambiguous(taken->name, format.name);
    taken = &format;
    takenClaim = claim;
    found = o;
  }
  for (const Format& format : kByExtension) {
    if (!NamedBy(image->name, format.extensions)) continue;
    Opened o = {ContainerKind::kRaw, {}, 0, 0, false, false, false, kContainerDamaged};
    const Claim claim = format.probe(image, container.head, &o);
    // Content comes first; an image whose content claims it for another
    // format and that this one reads whole too is refused, not guessed.
    if (taken != nullptr) {
      if (claim == Claim::kYes) return Ambiguous(taken->name, format.name);
      continue;
    }
    return Take(format, claim, o);
  }
  if (taken != nullptr) return Take(*taken, takenClaim, found);
  if (image->size == kHdmBytes) {
    container.opened.kind = ContainerKind::kHdm;
    container.opened.geometry = {1024, 8, 2, 77};
  }
  return kOk;
}

FormatMaps& Maps() { return container.maps; }
const char* AmbiguousFormats(bool japanese) {
  uint32_t at = 0;
  Append(&at, japanese ? "イメージは " : "the image could be ");
  Append(&at, container.claimedFirst);
  Append(&at, japanese ? " とも " : " or ");
  Append(&at, container.claimedSecond);
  if (japanese) Append(&at, " とも取れます");
  return container.ambiguity;
}
ContainerKind Kind() { return container.opened.kind; }
const DiskGeometry& Geometry() { return container.opened.geometry; }
uint64_t DiskBytes() { return container.opened.diskBytes; }
bool DiskReadOnly() { return container.io->readOnly || container.opened.writeProtected; }

Status ReadDisk(uint64_t offset, uint8_t* buffer, uint32_t count) {
  return Span(Op::kRead, offset, buffer, nullptr, count);
}

Status WriteDisk(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  if (DiskReadOnly()) return kWriteProtected;
  container.unflushed = true;
  return Span(Op::kWrite, offset, nullptr, buffer, count);
}

// A stage with no write in it needs no flush of its own.
Status FlushDisk() {
  if (DiskReadOnly() || !container.unflushed) return kOk;
  const Status s = container.io->flush();
  if (s == kOk) container.unflushed = false;
  return s;
}

uint8_t* TakeDiskMemory(uint32_t bytes) {
  return container.io->memory == nullptr ? nullptr : container.io->memory(bytes);
}

bool DiskStored(uint64_t offset, uint32_t count) {
  return Span(Op::kCheck, offset, nullptr, nullptr, count) == kOk;
}

}  // namespace fat
