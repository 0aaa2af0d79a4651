/*
 * Packs the flat bytes of a disk into several disk image formats and unpacks them again. The
 * floppy writers build a header with a table of tracks or sectors and append the data; their
 * readers walk that table to put each sector or track back at its flat position. In the NFD, DIM
 * and DCP formats the data has no offsets per sector, so writer and reader must step through it in
 * the same order. The hard disk writers only put a header before the disk, and one shared reader
 * takes it off.
 */
#include "support/container_writers.h"

#include <algorithm>
#include <numeric>

namespace containerwriters {
namespace {

// Stores the low 16 bits, low byte first: 1234h becomes 34 12. The string must already reach that
// far, as nothing here grows it.
void Put16(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 2; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}
void Put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}
// Reads up to 4 bytes, low byte first. at() throws when a table leads past the end of the image,
// so a bad offset ends the test instead of giving stray bytes.
uint32_t Get(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s.at(at + i));
  return v;
}

// The size is 128 shifted left by the code: 256 gives 1 and 1024 gives 3. The readers undo it with
// the same shift.
uint8_t SizeCode(uint32_t size) {
  uint8_t n = 0;
  while ((128u << n) < size) ++n;
  return n;
}

// R counts from 1. With 8 sectors of 1024 bytes to a track, t = 3 and r = 2 give (24 + 2 - 1) *
// 1024 = 25600.
std::string Sector(const std::string& disk, const Floppy& f, uint32_t t, uint32_t r) {
  return disk.substr((uint64_t{t} * f.perTrack + r - 1) * f.sectorSize, f.sectorSize);
}

// `b` must be exactly one sector long: another length would change the disk's size and shift all
// that follows.
void PutSector(std::string* disk, const Floppy& f, uint32_t t, uint32_t r, const std::string& b) {
  disk->replace((uint64_t{t} * f.perTrack + r - 1) * f.sectorSize, f.sectorSize, b);
}

std::string Blank(const Floppy& f, char fill = '\0') {
  return std::string(uint64_t{f.tracks} * f.perTrack * f.sectorSize, fill);
}

// NFD: the magic with its NUL and the reserved byte, the header size, 2 heads.
std::string NfdHeader(const char* magic, size_t bytes, uint32_t headSize) {
  std::string h(bytes, '\0');
  // Each replaced length equals the length of its text (14 and 13), so the header keeps its size
  // and later offsets hold.
  h.replace(0, 14, magic);
  h.replace(0x10, 13, "BAUDLIFT TEST");
  Put32(&h, 0x110, headSize);
  h[0x115] = 2;
  return h;
}

// The r0 table of 163 * 26 slots of 16 bytes ends at 10A00h, 16 bytes before the header does. In
// r1 the 164 track offsets of 4 bytes from 120h end at 3B0h, again 16 bytes before the fixed part
// ends.
constexpr uint32_t kNfd0Table = 0x120;
constexpr uint32_t kNfd0Head = 0x10A10;
constexpr uint32_t kNfd1Fixed = 0x3C0;
constexpr uint8_t kPda2hd = 0x90;

// A 16-byte NFD sector ID of track t, record r.
std::string NfdId(const Floppy& f, uint32_t t, uint32_t r, uint8_t retry, bool r1) {
  std::string id(16, '\0');
  id[0] = static_cast<char>(t / 2);
  id[1] = static_cast<char>(t % 2);
  id[2] = static_cast<char>(r);
  id[3] = static_cast<char>(SizeCode(f.sectorSize));
  id[4] = 1;  // MFM
  // Revision 1 has the retry count at 0Ah and moves the media byte up to 0Bh; revision 0 has the
  // media byte at 0Ah.
  if (r1) {
    id[0xA] = static_cast<char>(retry);
    id[0xB] = static_cast<char>(kPda2hd);
  } else {
    id[0xA] = static_cast<char>(kPda2hd);
  }
  return id;
}

