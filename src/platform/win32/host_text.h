// The Windows program's own texts (its host options' lines, errors, the
// drop menu): UTF-16 to a console, so that any name is readable there, and
// UTF-8 to a file or a pipe; and the system's words for an error.
#pragma once

#include <stdint.h>

#include "platform/win32/windows_api.h"

namespace platform {

// Writes `text` (UTF-8, LF line ends) to `handle`: through WriteConsoleW
// when it is a console, else as bytes, with CR LF line ends when `crlf`.
void WriteHostText(HANDLE handle, const char* text, bool crlf);

// The system's message for `error`, as UTF-8 without its line end, into
// `words`; the error's number when the system has no message for it.
void ErrorWords(DWORD error, char* words, uint16_t size);

}  // namespace platform
