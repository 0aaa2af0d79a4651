// Writes a synthetic unpatched COMM.DRV to the path given, for trying the
// program out: variant 3 (10480 bytes), or with SIZE its structures in a
// driver of that size, which the program finds by searching.
#include <cstdio>
#include <cstdlib>

#include "support/fixture_builder.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_sample_driver PATH [SIZE]\n");
    return 2;
  }
  fixture::Layout layout = fixture::kV3;
  if (argc == 3) {
    layout = fixture::kRelocatedLayout;
    const long size = std::strtol(argv[2], nullptr, 10);
    if (size < layout.patchArea + 128 || size > 20000) {
      std::fprintf(stderr, "make_sample_driver: SIZE from %d to 20000\n", layout.patchArea + 128);
      return 2;
    }
    layout.size = static_cast<uint16_t>(size);
  }
  const fixture::Image image = fixture::Unpatched(layout);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
