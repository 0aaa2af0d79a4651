// Code locations reported by "Runtime error NNN at XXXX:XXXX.": one fixed
// value for every call site whose failure ends the program.
#pragma once

#include <stdint.h>

namespace base {

enum class IoSite : uint32_t {
  ConsoleWrite = 0x0000'0F3A,
  FreeSpace = 0x0001'0047,
  MeasureLength = 0x0001'0122,
  MeasureClose = 0x0001'013E,
  LoadStamp = 0x0001'01E6,
  LoadSeek = 0x0001'0204,
  LoadRead = 0x0001'0231,
  LoadClose = 0x0001'0257,
  OutputSeek = 0x0001'0418,
  OutputWrite = 0x0001'0445,
  OutputClose = 0x0001'0483,
  FirstRename = 0x0001'0531,
  SecondRename = 0x0001'0568,
};

}  // namespace base
