#include "platform/host/drop_menu.h"

#include "platform/platform.h"
#include "platform/stores/image_store.h"

namespace platform {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kControlC = 0x03;

// The keys of the menu and the DOS options they choose.
struct MenuKey {
  char key;
  const char* option;
};
constexpr MenuKey kMenuKeys[] = {{'P', "/P"}, {'N', "/N"}, {'B', "/B"}, {'R', "/R"}};

constexpr char kMenu[] =
    "\n"
    "  P  patch: the patched driver becomes COMM.DRV, the driver as found\n"
    "     stays as COMM_ORG.DRV\n"
    "  N  patch into BAUDLIFT.DRV; nothing is renamed\n"
    "  B  undo the patch: the restored driver becomes COMM.DRV, the patched\n"
    "     one stays as BAUDLIFT.DRV\n"
    "  R  undo the patch into COMM_ORG.DRV; nothing is renamed\n"
    "  Q  quit, as Esc does\n"
    "\n"
    "Press P, N, B, R or Q: ";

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

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A name ending in .DRV is a driver file; any other file a disk image.
bool IsDriverFile(const char* path) {
  const uint16_t n = Length(path);
  if (n < 4) return false;
  const char* end = path + n - 4;
  return end[0] == '.' && Upper(end[1]) == 'D' && Upper(end[2]) == 'R' && Upper(end[3]) == 'V';
}

// The folder part of a file's path: up to its last separator, which stays
// where it is the root (/, C:\) or a drive (C:); "." when there is none.
void FolderOf(const char* path, const char* separators, char* folder, uint16_t size) {
  int last = -1;
  for (int i = 0; path[i] != 0; ++i) {
    if (Contains(separators, path[i])) last = i;
  }
  int keep = last;
  if (last < 0) {
    folder[0] = '.';
    keep = 1;
  } else if (last == 0 || path[last] == ':' || path[last - 1] == ':') {
    keep = last + 1;
  }
  if (keep >= size) keep = size - 1;
  for (int i = 0; i < keep && last >= 0; ++i) folder[i] = path[i];
  folder[keep] = 0;
}

void Decimal(uint64_t value, char* text) {
  char digits[21];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n] = 0;
}

// The driver's line of the menu, from the run's own checks.
void ShowDriver(const HostStartCalls& calls) {
  uint64_t size = 0;
  const program::DriverState state = program::ProbeDriver(&size);
  char bytes[24];
  Decimal(size, bytes);
  calls.write(HostStream::kOutput, "  COMM.DRV    ");
  if (state != program::DriverState::kMissing) {
    calls.write(HostStream::kOutput, bytes);
    calls.write(HostStream::kOutput, " bytes, ");
  }
  switch (state) {
    case program::DriverState::kMissing:
      calls.write(HostStream::kOutput, "not found\n");
      break;
    case program::DriverState::kTooLarge:
      calls.write(HostStream::kOutput, "too large for a COMM.DRV\n");
      break;
    case program::DriverState::kCompressed:
      calls.write(HostStream::kOutput, "compressed: EXPAND it first\n");
      break;
    case program::DriverState::kUnpatched:
      calls.write(HostStream::kOutput, "not patched: P or N patches it\n");
      break;
    case program::DriverState::kPatched:
      calls.write(HostStream::kOutput, "patched by BAUDLIFT: B or R undoes it\n");
      break;
    case program::DriverState::kNeither:
      calls.write(HostStream::kOutput, "neither as shipped nor patched by BAUDLIFT\n");
      break;
  }
}

// One key of the menu, upper case; 0 for the end of the input.
char ReadMenuKey() {
  for (;;) {
    uint8_t code = 0;
    const KeyEvent event = PollKey(&code);
    if (event == KeyEvent::kNone) continue;
    if (event == KeyEvent::kBreak) EndProgram(kBreakExitCode);
    if (event == KeyEvent::kConsoleKey && code == kControlC) EndProgram(kBreakExitCode);
    if (event == KeyEvent::kRedirectedKey && code == 0) return 0;
    if (code == kEscape) return static_cast<char>(kEscape);
    const char key = Upper(static_cast<char>(code));
    if (key == 'Q') return key;
    for (const MenuKey& entry : kMenuKeys) {
      if (entry.key == key) return key;
    }
  }
}

}  // namespace

bool TakeDrop(const char* path, const HostStartCalls& calls, const char** image,
              const char** folder, char* folderBuffer, uint16_t bufferSize) {
  const bool dosOption = (path[0] == '/' || path[0] == '-') && Length(path) == 2;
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

const char* AskForOption(const char* image, const char* folder, const HostStartCalls& calls) {
  calls.write(HostStream::kOutput, "baudlift works on:\n");
  if (image != nullptr) {
    calls.write(HostStream::kOutput, "  disk image  ");
    calls.write(HostStream::kOutput, image);
    const uint8_t partition = ChosenPartition();
    if (partition != 0) {
      char number[4];
      Decimal(partition, number);
      calls.write(HostStream::kOutput, ", partition ");
      calls.write(HostStream::kOutput, number);
    }
    calls.write(HostStream::kOutput, "\n");
    folder = ChosenFolder();
  }
  calls.write(HostStream::kOutput, "  folder      ");
  calls.write(HostStream::kOutput, folder);
  calls.write(HostStream::kOutput, "\n");
  ShowDriver(calls);
  calls.write(HostStream::kOutput, kMenu);
  const char key = ReadMenuKey();
  char echo[2] = {key, 0};
  if (key >= 'A' && key <= 'Z') calls.write(HostStream::kOutput, echo);
  calls.write(HostStream::kOutput, "\n\n");
  for (const MenuKey& entry : kMenuKeys) {
    if (entry.key == key) return entry.option;
  }
  EndProgram(0);
}

}  // namespace platform
