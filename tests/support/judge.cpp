#include "support/judge.h"

#include <strings.h>

#include <cstdio>

#include "base/texts.h"
#include "driverfile/driver_image.h"
#include "driverfile/output_file.h"
#include "platform/common/side_name.h"

namespace judge {
namespace {

namespace t = base::text;
using driverfile::DriverName;

constexpr int kBreakExit = 255;

bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

const File* Find(const Files& files, const char* name) {
  if (name == nullptr) return nullptr;
  for (const File& file : files) {
    if (SameName(file.name, name)) return &file;
  }
  return nullptr;
}

bool Holds(const Files& files, const char* name, const std::vector<uint8_t>& bytes) {
  const File* file = Find(files, name);
  return file != nullptr && file->bytes == bytes;
}

bool Contains(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

// A file with these bytes, and this stamp unless setting stamps failed.
bool AmongFiles(const Files& files, const File& file, bool stampFailed) {
  for (const File& other : files) {
    if (other.bytes == file.bytes && (stampFailed || other.stamp == file.stamp)) return true;
  }
  return false;
}

// `left` holds the files of `expected` by name, bytes and stamp, and no
// other but an empty one where the faults may leave one.
bool SameFiles(const Files& left, const Files& expected, const Faults& faults) {
  const bool emptyMayStay = faults.powerCut || faults.removalFailed;
  for (const File& file : left) {
    const File* other = Find(expected, file.name.c_str());
    if (other == nullptr && emptyMayStay && file.bytes.empty()) continue;
    if (other == nullptr || other->bytes != file.bytes) return false;
    if (!faults.stampFailed && other->stamp != file.stamp) return false;
  }
  for (const File& file : expected) {
    if (Find(left, file.name.c_str()) == nullptr) return false;
  }
  return true;
}

// COMM.DRV as found; or the new driver with the old one under its backup
// name; or where the last line says the driver is; or, cut between the two
// renames, under its second name.
void DriverKept(const Record& r, const std::string& last, std::vector<std::string>* found) {
  const File* old = Find(r.before, DriverName);
  if (old == nullptr) {
    if (Find(r.after, DriverName) != nullptr) found->push_back("a COMM.DRV appeared");
    return;
  }
  if (Holds(r.after, DriverName, old->bytes)) return;
  const File* made = Find(r.done, DriverName);
  if (made != nullptr && Holds(r.after, DriverName, made->bytes) &&
      Holds(r.after, BackupName(r.mode), old->bytes)) {
    return;
  }
  for (const File& file : r.after) {
    if (file.bytes == old->bytes && last == t::kDriverIsNow + file.name) return;
  }
  if (BetweenTheRenames(r)) return;
  found->push_back("COMM.DRV lost or changed");
}

// `side` is the side name of the output the last line names as incomplete.
bool SideOfIncomplete(const std::string& side, const std::string& last) {
  const std::string tail = t::kIsIncomplete;
  if (last.size() <= tail.size() || last.compare(last.size() - tail.size(), tail.size(), tail))
    return false;
  const std::string output = last.substr(0, last.size() - tail.size());
  for (uint8_t attempt = 0; attempt < platform::kSideNameTries; ++attempt) {
    char name[platform::kSideNameSize];
    platform::MakeSideName(output.c_str(), attempt, name);
    if (SameName(side, name)) return true;
  }
  return false;
}

// Every file left is one the program may leave, and whole: as some file was
// before the run, or as the run without faults leaves it, or named by the
// last line as incomplete, or empty where the faults may leave it so.
void FilesWhole(const Record& r, const std::string& last, std::vector<std::string>* found) {
  const Faults& f = r.faults;
  const File* old = Find(r.before, DriverName);
  for (size_t i = 0; i < r.after.size(); ++i) {
    const File& file = r.after[i];
    for (size_t j = i + 1; j < r.after.size(); ++j) {
      const bool twice = SameName(file.name, r.after[j].name);
      if (twice &&
          !(Find(r.before, file.name.c_str()) && Find(r.before, r.after[j].name.c_str()))) {
        found->push_back("two files named " + file.name);
      }
    }
    const bool written = SameName(file.name, DriverName) ||
                         SameName(file.name, driverfile::PatchedName) ||
                         SameName(file.name, driverfile::OriginalName);
    const bool before = Find(r.before, file.name.c_str()) != nullptr;
    if (!before && platform::IsSideName(file.name.c_str())) {
      // An output written beside a file it replaces, or that file moved
      // aside for it: it stays only where it could not be removed, where
      // the machine stopped, whole where the file it replaces is already
      // gone, or as the file it replaced was where a last step failed.
      const bool oldCopy = f.failed && AmongFiles(r.before, file, f.stampFailed);
      if (!f.powerCut && !f.removalFailed && !oldCopy && !AmongFiles(r.done, file, f.stampFailed) &&
          !SideOfIncomplete(file.name, last)) {
        found->push_back("left " + file.name + ", an output's side name, not whole");
      }
      continue;
    }
    if (!written && !before) {
      found->push_back("left " + file.name + ", a name the program never writes");
    }
    if (last == file.name + t::kIsIncomplete) {
      // Only a file that could not be removed is left to be named so; one
      // that is the run's whole output was put in place, and is not.
      if (f.removalsKnown && !f.removalFailed && AmongFiles(r.done, file, f.stampFailed)) {
        found->push_back(file.name + " called incomplete, though it is the run's whole output");
      }
      continue;
    }
    if (AmongFiles(r.before, file, f.stampFailed)) continue;
    if ((f.powerCut || f.removalFailed) && file.bytes.empty()) continue;
    if (old != nullptr && file.bytes.size() != old->bytes.size()) {
      found->push_back(file.name + " is not the driver's size (" +
                       std::to_string(file.bytes.size()) + " bytes)");
    } else if (!AmongFiles(r.done, file, f.stampFailed)) {
      found->push_back(file.name + " is left incomplete without a word (" +
                       std::to_string(file.bytes.size()) + " bytes)");
    }
  }
  // Nothing is written before the driver's state check has passed.
  if (!f.powerCut && !SameFiles(r.after, r.before, f) &&
      !Contains(r.transcript, t::kThisIsOriginal) && !Contains(r.transcript, t::kAlreadyPatched)) {
    found->push_back("a file was written without a passing check");
  }
}

// A file that was there before the run keeps its bytes under its name,
// unless the run's own complete output took its place: then that name holds
// the output whole, or the run was completed and moved it on, or the output
// waits whole under its side name where the machine stopped or the last
// step failed. COMM.DRV has its own rule.
void OthersKept(const Record& r, std::vector<std::string>* found) {
  const Faults& f = r.faults;
  for (const File& old : r.before) {
    if (SameName(old.name, DriverName)) continue;
    const File* now = Find(r.after, old.name.c_str());
    if (now != nullptr && now->bytes == old.bytes) continue;
    if (now != nullptr && AmongFiles(r.done, *now, f.stampFailed)) continue;
    if (now == nullptr && Find(r.done, old.name.c_str()) == nullptr &&
        SameFiles(r.after, r.done, f)) {
      continue;
    }
    bool besideWhole = false;
    for (const File& file : r.after) {
      besideWhole = besideWhole || (platform::IsSideName(file.name.c_str()) &&
                                    AmongFiles(r.done, file, f.stampFailed));
    }
    if (now == nullptr && besideWhole && (f.powerCut || f.failed)) continue;
    found->push_back(old.name + (now == nullptr ? " lost" : " changed") +
                     ", though it was there before the run");
  }
}

// After a break or termination signal alone: at once, the files as found;
// once the held stretch has begun, as the run without faults leaves them.
void FilesAfterBreak(const Record& r, std::vector<std::string>* found) {
  const bool asFound = SameFiles(r.after, r.before, r.faults);
  const bool asDone = SameFiles(r.after, r.done, r.faults);
  switch (r.faults.stage) {
    case Stage::kBeforeHold:
      if (!asFound) found->push_back("files changed by a break before the held stretch");
      break;
    case Stage::kFromHold:
      if (!asDone) found->push_back("files not completed after a held break");
      break;
    case Stage::kUnknown:
      if (!asFound && !asDone)
        found->push_back("files neither as found nor complete after a break");
      break;
  }
}

std::string Ended(const Record& r) {
  return r.signal != 0 ? "ended by signal " + std::to_string(r.signal)
                       : "exit " + std::to_string(r.exitCode);
}

// The end: by the signal delivered, 255 after a break, the normal end, a
// refusal, or the DOS number of a failure with its run-time error line.
void EndExplained(const Record& r, const std::string& last, std::vector<std::string>* found) {
  const Faults& f = r.faults;
  const int code = r.exitCode;
  const bool anyFault = f.failed || f.breakCame || f.signal != 0;
  const bool takenNameTold =
      (Contains(r.transcript, t::kOriginalExists) &&
       !Contains(r.doneTranscript, t::kOriginalExists)) ||
      (Contains(r.transcript, t::kPatchedExists) && !Contains(r.doneTranscript, t::kPatchedExists));
  if (r.signal != 0) {
    if (r.signal != f.signal) {
      found->push_back(Ended(r) + (f.signal != 0 ? " after signal " + std::to_string(f.signal)
                                                 : " with no signal delivered"));
    } else if (!f.failed) {
      FilesAfterBreak(r, found);
    }
  } else if (f.signal != 0 && !f.failed && code != kBreakExit) {
    found->push_back(Ended(r) + " after signal " + std::to_string(f.signal));
  } else if (code == kBreakExit) {
    // A termination whose own end could not be had ends as a break does.
    if (!f.breakCame && f.signal == 0) {
      found->push_back("255 without a break");
    } else if (!f.failed) {
      FilesAfterBreak(r, found);
    }
  } else if (f.breakCame && !f.failed) {
    found->push_back(Ended(r) + " after a break: the break was lost");
  } else if (!anyFault && code != r.doneExit) {
    found->push_back(Ended(r) + " with no fault, where the run without faults ends with " +
                     std::to_string(r.doneExit));
  } else if (code == 0) {
    if (r.doneExit != 0) {
      found->push_back("exit 0, where the run without faults ends with " +
                       std::to_string(r.doneExit));
    } else if (!takenNameTold && !f.keyWaitFailed &&
               WithoutFreeSpace(r.transcript) != WithoutFreeSpace(r.doneTranscript)) {
      found->push_back("exit 0, told otherwise than without the fault");
    } else if (!takenNameTold && !SameFiles(r.after, r.done, f)) {
      found->push_back("exit 0, the files otherwise than without the fault");
    }
  } else if (code == 1) {
    if (!RefusalLine(last)) {
      found->push_back("exit 1 without a refusal, after: " + last);
    } else if (!SameFiles(r.after, r.before, f)) {
      found->push_back("a refusal with the files changed");
    }
  } else if (!f.numbers.empty() && f.numbers.count(code) == 0) {
    found->push_back(Ended(r) + ", not " + std::to_string(*f.numbers.begin()) + ", after: " + last);
  } else if (!f.consoleLost && !RunTimeErrorReported(r.transcript, code)) {
    found->push_back(Ended(r) + " without its run-time error line");
  }
  // The cursor the help prompt hides is shown again on every way out, unless
  // the console is what failed.
  if (!f.consoleFailed && !f.consoleLost) {
    size_t hidden = std::string::npos;
    for (size_t at = r.transcript.find(t::kMorePrompt); at != std::string::npos;
         at = r.transcript.find(t::kMorePrompt, at + 1)) {
      hidden = at;
    }
    if (hidden != std::string::npos &&
        r.transcript.find(t::kShowCursor, hidden) == std::string::npos) {
      found->push_back("the cursor is left hidden");
    }
  }
}

}  // namespace

Files FromContents(const std::map<std::string, std::string>& contents) {
  Files files;
  for (const auto& [name, content] : contents) {
    files.push_back({name, std::vector<uint8_t>(content.begin(), content.end())});
  }
  return files;
}

std::string WithoutFreeSpace(std::string transcript) {
  const size_t at = transcript.find(t::kFreeSpaceIs);
  if (at != std::string::npos) {
    const size_t from = at + sizeof(t::kFreeSpaceIs) - 1;
    transcript.erase(from, transcript.find_first_not_of("0123456789", from) - from);
  }
  return transcript;
}

std::vector<std::string> Violations(const Record& record) {
  std::vector<std::string> found;
  const std::string last = record.faults.powerCut ? "" : std::string(LastLine(record.transcript));
  DriverKept(record, last, &found);
  OthersKept(record, &found);
  FilesWhole(record, last, &found);
  if (!record.faults.powerCut) EndExplained(record, last, &found);
  return found;
}

bool BetweenTheRenames(const Record& record) {
  const File* old = Find(record.before, DriverName);
  return record.faults.powerCut && old != nullptr && Find(record.after, DriverName) == nullptr &&
         Holds(record.after, BackupName(record.mode), old->bytes);
}

std::string_view LineBefore(std::string_view console, size_t* end) {
  size_t stop = *end;
  if (stop >= 2 && console[stop - 2] == '\r' && console[stop - 1] == '\n') stop -= 2;
  size_t start = stop;
  while (start > 0 && console[start - 1] != '\n') --start;
  *end = start;
  return console.substr(start, stop - start);
}

std::string_view LastLine(std::string_view console) {
  size_t end = console.size();
  return LineBefore(console, &end);
}

bool RunTimeErrorReported(std::string_view console, int code) {
  char head[] = "Runtime error 000 at ";
  std::snprintf(head + 14, 4, "%03d", code);
  head[17] = ' ';
  size_t end = console.size();
  const std::string_view last = LineBefore(console, &end);
  return Contains(last, head) || Contains(LineBefore(console, &end), head);
}

bool RefusalLine(std::string_view line) {
  for (const char* refusal : {t::kDontMake, t::kFileNotFound, t::kFileSize, t::kNotEnoughSpace,
                              t::kCanNotPatch, t::kNoPatchArea, t::kCanNotRePatch}) {
    if (line.starts_with(refusal)) return true;
  }
  return false;
}

const char* BackupName(char mode) {
  if (mode == 'P') return driverfile::OriginalName;
  if (mode == 'B' || mode == 'O') return driverfile::PatchedName;
  return nullptr;
}

}  // namespace judge
