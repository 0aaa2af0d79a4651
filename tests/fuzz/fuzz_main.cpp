// libFuzzer entry. With -seeds=DIR it writes the seed inputs there and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"

// Passes each libFuzzer input to the fuzz target, whose broken invariants abort the process; the
// initializer runs once before any input and can end the process first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RunOneInput(data, size);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-seeds=", 7) != 0) continue;
    const std::string directory = (*argv)[i] + 7;
    int n = 0;
    for (const auto& seed : fuzz::SeedInputs()) {
      // Files are numbered from seed0, so n ends as the count printed below; fopen creates no
      // directories, so the directory must already exist.
      const std::string path = directory + "/seed" + std::to_string(n++);
      std::FILE* out = std::fopen(path.c_str(), "wb");
      if (out == nullptr) return 1;
      std::fwrite(seed.data(), 1, seed.size(), out);
      std::fclose(out);
    }
    std::printf("%d seeds written to %s\n", n, directory.c_str());
    std::exit(0);
  }
  return 0;
}
