// Puts a DOS MZ header in front of a flat image linked at 0100h, so that DOS
// loads it as a tiny-model program: CS = SS = the PSP (e_cs = e_ss = FFF0h),
// no relocations. The start-up opens the image with its layout block: the
// mark "BLMZ", then the entry (IP), the end of the image, the end of the BSS
// and the top of the stack (SP). The header asks for the memory up to that
// stack top and no more.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kLoadOffset = 0x100;
constexpr uint32_t kHeaderSize = 32;
constexpr char kLayoutMark[] = "BLMZ";
constexpr size_t kLayoutSize = 4 + 4 * 2;

void PutWord(std::vector<uint8_t>* header, size_t at, uint32_t value) {
  (*header)[at] = static_cast<uint8_t>(value);
  (*header)[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t Word(const std::vector<uint8_t>& image, size_t at) {
  return image[at] | image[at + 1] << 8;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_mz IMAGE.BIN OUT.EXE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  if (image.size() < kLayoutSize || std::memcmp(image.data(), kLayoutMark, 4) != 0) {
    std::fprintf(stderr, "make_mz: %s does not open with the layout block\n", argv[1]);
    return 1;
  }
  const uint32_t entry = Word(image, 4);
  const uint32_t imageEnd = Word(image, 6);
  const uint32_t bssEnd = Word(image, 8);
  const uint32_t stackTop = Word(image, 10);
  if (imageEnd != kLoadOffset + image.size() || entry < kLoadOffset + kLayoutSize ||
      entry >= imageEnd || bssEnd < imageEnd || stackTop <= bssEnd || stackTop % 4 != 0) {
    std::fprintf(stderr,
                 "make_mz: layout entry %X, image end %X, BSS end %X, stack top %X does not fit a "
                 "%zu-byte image\n",
                 entry, imageEnd, bssEnd, stackTop, image.size());
    return 1;
  }
  const uint32_t fileSize = kHeaderSize + static_cast<uint32_t>(image.size());
  const uint32_t extraParagraphs = (stackTop - imageEnd + 15) / 16;

  std::vector<uint8_t> header(kHeaderSize, 0);
  header[0] = 'M';
  header[1] = 'Z';
  PutWord(&header, 2, fileSize % 512);          // bytes in the last page
  PutWord(&header, 4, (fileSize + 511) / 512);  // pages
  PutWord(&header, 6, 0);                       // relocations
  PutWord(&header, 8, kHeaderSize / 16);        // header paragraphs
  PutWord(&header, 10, extraParagraphs);        // minimum allocation
  PutWord(&header, 12, extraParagraphs);        // maximum allocation: no more
  PutWord(&header, 14, 0xFFF0);                 // SS, relative: the PSP
  PutWord(&header, 16, stackTop);               // SP
  PutWord(&header, 18, 0);                      // checksum
  PutWord(&header, 20, entry);                  // IP
  PutWord(&header, 22, 0xFFF0);                 // CS, relative: the PSP
  PutWord(&header, 24, 0x1C);                   // relocation table
  PutWord(&header, 26, 0);                      // overlay

  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::printf("%s: %u bytes, image %04X-%04X, BSS to %04X, SP %04X, demand %u bytes\n", argv[2],
              fileSize, kLoadOffset, imageEnd, bssEnd, stackTop,
              static_cast<uint32_t>(image.size()) + extraParagraphs * 16);
  return 0;
}
