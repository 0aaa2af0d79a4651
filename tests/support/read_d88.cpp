// A small D88 reader, written apart from the writer so that it checks it:
// reads a D88 floppy image as PC-98 emulators do (the header's size and
// track table, each sector found by its cylinder, head and record, in any
// order inside its track) and writes the disk as a raw image in cylinder,
// head, record order, for comparing with the raw 2HD image it was made
// from. Stops with a message at anything a 2HD disk cannot hold.
//
//   read_d88 IMAGE.D88 OUT.RAW
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCylinders = 77;
constexpr uint32_t kHeads = 2;
constexpr uint32_t kSectors = 8;
constexpr uint32_t kSectorSize = 1024;

uint32_t Word(const std::vector<uint8_t>& d, size_t at) { return d[at] | d[at + 1] << 8; }
uint32_t Dword(const std::vector<uint8_t>& d, size_t at) {
  return Word(d, at) | Word(d, at + 2) << 16;
}

struct Failure {
  std::string message;
};

void Expect(bool holds, const std::string& message) {
  if (!holds) throw Failure{message};
}

std::vector<uint8_t> RawDisk(const std::vector<uint8_t>& d88) {
  Expect(d88.size() >= 0x2B0, "shorter than the D88 header");
  Expect(d88[0x1B] == 0x20, "media type is not 2HD (20h)");
  Expect(Dword(d88, 0x1C) == d88.size(), "the header's disk size is not the file's");
  std::vector<uint8_t> raw(kCylinders * kHeads * kSectors * kSectorSize);
  std::vector<bool> seen(kCylinders * kHeads * kSectors, false);
  for (uint32_t track = 0; track < 164; ++track) {
    const uint32_t offset = Dword(d88, 0x20 + 4 * track);
    if (offset == 0) continue;
    Expect(track < kCylinders * kHeads, "a track past the 154 of a 2HD disk");
    size_t at = offset;
    uint32_t count = 1;
    for (uint32_t n = 0; n < count; ++n) {
      Expect(at + 16 <= d88.size(), "a sector header past the end");
      const uint32_t c = d88[at], h = d88[at + 1], r = d88[at + 2];
      count = Word(d88, at + 4);
      const uint32_t size = Word(d88, at + 14);
      Expect(c * kHeads + h == track,
             "a sector of another track in track " + std::to_string(track));
      Expect(
          r >= 1 && r <= kSectors && d88[at + 3] == 3 && size == kSectorSize && count == kSectors,
          "a sector that is not one of 8 of 1024 bytes in track " + std::to_string(track));
      Expect(at + 16 + size <= d88.size(), "sector data past the end");
      const size_t index = (track * kSectors) + r - 1;
      Expect(!seen[index], "a sector given twice in track " + std::to_string(track));
      seen[index] = true;
      std::copy(d88.begin() + at + 16, d88.begin() + at + 16 + size,
                raw.begin() + index * kSectorSize);
      at += 16 + size;
    }
  }
  for (bool found : seen) Expect(found, "a sector missing");
  return raw;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_d88 IMAGE.D88 OUT.RAW\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> d88((std::istreambuf_iterator<char>(in)), {});
  try {
    const std::vector<uint8_t> raw = RawDisk(d88);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!out.flush()) throw Failure{std::string("cannot write ") + argv[2]};
    std::printf("%s: 2HD, 154 tracks of 8 sectors of 1024 bytes, name \"%.16s\"\n", argv[1],
                reinterpret_cast<const char*>(d88.data()));
  } catch (const Failure& failure) {
    std::fprintf(stderr, "read_d88: %s: %s\n", argv[1], failure.message.c_str());
    return 1;
  }
  return 0;
}
