#include "platform/platform.h"
#include "platform/win32/start.h"

int wmain(int argc, wchar_t** argv) {
  platform::StartWin32(argc, argv);
  program::ProgramMain();
}
