// What a run's transcript tells about how it ended, for the fault loop and
// the fuzz target, which judge runs by what must hold rather than by a
// transcript.
#pragma once

#include <stddef.h>

#include <string_view>

namespace runchecks {

// The line that ends at `*end` (just past its "\r\n", or the console's end),
// without its line end; `*end` moves to that line's start. The console is
// never searched backwards for a text: under the fuzzer that compares at
// every position, each compare a callback.
std::string_view LineBefore(std::string_view console, size_t* end);

// The last line of a transcript, without its line end.
std::string_view LastLine(std::string_view console);

// "Runtime error NNN at ..." with `code` as NNN, as the last line or
// followed by one note line.
bool RunTimeErrorReported(std::string_view console, int code);

// One of the lines with which the program refuses its work (exit code 1).
bool RefusalLine(std::string_view line);

// The name the driver as found keeps after a complete run of main option
// `mode` that swaps files; nullptr for the options that rename nothing.
const char* BackupName(char mode);

}  // namespace runchecks
