#include "platform/platform.h"
#include "platform/posix/start.h"

int main(int argc, char** argv) {
  // Its first act is to set the signal handlers.
  platform::StartPosix(argc, argv);
  program::ProgramMain();
}