// Gives the number of copies beyond the first. With `every` at 3 and 8 sectors to a track, track 0
// record 4 is number 3, so it gets 1 + 4 % 3 = 2 and is stored three times. The ID and the data
// loop in NfdR1 both call this, which keeps them in step.
uint8_t Retries(uint32_t t, uint32_t r, const Floppy& f, uint32_t every) {
  const uint32_t number = t * f.perTrack + r - 1;
  return every != 0 && number % every == 0 ? static_cast<uint8_t>(1 + r % 3) : 0;
}

// The table of 160 * 26 slots of 12 bytes starts at DCh and ends at C3DCh, 32 bytes before the
// header does.
constexpr uint32_t kVfdTable = 0xDC;
constexpr uint32_t kVfdHeader = 0xC3FC;
constexpr uint32_t kVfdSlots = 26;

bool Uniform(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; });
}

// Cuts the zeros at the end but keeps the whole header and whole sectors. With a 256-byte header,
// 256-byte sectors and the last nonzero byte at 773, end is 774 and (774 - 256 + 255) / 256 = 3
// sectors stay. A disk of zeros leaves the header alone.
std::string CutZeros(std::string image, uint32_t header, uint32_t sector) {
  size_t end = image.find_last_not_of('\0');
  end = end == std::string::npos || end < header ? header : end + 1;
  const size_t sectors = (end - header + sector - 1) / sector;
  image.resize(header + sectors * sector);
  return image;
}

}  // namespace

std::string NfdR0(const std::string& disk, const Floppy& f) {
  std::string image = NfdHeader("T98FDDIMAGE.R0", kNfd0Head, kNfd0Head);
  for (uint32_t t = 0; t < 163; ++t) {
    for (uint32_t j = 0; j < 26; ++j) {
      const size_t at = kNfd0Table + (t * 26 + j) * 16;
      if (t >= f.tracks || j >= f.perTrack) {
        // FFh in the first byte marks an empty slot. The table has room for 163 tracks of 26
        // sectors, and a floppy must fit in it, since the data loop below does not stop there.
        image[at] = static_cast<char>(0xFF);
        continue;
      }
      const uint32_t r = f.perTrack - j;
      image.replace(at, 16, NfdId(f, t, r, 0, false));
    }
  }
  // The IDs hold no offsets, so the data must follow in slot order, highest R first.
  for (uint32_t t = 0; t < f.tracks; ++t) {
    for (uint32_t j = 0; j < f.perTrack; ++j) image += Sector(disk, f, t, f.perTrack - j);
  }
  return image;
}

std::string FromNfdR0(const std::string& image, const Floppy& f) {
  std::string disk = Blank(f);
  size_t data = Get(image, 0x110, 4);
  for (uint32_t t = 0; t < 163; ++t) {
    for (uint32_t j = 0; j < 26; ++j) {
      const size_t at = kNfd0Table + (t * 26 + j) * 16;
      if (static_cast<uint8_t>(image[at]) == 0xFF) continue;
      const uint32_t size = 128u << image[at + 3];
      const uint32_t r = static_cast<uint8_t>(image[at + 2]);
      // A sector that does not fit the wanted floppy is left out, but its bytes are still stepped
      // over, or each later sector would be read from the wrong place.
      if (t < f.tracks && size == f.sectorSize) PutSector(&disk, f, t, r, image.substr(data, size));
      data += size;
    }
  }
  return disk;
}

