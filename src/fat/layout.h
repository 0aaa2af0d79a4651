// Where the FAT layer finds each field it reads on a disk: the boot
// sector's parameter block, the PC-98 and IBM partition entries, and the
// headers of the disk containers. Offsets are in bytes from the start of
// the structure they belong to; multi-byte fields are little-endian. The
// directory entry's fields are in fat/directory.h.
#pragma once

#include <stdint.h>

namespace fat {

// The sector sizes DOS uses, on a disk and in a boot sector.
constexpr bool IsDosSectorSize(uint32_t bytes) {
  return bytes == 256 || bytes == 512 || bytes == 1024 || bytes == 2048;
}

// The sector size a sector ID's N gives: 128 << N.
constexpr uint32_t SizeOfCode(uint8_t n) { return 128u << (n & 7); }

// The boot sector and its parameter block.
constexpr uint32_t kBootOemName = 3;  // 8 bytes
constexpr uint32_t kBootSectorBytes = 11;
constexpr uint32_t kBootSectorsPerCluster = 13;
constexpr uint32_t kBootReservedSectors = 14;
constexpr uint32_t kBootFatCount = 16;
constexpr uint32_t kBootRootEntries = 17;
constexpr uint32_t kBootSectors16 = 19;  // 0: the count is in kBootSectors32
constexpr uint32_t kBootMedia = 21;
constexpr uint32_t kBootFatSectors = 22;  // 0 on FAT32
constexpr uint32_t kBootSectors32 = 32;
constexpr uint32_t kBootExtendedMark = 38;  // kBootExtended: a label follows
constexpr uint32_t kBootLabel = 43;         // 11 bytes, padded with spaces
constexpr uint32_t kBootLabelBytes = 11;
// The bytes of the boot sector read: up to the label's end, and the
// parameter block's first fields, enough to tell a boot sector.
constexpr uint32_t kBootReadBytes = 64;
constexpr uint32_t kBootProbeBytes = 32;
constexpr uint8_t kBootExtended = 0x29;
constexpr uint8_t kLowestMedia = 0xF0;

// A PC-98 hard disk: "IPL1" in the first sector, the partition table in
// the second, as many 32-byte entries as fit in a sector. A partition
// starts at its start sector, head and cylinder and ends with its end
// cylinder.
constexpr uint32_t kPc98IplName = 4;
constexpr uint32_t kPc98EntryBytes = 32;
constexpr uint32_t kPc98EntryBoot = 0;    // 0: unused
constexpr uint32_t kPc98EntrySystem = 1;  // 0: unused
constexpr uint32_t kPc98EntryStartSector = 8;
constexpr uint32_t kPc98EntryStartHead = 9;
constexpr uint32_t kPc98EntryStartCylinder = 10;  // word
constexpr uint32_t kPc98EntryEndCylinder = 14;    // word

// An IBM disk: four 16-byte slots at 1BEh of a 512-byte sector that ends
// in 55h AAh; the logical drives' link sectors hold the same table.
constexpr uint32_t kIbmSectorBytes = 512;
constexpr uint32_t kIbmTable = 0x1BE;
constexpr uint32_t kIbmSlots = 4;
constexpr uint32_t kIbmEntryBytes = 16;
constexpr uint32_t kIbmEntryType = 4;     // 0: unused
constexpr uint32_t kIbmEntryStart = 8;    // dword: the first sector
constexpr uint32_t kIbmEntryLength = 12;  // dword: sectors
constexpr uint32_t kIbmSignature = 510;

// HDI and FDI: eight dwords.
constexpr uint32_t kHdiZero = 0;
constexpr uint32_t kHdiType = 4;
constexpr uint32_t kHdiHeaderSize = 8;
constexpr uint32_t kHdiDataSize = 12;
constexpr uint32_t kHdiSectorSize = 16;
constexpr uint32_t kHdiSectors = 20;
constexpr uint32_t kHdiHeads = 24;
constexpr uint32_t kHdiCylinders = 28;
constexpr uint32_t kHdiHeaderBytes = 32;

// NHD: its signature at 0, then the header size and the geometry.
constexpr uint32_t kNhdHeaderSize = 0x110;  // dword
constexpr uint32_t kNhdCylinders = 0x114;   // dword
constexpr uint32_t kNhdHeads = 0x118;       // word
constexpr uint32_t kNhdSectors = 0x11A;     // word
constexpr uint32_t kNhdSectorSize = 0x11C;  // word
constexpr uint32_t kNhdHeaderBytes = 512;

// A sector ID as the floppy formats store it (D88's sector header, NFD's
// and Virtual98's IDs): C, H, R, N first.
constexpr uint32_t kIdCylinder = 0;
constexpr uint32_t kIdRecord = 2;
constexpr uint32_t kIdSizeCode = 3;

// D88: a header of the name, flags, the disk size and 164 track offsets;
// each sector a 16-byte header and its data.
constexpr uint32_t kD88Protect = 0x1A;
constexpr uint32_t kD88DiskSize = 0x1C;    // dword: the file's size
constexpr uint32_t kD88TrackTable = 0x20;  // dwords
constexpr uint32_t kD88Tracks = 164;
constexpr uint32_t kD88HeaderBytes = 0x2B0;
constexpr uint32_t kD88SectorHeaderBytes = 16;
constexpr uint32_t kD88SectorsInTrack = 4;  // word
constexpr uint32_t kD88DataSize = 14;       // word

// NFD, both revisions: the magic and a NUL at 0, the header size (where
// the sector data begins), the write protect flag, a table at 120h.
constexpr uint32_t kNfdMagicBytes = 15;
constexpr uint32_t kNfdHeaderSize = 0x110;  // dword
constexpr uint32_t kNfdProtect = 0x114;
constexpr uint32_t kNfdTable = 0x120;
constexpr uint32_t kNfdIdBytes = 16;
// Revision 0: 163 tracks x 26 slots of IDs.
constexpr uint32_t kNfd0Tracks = 163;
constexpr uint32_t kNfd0Slots = 26;
constexpr uint32_t kNfd0TableEnd = 16;  // reserved bytes after the table
constexpr uint32_t kNfd0HeaderBytes =
    kNfdTable + kNfd0Tracks * kNfd0Slots * kNfdIdBytes + kNfd0TableEnd;
// Revision 1: 164 dword offsets of track blocks; each block a track header
// (its counts of sector IDs and special-read IDs) and the IDs.
constexpr uint32_t kNfd1Tracks = 164;
constexpr uint32_t kNfd1HeaderBytes = 0x3C0;
constexpr uint32_t kNfd1TrackSectors = 0;   // word
constexpr uint32_t kNfd1TrackDiags = 2;     // word
constexpr uint32_t kNfd1IdRetries = 0x0A;   // a sector stored in 1 + retries copies
constexpr uint32_t kNfd1DiagRetries = 9;    // of a special-read ID
constexpr uint32_t kNfd1DiagLength = 0x0A;  // dword, of a special-read ID

// Virtual98 floppy: "VFD1.0" at 0, a table of 160 tracks x 26 slots of
// 12-byte IDs (C, H, R, N, fill byte, DDAM, MFM, HD, dword file offset).
constexpr uint32_t kVfdProtect = 0x88;  // word
constexpr uint32_t kVfdTable = 0xDC;
constexpr uint32_t kVfdTracks = 160;
constexpr uint32_t kVfdSlots = 26;
constexpr uint32_t kVfdIdBytes = 12;
constexpr uint32_t kVfdIdFill = 4;
constexpr uint32_t kVfdIdData = 8;  // dword
constexpr uint32_t kVfdHeaderBytes = 0xC3FC;

// Virtual98 hard disk: "VHD1.00" at 0, the geometry and the sector count.
constexpr uint32_t kVhdSectorSize = 0x8E;    // word
constexpr uint32_t kVhdSectors = 0x90;       // byte
constexpr uint32_t kVhdHeads = 0x91;         // byte
constexpr uint32_t kVhdCylinders = 0x92;     // word
constexpr uint32_t kVhdTotalSectors = 0x94;  // dword
constexpr uint32_t kVhdHeaderBytes = 0xDC;

// SL9821 hard disk: "HDIM" at 0, the geometry in dwords.
constexpr uint32_t kSlhSectorSize = 0x0C;
constexpr uint32_t kSlhCylinders = 0x10;
constexpr uint32_t kSlhHeads = 0x14;
constexpr uint32_t kSlhSectors = 0x18;
constexpr uint32_t kSlhHeaderBytes = 0x200;

// T98 hard disk: the cylinder count as a word, the rest of the header zero.
constexpr uint32_t kThdCylinders = 0;
constexpr uint32_t kThdHeaderBytes = 0x100;

// DIM and DCP/DCU: the media type at 0, a flag per track from 1.
constexpr uint32_t kTrackMedia = 0;
constexpr uint32_t kTrackFlags = 1;
constexpr uint32_t kDimMagicAt = 0xAB;
constexpr uint32_t kDimOvertrack = 0xFF;
constexpr uint32_t kDimHeaderBytes = 0x100;
constexpr uint32_t kDcpAllTracks = 0xA1;
constexpr uint32_t kDcpHeaderBytes = 0xA2;

}  // namespace fat
