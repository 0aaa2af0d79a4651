#include "platform/host/drop_menu.h"

#include "platform/common/shown_text.h"
#include "platform/host/host_texts.h"
#include "platform/platform.h"
#include "platform/stores/image_store.h"
#include "util/ascii.h"

namespace platform {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kControlC = 0x03;

// The keys of the menu and the DOS options they choose.
struct MenuKey {
  char key;
  const char* option;
};
// ReadMenuKey accepts just these keys and Q, and AskForOption maps them, so a new entry works in
// both; the text in kMenu has to be changed by hand.
constexpr MenuKey kMenuKeys[] = {{'P', "/P"}, {'N', "/N"}, {'B', "/B"}, {'R', "/R"}};

bool Contains(const char* set, char c) {
  for (; *set != 0; ++set) {
    if (*set == c) return true;
  }
  return false;
}

uint16_t Length(const char* text) {
  uint16_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A name ending in .DRV is a driver file; any other file a disk image.
bool IsDriverFile(const char* path) {
  const uint16_t n = Length(path);
  if (n < 4) return false;
  const char* end = path + n - 4;
  return end[0] == '.' && util::AsciiUpper(end[1]) == 'D' && util::AsciiUpper(end[2]) == 'R' &&
         util::AsciiUpper(end[3]) == 'V';
}

// The folder part of a file's path: up to its last separator, which stays
// where it is the root (/, C:\) or a drive (C:); "." when there is none.
void FolderOf(const char* path, const char* separators, char* folder, uint16_t size) {
  int last = -1;
  for (int i = 0; path[i] != 0; ++i) {
    if (Contains(separators, path[i])) last = i;
  }
  // With no root or drive the separator is dropped: "dir/a.drv" gives "dir". The branches below
  // keep it for "/a.drv" (giving "/") and "C:\a.drv" (giving "C:\"). Testing `last == 0` first
  // keeps `path[last - 1]` inside the string.
  int keep = last;
  if (last < 0) {
    folder[0] = '.';
    keep = 1;
  } else if (last == 0 || path[last] == ':' || path[last - 1] == ':') {
    keep = last + 1;
  }
  // A folder too long for the buffer is cut to leave room for the ending zero, so `size` must be
  // at least 1.
  if (keep >= size) keep = size - 1;
  // Without a separator nothing is copied, as the first character of the path would overwrite the
  // ".".
  for (int i = 0; i < keep && last >= 0; ++i) folder[i] = path[i];
  folder[keep] = 0;
}

// The driver's state in words, in the order of program::DriverState.
constexpr HostLine kStateLines[] = {
    HostLine::kDriverMissing,   HostLine::kDriverTooLarge, HostLine::kDriverCompressed,
    HostLine::kDriverUnpatched, HostLine::kDriverPatched,  HostLine::kDriverNeither,
};

void Write(const HostStartCalls& calls, HostLine line) {
  calls.write(HostStream::kOutput, HostText(line));
}

// A name as text: four bytes for each byte shown as \xNN.
constexpr uint32_t kShownNameSize = 4 * 4096 + 1;

// `name` as text: from the host (UTF-8), or from inside the image when
// `inImage` (Shift_JIS, through `decode`).
void WriteName(const HostStartCalls& calls, const char* name, bool inImage,
               ShiftJisDecoder decode) {
  static char shown[kShownNameSize];
  ShownLine line = {shown, sizeof(shown) - 1, 0, false};
  if (inImage) {
    AppendShownShortName(&line, name, decode);
  } else {
    AppendShownName(&line, name);
  }
  calls.write(HostStream::kOutput, shown);
}

// The driver's line of the menu, from the run's own checks.
program::DriverState ShowDriver(const HostStartCalls& calls) {
  uint64_t size = 0;
  const program::DriverState state = program::ProbeDriver(&size);
  char bytes[util::kMaxDecimalDigits + 1];
  util::FormatDecimal(size, bytes);
  Write(calls, HostLine::kMenuDriver);
  if (state != program::DriverState::kMissing) {
    calls.write(HostStream::kOutput, bytes);
    Write(calls, HostLine::kMenuBytes);
  }
  Write(calls, kStateLines[static_cast<int>(state)]);
  return state;
}

// One key of the menu, upper case; 0 for the end of the input. With
// `quitOnly` only Q and Esc are keys.
char ReadMenuKey(bool quitOnly) {
  for (;;) {
    uint8_t code = 0;
    const KeyEvent event = PollKey(&code);
    if (event == KeyEvent::kNone) continue;
    if (event == KeyEvent::kBreak) EndProgram(kBreakExitCode);
    if (event == KeyEvent::kConsoleKey && code == kControlC) EndProgram(kBreakExitCode);
    if (event == KeyEvent::kRedirectedKey && code == 0) return 0;
    if (code == kEscape) return static_cast<char>(kEscape);
    const char key = util::AsciiUpper(static_cast<char>(code));
    if (key == 'Q') return key;
    if (quitOnly) continue;
    for (const MenuKey& entry : kMenuKeys) {
      if (entry.key == key) return key;
    }
  }
}

}  // namespace

bool TakeDrop(const char* path, const HostStartCalls& calls, const char** image,
              const char** folder, char* folderBuffer, uint16_t bufferSize) {
  // "/" alone is the DOS option it is, never the root folder.
  const bool dosOption = (path[0] == '/' || path[0] == '-') && Length(path) <= 2;
  if (dosOption || (path[0] == '-' && path[1] == '-')) return false;
  switch (calls.pathKind(path)) {
    case PathKind::kNone:
      return false;
    case PathKind::kFolder:
      *folder = path;
      return true;
    case PathKind::kFile:
      break;
  }
  if (!IsDriverFile(path)) {
    *image = path;
    return true;
  }
  FolderOf(path, calls.separators, folderBuffer, bufferSize);
  *folder = folderBuffer;
  return true;
}

const char* AskForOption(const char* image, const char* folder, ShiftJisDecoder decode,
                         const HostStartCalls& calls) {
  Write(calls, HostLine::kWorksOn);
  if (image != nullptr) {
    Write(calls, HostLine::kMenuImage);
    WriteName(calls, image, false, nullptr);
    const uint8_t partition = ChosenPartition();
    if (partition != 0) {
      char number[util::kMaxDecimalDigits + 1];
      util::FormatDecimal(partition, number);
      Write(calls, HostLine::kMenuPartition);
      calls.write(HostStream::kOutput, number);
    }
    calls.write(HostStream::kOutput, "\n");
  }
  Write(calls, HostLine::kMenuFolder);
  WriteName(calls, image != nullptr ? ChosenFolder() : folder, image != nullptr, decode);
  calls.write(HostStream::kOutput, "\n");
  const bool quitOnly = ShowDriver(calls) == program::DriverState::kMissing;
  return AskForKey(quitOnly, calls);
}

const char* AskForKey(bool quitOnly, const HostStartCalls& calls) {
  Write(calls, quitOnly ? HostLine::kMenuQuitOnly : HostLine::kMenuKeys);
  const char key = ReadMenuKey(quitOnly);
  char echo[2] = {key, 0};
  if (key >= 'A' && key <= 'Z') calls.write(HostStream::kOutput, echo);
  calls.write(HostStream::kOutput, "\n\n");
  for (const MenuKey& entry : kMenuKeys) {
    if (entry.key == key) return entry.option;
  }
  EndProgram(0);
}

}  // namespace platform
