// Writes a PC-98 2HD floppy, given as a raw image (77 cylinders, 2 heads,
// 8 sectors of 1024 bytes a track, as BAUDLIFT.HDM), in the D88 form that
// PC-98 emulators take: a 2B0h-byte header (disk name, write protection,
// media type 20h for 2HD, the file's size and the offset of every track),
// then the tracks in cylinder and head order, each sector behind a 16-byte
// header that names its cylinder, head, record and size.
//
//   make_d88 IMAGE.HDM NAME OUT.D88
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kCylinders = 77;
constexpr uint32_t kHeads = 2;
constexpr uint32_t kSectors = 8;
constexpr uint32_t kSectorSize = 1024;
constexpr uint8_t kSizeCode = 3;  // 128 << 3 = 1024
constexpr uint8_t kMedia2hd = 0x20;
constexpr size_t kNameSize = 17;
constexpr size_t kHeaderSize = 0x2B0;
constexpr size_t kTrackTable = 0x20;
constexpr size_t kTrackSlots = 164;
constexpr size_t kSectorHeaderSize = 16;

void PutWord(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  (*out)[at] = static_cast<uint8_t>(value);
  (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutDword(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  PutWord(out, at, value & 0xFFFF);
  PutWord(out, at + 2, value >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strlen(argv[2]) > kNameSize - 1) {
    std::fprintf(stderr,
                 "usage: make_d88 IMAGE.HDM NAME OUT.D88 (NAME of at most 16 characters)\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), {});
  constexpr size_t kRawSize = kCylinders * kHeads * kSectors * kSectorSize;
  if (raw.size() != kRawSize) {
    std::fprintf(stderr, "make_d88: %s holds %zu bytes, not the %zu of a 2HD disk\n", argv[1],
                 raw.size(), kRawSize);
    return 1;
  }

  constexpr size_t kTrackSize = kSectors * (kSectorHeaderSize + kSectorSize);
  std::vector<uint8_t> out(kHeaderSize + kCylinders * kHeads * kTrackSize, 0);
  std::memcpy(out.data(), argv[2], std::strlen(argv[2]));
  out[0x1B] = kMedia2hd;
  PutDword(&out, 0x1C, static_cast<uint32_t>(out.size()));
  static_assert(kCylinders * kHeads <= kTrackSlots);
  size_t at = kHeaderSize;
  for (uint32_t track = 0; track < kCylinders * kHeads; ++track) {
    PutDword(&out, kTrackTable + 4 * track, static_cast<uint32_t>(at));
    for (uint32_t record = 1; record <= kSectors; ++record) {
      out[at] = static_cast<uint8_t>(track / kHeads);
      out[at + 1] = static_cast<uint8_t>(track % kHeads);
      out[at + 2] = static_cast<uint8_t>(record);
      out[at + 3] = kSizeCode;
      PutWord(&out, at + 4, kSectors);
      // Bytes 6 to 15 stay 0: double density, not deleted, read without
      // error, reserved; then the data's size.
      PutWord(&out, at + 14, kSectorSize);
      std::memcpy(&out[at + kSectorHeaderSize], &raw[(track * kSectors + record - 1) * kSectorSize],
                  kSectorSize);
      at += kSectorHeaderSize + kSectorSize;
    }
  }
  std::ofstream file(argv[3], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file.flush()) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
