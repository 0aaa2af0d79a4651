/*
 * Installs signal handlers and stores the arguments before entering the core, which never returns.
 */
#include "platform/platform.h"
#include "platform/platform_posix.h"

int main(int argc, char** argv) {
  platform::StartPosix(argc, argv);
  app::ProgramMain();
}
