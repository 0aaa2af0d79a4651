// Puts a DOS MZ header in front of a flat image linked at 0100h, so that DOS
// loads it as a tiny-model program: CS = SS = the PSP (e_cs = e_ss = FFF0h),
// IP = 0100h, SP = FFFEh, no relocations, and enough memory after the image
// for the BSS and the stack up to the end of the 64 KiB segment.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kLoadOffset = 0x100;
constexpr uint32_t kSegmentEnd = 0x10000;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kBssEndField = 4;  // a word after the start-up's first jump

void PutWord(std::vector<uint8_t>* header, size_t at, uint32_t value) {
  (*header)[at] = static_cast<uint8_t>(value);
  (*header)[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_mz IMAGE.BIN OUT.EXE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  if (image.size() < kBssEndField + 2) {
    std::fprintf(stderr, "make_mz: %s is not a linked image\n", argv[1]);
    return 1;
  }
  const uint32_t bssEnd = image[kBssEndField] | image[kBssEndField + 1] << 8;
  const uint32_t imageEnd = kLoadOffset + static_cast<uint32_t>(image.size());
  if (imageEnd > bssEnd || bssEnd > kSegmentEnd - 0x1000) {
    std::fprintf(stderr, "make_mz: image end %X, BSS end %X do not fit the segment\n",
                 imageEnd, bssEnd);
    return 1;
  }
  const uint32_t fileSize = kHeaderSize + static_cast<uint32_t>(image.size());
  const uint32_t extraParagraphs = (kSegmentEnd - imageEnd + 15) / 16;

  std::vector<uint8_t> header(kHeaderSize, 0);
  header[0] = 'M';
  header[1] = 'Z';
  PutWord(&header, 2, fileSize % 512);          // bytes in the last page
  PutWord(&header, 4, (fileSize + 511) / 512);  // pages
  PutWord(&header, 6, 0);                       // relocations
  PutWord(&header, 8, kHeaderSize / 16);        // header paragraphs
  PutWord(&header, 10, extraParagraphs);        // minimum allocation
  PutWord(&header, 12, 0xFFFF);                 // maximum allocation
  PutWord(&header, 14, 0xFFF0);                 // SS, relative: the PSP
  PutWord(&header, 16, 0xFFFE);                 // SP
  PutWord(&header, 18, 0);                      // checksum
  PutWord(&header, 20, kLoadOffset);            // IP
  PutWord(&header, 22, 0xFFF0);                 // CS, relative: the PSP
  PutWord(&header, 24, 0x1C);                   // relocation table
  PutWord(&header, 26, 0);                      // overlay

  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::printf("%s: %u bytes, image %04X-%04X, BSS to %04X\n", argv[2], fileSize, kLoadOffset,
              imageEnd, bssEnd);
  return 0;
}
