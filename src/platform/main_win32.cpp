/*
 * Passes the wide-character arguments to the start-up, then enters the core, which never returns.
 */
#include "platform/platform.h"
#include "platform/platform_win32.h"

int wmain(int argc, wchar_t** argv) {
  platform::StartWin32(argc, argv);
  app::ProgramMain();
}
