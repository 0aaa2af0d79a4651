/*
 * Reads the host's own leading options from the command line and leaves the rest to DOS. One loop
 * takes an option with its value, joined by a sign or as the next argument, and stores it in the
 * caller's structure. The first mistake ends the parse with a refusal line in the caller's buffer,
 * so the structure may then be partly filled.
 */
#include "platform/host/host_options.h"

#include "platform/common/shown_text.h"
#include "platform/host/host_texts.h"

namespace platform {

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
    // At most 15 characters and the terminator fit; a longer option stays whole and is matched, or
    // refused, as given.
    if (i + 1 >= kOptionNameSize) return nullptr;
    name[i] = option[i];
  }
  name[i] = 0;
  return option[i] == '=' ? option + i + 1 : nullptr;
}

// The option as given is shown as text: it may be anything.
HostRequest Refuse(char* text, uint16_t size, const char* option, const char* why) {
  // One byte is held back from the line, so the newline and a new terminator fit even after a text
  // that was cut off.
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
    // Checked at each digit, so a long number cannot overflow: 256 stops at 25 * 10 + 6, while 007
    // passes as 7.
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
    // A bare -- is skipped and ends the host options; what follows goes to DOS even if it starts
    // with two dashes.
    if (option[2] == 0) {
      ++i;
      break;
    }
    char name[kOptionNameSize];
    const char* joined = SplitAtSign(option, name);
    // From here on the option is the name alone, so a refusal shows it without its value.
    if (joined != nullptr) option = name;
    const bool flag = Same(option, "--help") || Same(option, "--version");
    const bool valued =
        Same(option, "--in") || Same(option, "--image") || Same(option, "--partition");
    if (!flag && !valued)
      return Refuse(refusal, refusalSize, option, HostText(HostLine::kUnknownOption));
    if (flag && joined != nullptr)
      return Refuse(refusal, refusalSize, option, HostText(HostLine::kTakesNoValue));
    if (flag) {
      bool& seen = Same(option, "--help") ? help : version;
      if (seen) return Refuse(refusal, refusalSize, option, HostText(HostLine::kGivenTwice));
      seen = true;
      continue;
    }
    if (joined == nullptr && i + 1 >= argc) {
      return Refuse(refusal, refusalSize, option, HostText(HostLine::kNeedsValue));
    }
    // The next argument is taken whatever it looks like: --in --help names a folder called --help.
    const char* value = joined != nullptr ? joined : argv[++i];
    if (Same(option, "--partition")) {
      if (partitionGiven)
        return Refuse(refusal, refusalSize, option, HostText(HostLine::kGivenTwice));
      partitionGiven = true;
      if (!TakePartition(value, &options->partition)) {
        return Refuse(refusal, refusalSize, option, HostText(HostLine::kNeedsPartitionNumber));
      }
      continue;
    }
    const char*& slot = Same(option, "--in") ? options->folder : options->image;
    // A filled slot is the only sign of a repeat, so the caller must pass both pointers as
    // nullptr.
    if (slot != nullptr)
      return Refuse(refusal, refusalSize, option, HostText(HostLine::kGivenTwice));
    if (*value == 0) return Refuse(refusal, refusalSize, option, HostText(HostLine::kNeedsValue));
    slot = value;
  }
  // Tested after the loop, so --partition may come before --image.
  if (partitionGiven && options->image == nullptr) {
    return Refuse(refusal, refusalSize, "--partition", HostText(HostLine::kNeedsImage));
  }
  options->firstDosArgument = i;
  if (help) return HostRequest::kHelp;
  if (version) return HostRequest::kVersion;
  return HostRequest::kRun;
}

}  // namespace platform
