#include "platform/host/host_options.h"

#include "platform/common/shown_text.h"

namespace platform {

const char kHostVersionText[] =
    "baudlift 1.11\n"
    "Copyright (c) the BAUDLIFT authors. MIT licence: see LICENSE.\n";

const char kHostHelpText[] =
    "Usage: baudlift [--in FOLDER] [--image FILE [--partition N]] /{P|N|B|R|O|?} [/C] [/F]\n"
    "       baudlift DISK-IMAGE | FOLDER | DRIVER-FILE\n"
    "       baudlift --help | --version\n"
    "\n"
    "Patches the MS-Windows 3.x serial driver COMM.DRV of NEC PC-98 machines so\n"
    "that it accepts 38400 bps, and undoes the patch.\n"
    "\n"
    "Host options (before the DOS options):\n"
    "  --in FOLDER     work in FOLDER instead of the current directory; with\n"
    "                  --image, the folder inside the image (\\WINDOWS\\SYSTEM)\n"
    "  --image FILE    work on the FAT volume inside the disk image FILE\n"
    "  --partition N   with --image: take partition N of the disk\n"
    "                  (also --in=FOLDER, --image=FILE, --partition=N)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "DOS options:\n"
    "  /P  patch; the patched driver becomes COMM.DRV, the driver as found\n"
    "      stays as COMM_ORG.DRV\n"
    "  /N  patch into BAUDLIFT.DRV; nothing is renamed\n"
    "  /B  undo the patch; the restored driver becomes COMM.DRV, the patched\n"
    "      one stays as BAUDLIFT.DRV\n"
    "  /R  undo the patch into COMM_ORG.DRV; nothing is renamed\n"
    "  /O  as /B, for drivers patched by versions up to 1.08\n"
    "  /?  the two help pages of the DOS program\n"
    "  /C  search for the patch sites even in a driver of known size\n"
    "  /F  with /P or /N: the fax variant (2400 bps raised to 19200 bps)\n"
    "\n"
    "One disk image, folder or driver file alone (as when it is dropped onto\n"
    "the program): shows what is there and asks which of /P, /N, /B, /R to run.\n";

namespace {

constexpr uint8_t kMaxPartition = 255;

bool Same(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

constexpr uint16_t kOptionNameSize = 16;

// An option written as --name=value: the name into `name`, the value after
// the sign. nullptr when there is no sign (or the name is too long to be one).
const char* SplitAtSign(const char* option, char* name) {
  uint16_t i = 0;
  for (; option[i] != 0 && option[i] != '='; ++i) {
    if (i + 1 >= kOptionNameSize) return nullptr;
    name[i] = option[i];
  }
  name[i] = 0;
  return option[i] == '=' ? option + i + 1 : nullptr;
}

// The option as given is shown as text: it may be anything.
HostRequest Refuse(char* text, uint16_t size, const char* option, const char* why) {
  ShownLine line = {text, size - 1u, 0, false};
  AppendPlain(&line, "baudlift: ");
  AppendShownName(&line, option);
  AppendPlain(&line, why);
  text[line.used++] = '\n';
  text[line.used] = 0;
  return HostRequest::kRefused;
}

// A partition number: 1 to kMaxPartition, decimal digits only.
bool TakePartition(const char* text, uint8_t* number) {
  unsigned value = 0;
  if (*text == 0) return false;
  for (; *text != 0; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + static_cast<unsigned>(*text - '0');
    if (value > kMaxPartition) return false;
  }
  if (value == 0) return false;
  *number = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

HostRequest ParseHostOptions(int argc, const char* const* argv, HostOptions* options, char* refusal,
                             uint16_t refusalSize) {
  bool help = false;
  bool version = false;
  bool partitionGiven = false;
  int i = 1;
  for (; i < argc; ++i) {
    const char* option = argv[i];
    if (option[0] != '-' || option[1] != '-') break;
    if (option[2] == 0) {
      ++i;
      break;
    }
    char name[kOptionNameSize];
    const char* joined = SplitAtSign(option, name);
    if (joined != nullptr) option = name;
    const bool flag = Same(option, "--help") || Same(option, "--version");
    const bool valued =
        Same(option, "--in") || Same(option, "--image") || Same(option, "--partition");
    if (!flag && !valued) return Refuse(refusal, refusalSize, option, ": unknown option");
    if (flag && joined != nullptr) return Refuse(refusal, refusalSize, option, ": takes no value");
    if (flag) {
      bool& seen = Same(option, "--help") ? help : version;
      if (seen) return Refuse(refusal, refusalSize, option, ": given twice");
      seen = true;
      continue;
    }
    if (joined == nullptr && i + 1 >= argc) {
      return Refuse(refusal, refusalSize, option, ": needs a value");
    }
    const char* value = joined != nullptr ? joined : argv[++i];
    if (Same(option, "--partition")) {
      if (partitionGiven) return Refuse(refusal, refusalSize, option, ": given twice");
      partitionGiven = true;
      if (!TakePartition(value, &options->partition)) {
        return Refuse(refusal, refusalSize, option, ": needs a number from 1 to 255");
      }
      continue;
    }
    const char*& slot = Same(option, "--in") ? options->folder : options->image;
    if (slot != nullptr) return Refuse(refusal, refusalSize, option, ": given twice");
    if (*value == 0) return Refuse(refusal, refusalSize, option, ": needs a value");
    slot = value;
  }
  if (partitionGiven && options->image == nullptr) {
    return Refuse(refusal, refusalSize, "--partition", ": needs --image");
  }
  options->firstDosArgument = i;
  if (help) return HostRequest::kHelp;
  if (version) return HostRequest::kVersion;
  return HostRequest::kRun;
}

}  // namespace platform
