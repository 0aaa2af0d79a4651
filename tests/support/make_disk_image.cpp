// The disk images of the tests from the command line, for the benchmark and
// for looking at one by hand:
//   make_disk_image format|wrap|unwrap CONTAINER [SIZE_MB] IN_OR_OUT [OUT]
// format CONTAINER VOLUME; wrap CONTAINER VOLUME IMAGE; unwrap CONTAINER
// IMAGE VOLUME; offset CONTAINER. CONTAINER is a name of AllContainers or
// HostOnlyContainers.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "support/image_builder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: make_disk_image format|wrap|unwrap|offset CONTAINER[:MB] FILES...\n");
    return 64;
  }
  const std::string verb = argv[1];
  std::string name = argv[2];
  uint32_t megabytes = 0;
  if (name.find(':') != std::string::npos) {
    megabytes = static_cast<uint32_t>(atoi(name.substr(name.find(':') + 1).c_str()));
    name = name.substr(0, name.find(':'));
  }
  auto layouts = imagebuilder::AllContainers();
  for (const auto& layout : imagebuilder::HostOnlyContainers()) layouts.push_back(layout);
  for (auto layout : layouts) {
    if (layout.name != name) continue;
    if (megabytes != 0) layout.megabytes = megabytes;
    std::string error;
    bool ok = false;
    if (verb == "offset") {
      printf("%llu\n", static_cast<unsigned long long>(imagebuilder::VolumeOffset(layout)));
      return 0;
    }
    if (verb == "format" && argc == 4) ok = imagebuilder::FormatVolume(layout, argv[3], &error);
    if (verb == "wrap" && argc == 5)
      ok = imagebuilder::WrapVolume(layout, argv[3], argv[4], &error);
    if (verb == "unwrap" && argc == 5)
      ok = imagebuilder::UnwrapVolume(layout, argv[3], argv[4], &error);
    if (!ok)
      fprintf(stderr, "make_disk_image: %s\n", error.empty() ? "wrong arguments" : error.c_str());
    return ok ? 0 : 1;
  }
  fprintf(stderr, "make_disk_image: no container %s\n", name.c_str());
  return 64;
}