std::string NfdR1(const std::string& disk, const Floppy& f, uint32_t retryEvery,
                  uint32_t diagTrack) {
  std::string blocks;
  // An offset of 0 means the track has no block, and the reader skips it.
  std::vector<uint32_t> where(164, 0);
  for (uint32_t t = 0; t < f.tracks; ++t) {
    where[t] = kNfd1Fixed + static_cast<uint32_t>(blocks.size());
    const bool diag = t == diagTrack;
    std::string head(16, '\0');
    Put16(&head, 0, f.perTrack);
    Put16(&head, 2, diag ? 1 : 0);
    blocks += head;
    for (uint32_t j = 0; j < f.perTrack; ++j) {
      const uint32_t r = f.perTrack - j;
      blocks += NfdId(f, t, r, Retries(t, r, f, retryEvery), true);
    }
    if (diag) {
      std::string id(16, '\0');
      id[0] = 0x02;  // READ DIAGNOSTIC
      id[1] = static_cast<char>(t / 2);
      id[2] = static_cast<char>(t % 2);
      id[3] = 1;
      id[4] = static_cast<char>(SizeCode(f.sectorSize));
      // The length 64 must match the bytes appended after the track's sectors below. Byte 9, the
      // retry count of this kind of ID, stays 0 for a single copy.
      Put32(&id, 0xA, 64);
      id[0xE] = static_cast<char>(kPda2hd);
      blocks += id;
    }
  }
  // The data starts where the blocks end, so the blocks are built before the header that records
  // this offset.
  const uint32_t headSize = kNfd1Fixed + static_cast<uint32_t>(blocks.size());
  std::string image = NfdHeader("T98FDDIMAGE.R1", kNfd1Fixed, headSize);
  for (uint32_t t = 0; t < 164; ++t) Put32(&image, 0x120 + t * 4, where[t]);
  image += blocks;
  for (uint32_t t = 0; t < f.tracks; ++t) {
    for (uint32_t j = 0; j < f.perTrack; ++j) {
      const uint32_t r = f.perTrack - j;
      for (uint32_t c = 0; c <= Retries(t, r, f, retryEvery); ++c) image += Sector(disk, f, t, r);
    }
    if (t == diagTrack) image += std::string(64, '\x6D');
  }
  return image;
}

// Walks the r1 data: `each` gets every sector's track, R, size and the
// offsets of its copies.
template <typename Each>
void WalkNfdR1(const std::string& image, Each each) {
  size_t data = Get(image, 0x110, 4);
  for (uint32_t t = 0; t < 164; ++t) {
    const size_t block = Get(image, 0x120 + t * 4, 4);
    if (block == 0) continue;
    const uint32_t sectors = Get(image, block, 2);
    const uint32_t diag = Get(image, block + 2, 2);
    for (uint32_t j = 0; j < sectors; ++j) {
      const size_t id = block + 16 + j * 16;
      const uint32_t size = 128u << image[id + 3];
      std::vector<size_t> copies;
      // The count is of retries, so one more copy than that is stored, and the list is never
      // empty.
      for (uint32_t c = 0; c <= static_cast<uint8_t>(image[id + 0xA]); ++c) {
        copies.push_back(data);
        data += size;
      }
      each(t, static_cast<uint8_t>(image[id + 2]), size, copies);
    }
    for (uint32_t j = 0; j < diag; ++j) {
      const size_t id = block + 16 + (sectors + j) * 16;
      // Special-read data belongs to no sector, but it lies between the tracks and has to be
      // stepped over, with its retries.
      data += Get(image, id + 0xA, 4) * (1u + static_cast<uint8_t>(image[id + 9]));
    }
  }
}

std::string FromNfdR1(const std::string& image, const Floppy& f) {
  std::string disk = Blank(f);
  WalkNfdR1(image, [&](uint32_t t, uint32_t r, uint32_t size, const std::vector<size_t>& at) {
    // Only the first copy goes to the disk; NfdR1CopiesAgree is what compares the others with it.
    if (t < f.tracks && size == f.sectorSize) PutSector(&disk, f, t, r, image.substr(at[0], size));
  });
  return disk;
}

bool NfdR1CopiesAgree(const std::string& image) {
  bool agree = true;
  WalkNfdR1(image, [&](uint32_t, uint32_t, uint32_t size, const std::vector<size_t>& at) {
    for (size_t c = 1; c < at.size(); ++c)
      agree = agree && image.compare(at[c], size, image, at[0], size) == 0;
  });
  return agree;
}

