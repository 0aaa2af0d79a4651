// The option values, set once by ParseCommandLine and only read afterwards.
#pragma once

#include <stdint.h>

namespace base {

// The option values are the option letters in upper case; kNoOption where
// an option was not given.
constexpr char kNoOption = '*';

extern char MainMode;          // '*', 'P', 'N', 'B', 'R', 'O' or '?'
extern char CompulsiveOption;  // 'C' or '*'
extern char FaxOption;         // 'F' or '*'
extern bool ParamError;

void ClearOptions();
void ParseCommandLine();

bool IsForwardMode();  // P or N
bool IsReverseMode();  // R, B or O

}  // namespace base
