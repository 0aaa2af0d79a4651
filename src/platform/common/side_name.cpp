/*
 * Builds the side name from the upper-cased base and a two-digit try number, and recognises that
 * form again by its ending alone.
 */
#include "platform/common/side_name.h"
#include "util/ascii.h"

namespace platform {
namespace {

constexpr uint8_t kBaseLength = 8;
constexpr char kSideMark = '$';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void MakeSideName(const char* name, uint8_t attempt, char out[kSideNameSize]) {
  uint8_t i = 0;
  for (; i < kBaseLength && name[i] != 0 && name[i] != '.'; ++i) out[i] = util::AsciiUpper(name[i]);
  out[i++] = '.';
  out[i++] = kSideMark;
  out[i++] = static_cast<char>('0' + attempt / 10 % 10);
  out[i++] = static_cast<char>('0' + attempt % 10);
  out[i] = 0;
}

bool IsSideName(const char* name) {
  const char* dot = nullptr;
  for (const char* c = name; *c != 0; ++c) {
    if (*c == '.') dot = c;
  }
  // Each test guards the next read: a name ending early fails before anything past its terminator
  // is touched.
  return dot != nullptr && dot != name && dot[1] == kSideMark && IsDigit(dot[2]) &&
         IsDigit(dot[3]) && dot[4] == 0;
}

}  // namespace platform