std::string Dim(const std::string& disk, uint8_t media, const Floppy& f,
                const std::vector<bool>& stored) {
  std::string image(0x100, '\0');
  image[0] = static_cast<char>(media);
  image.replace(0xAB, 13, "DIFC HEADER  ");
  image.replace(0xC2, 13, "BAUDLIFT TEST");
  const uint32_t length = f.perTrack * f.sectorSize;
  for (uint32_t t = 0; t < f.tracks; ++t) {
    // A track left out takes no room in the file, so the data is packed. `stored`, when not empty,
    // needs an entry for each track.
    if (!stored.empty() && !stored[t]) continue;
    image[1 + t] = 1;
    image += disk.substr(uint64_t{t} * length, length);
  }
  return image;
}

std::string FromDim(const std::string& image, const Floppy& f) {
  std::string disk = Blank(f, '\xE5');
  const uint32_t length = f.perTrack * f.sectorSize;
  size_t data = 0x100;
  // The 170 flags fill bytes 1 to AAh, right before the text at ABh. Flagged tracks beyond the
  // floppy still move the data position.
  for (uint32_t t = 0; t < 170; ++t) {
    if (image[1 + t] == 0) continue;
    if (t < f.tracks) disk.replace(uint64_t{t} * length, length, image.substr(data, length));
    data += length;
  }
  return disk;
}

std::string Vfd(const std::string& disk, const Floppy& f, bool storeUniform) {
  std::string image(kVfdHeader, '\0');
  // The length is given because a string made from the bare literal would stop at the NUL.
  image.replace(0, 8, std::string("VFD1.00\0", 8));
  image.replace(8, 13, "BAUDLIFT TEST");
  Put16(&image, 0x8A, 0xFFFF);  // no special-read drive
  for (uint32_t t = 0; t < 160; ++t) {
    for (uint32_t j = 0; j < kVfdSlots; ++j) image[kVfdTable + (t * kVfdSlots + j) * 12] = '\xFF';
  }
  // The data of the disk's sectors in a shuffled order: by number times a
  // step prime to their count.
  const uint32_t count = f.tracks * f.perTrack;
  uint32_t step = 7919;
  while (std::gcd(step, count) != 1) step += 2;
  // As step and count share no factor, i * step % count meets each sector once. With 1232 sectors,
  // 8 to a track, i = 1 gives 7919 % 1232 = 527, which is track 65, record 8. The product is taken
  // in 64 bits so that it cannot overflow.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t n = static_cast<uint32_t>(uint64_t{i} * step % count);
    const uint32_t t = n / f.perTrack;
    const uint32_t r = n % f.perTrack + 1;
    const std::string bytes = Sector(disk, f, t, r);
    std::string id(12, '\0');
    id[0] = static_cast<char>(t / 2);
    id[1] = static_cast<char>(t % 2);
    id[2] = static_cast<char>(r);
    id[3] = static_cast<char>(SizeCode(f.sectorSize));
    id[6] = 1;  // MFM
    id[7] = 1;  // 2HD
    // A uniform sector is kept as its fill byte with the offset FFFFFFFFh. One of FFh bytes is
    // written out in full, as FFh in id[4] goes with stored data here.
    if (!storeUniform && Uniform(bytes) && bytes[0] != '\xFF') {
      id[4] = bytes[0];
      Put32(&id, 8, 0xFFFFFFFF);
    } else {
      id[4] = '\xFF';
      Put32(&id, 8, static_cast<uint32_t>(image.size()));
      image += bytes;
    }
    // Slots of a track in reverse R order too.
    image.replace(kVfdTable + (t * kVfdSlots + (f.perTrack - r)) * 12, 12, id);
  }
  return image;
}

std::string FromVfd(const std::string& image, const Floppy& f) {
  std::string disk = Blank(f);
  for (uint32_t t = 0; t < f.tracks; ++t) {
    for (uint32_t j = 0; j < kVfdSlots; ++j) {
      const size_t id = kVfdTable + (t * kVfdSlots + j) * 12;
      if (static_cast<uint8_t>(image[id]) == 0xFF) continue;
      const uint32_t r = static_cast<uint8_t>(image[id + 2]);
      // Each slot has its own offset, so the shuffled data order does not matter here; FFFFFFFFh
      // means the sector is rebuilt from its fill byte.
      const uint32_t data = Get(image, id + 8, 4);
      const std::string bytes = data == 0xFFFFFFFF ? std::string(f.sectorSize, image[id + 4])
                                                   : image.substr(data, f.sectorSize);
      PutSector(&disk, f, t, r, bytes);
    }
  }
  return disk;
}

