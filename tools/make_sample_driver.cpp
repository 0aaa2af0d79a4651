// Writes a synthetic unpatched COMM.DRV of variant 3 (10480 bytes) to the
// path given, for trying the program out.
#include <cstdio>

#include "fixture_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_driver PATH\n");
    return 2;
  }
  const fixture::Image image = fixture::Unpatched(fixture::kV3);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
