// The start of a run in the page: the command tail the page typed, then
// the program.
#include "platform/common/command_tail.h"
#include "platform/platform.h"
#include "platform/web/page.h"

namespace platform {

PAGE_EXPORT("set_command_tail") void SetCommandTail(const char* text, uint32_t length) {
  TakeCommandTail(text, static_cast<uint16_t>(length > 255 ? 255 : length));
}

PAGE_EXPORT("run") void Run() { program::ProgramMain(); }

}  // namespace platform