std::string Dcp(const std::string& disk, uint8_t media, const Floppy& f,
                const std::vector<bool>& stored) {
  std::string image(0xA2, '\0');
  image[0] = static_cast<char>(media);
  // When this is 1 the reader takes all tracks as present and ignores their flags. It sits right
  // behind the flags of 160 tracks, which a floppy must not exceed.
  image[0xA1] = stored.empty() ? 1 : 0;
  const uint32_t length = f.perTrack * f.sectorSize;
  for (uint32_t t = 0; t < f.tracks; ++t) {
    if (!stored.empty() && !stored[t]) continue;
    image[1 + t] = 1;
    image += disk.substr(uint64_t{t} * length, length);
  }
  return image;
}

std::string FromDcp(const std::string& image, const Floppy& f) {
  std::string disk = Blank(f, '\xE5');
  const uint32_t length = f.perTrack * f.sectorSize;
  size_t data = 0xA2;
  for (uint32_t t = 0; t < f.tracks; ++t) {
    if (image[0xA1] != 1 && image[1 + t] == 0) continue;
    disk.replace(uint64_t{t} * length, length, image.substr(data, length));
    data += length;
  }
  return disk;
}

std::string Vhd(const std::string& disk, const HardDisk& g, bool cut) {
  std::string h(kVhdHeader, '\0');
  h.replace(0, 8, std::string("VHD1.00\0", 8));
  h.replace(8, 13, "BAUDLIFT TEST");
  const uint32_t sectors = g.perTrack * g.heads * g.cylinders;
  // The size in whole MiB, rounded down: 41564160 bytes give 39.
  Put16(&h, 0x8C, static_cast<uint32_t>(uint64_t{sectors} * g.sectorSize >> 20));
  Put16(&h, 0x8E, g.sectorSize);
  h[0x90] = static_cast<char>(g.perTrack);
  h[0x91] = static_cast<char>(g.heads);
  Put16(&h, 0x92, g.cylinders);
  Put32(&h, 0x94, sectors);
  std::string image = h + disk;
  return cut ? CutZeros(image, kVhdHeader, g.sectorSize) : image;
}

// The geometry is the format's own: 8 heads of 33 sectors of 256 bytes.
std::string Thd(const std::string& disk, const HardDisk& g, bool cut) {
  std::string h(kThdHeader, '\0');
  // Only the cylinder count is stored, so a caller has to pass that fixed geometry in `g`.
  Put16(&h, 0, g.cylinders);
  std::string image = h + disk;
  return cut ? CutZeros(image, kThdHeader, g.sectorSize) : image;
}

std::string Slh(const std::string& disk, const HardDisk& g, bool cut) {
  std::string h(kSlhHeader, '\0');
  h.replace(0, 4, "HDIM");
  const uint64_t bytes = uint64_t{g.sectorSize} * g.perTrack * g.heads * g.cylinders;
  // The 64-bit byte count is stored as its low half, then its high half.
  Put32(&h, 4, static_cast<uint32_t>(bytes));
  Put32(&h, 8, static_cast<uint32_t>(bytes >> 32));
  Put32(&h, 0x0C, g.sectorSize);
  Put32(&h, 0x10, g.cylinders);
  Put32(&h, 0x14, g.heads);
  Put32(&h, 0x18, g.perTrack);
  std::string image = h + disk;
  return cut ? CutZeros(image, kSlhHeader, g.sectorSize) : image;
}

std::string FromFlat(const std::string& image, uint32_t header, const HardDisk& g) {
  std::string disk = image.substr(header);
  // Puts back the zeros that CutZeros took off, and drops anything beyond the disk's size.
  disk.resize(uint64_t{g.sectorSize} * g.perTrack * g.heads * g.cylinders, '\0');
  return disk;
}

}  // namespace containerwriters
