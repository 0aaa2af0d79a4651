/*
 * Checks the platform layer's file calls against DOS behaviour: names, create, rename with its
 * undo, and packed time stamps. A case prepares files through the Folder callbacks, acts through
 * platform, then compares what the calls return with what the folder really holds. The check
 * macros report through `fail` and do not return from the case themselves; they need a parameter
 * of that name in scope, and EXPECT_NAMES one named `folder` as well.
 */
#include "support/folder_store_cases.h"

#include "platform/platform.h"

namespace folder_cases {
namespace {

using platform::FileHandle;
using enum platform::DosError;
using Names = std::vector<std::string>;

#define EXPECT(condition) ((condition) ? void() : fail(__FILE__, __LINE__, #condition))
#define EXPECT_CODE(actual, expected) \
  ((actual) == (expected)             \
       ? void()                       \
       : fail(__FILE__, __LINE__,     \
              #actual " is " + std::to_string(actual) + ", not " + std::to_string(expected)))

// Puts a name list into one string, so that a single comparison covers count, order and spelling
// and the same text serves the failure message.
std::string Joined(const Names& names) {
  std::string text;
  for (const auto& name : names) text += name + " ";
  return text;
}

#define EXPECT_NAMES(expected)                \
  (Joined(folder.names()) == Joined(expected) \
       ? void()                               \
       : fail(__FILE__, __LINE__, "names are " + Joined(folder.names())))

constexpr uint32_t Stamp(int year, int month, int day, int hour, int minute, int second) {
  // Year 2107 gives 127 << 25, which reaches the sign bit of int; C++20 defines that shift, and
  // the cast makes the result unsigned. 13 March 1993, 16:30:00 packs to 0x1A6D83C0.
  return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                               minute << 5 | second / 2);
}

// Seconds since 1970 of a UTC date and time.
constexpr int64_t Seconds(int year, int month, int day, int hour, int minute, int second) {
  // Years run from March here, so that a leap day is the last day of its year; January and
  // February belong to the year before.
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  // Days before the month, counted from March: March gives 2 / 5 = 0, April (153 + 2) / 5 = 31.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era is 400 years of 146097 days, and 719468 days lie between 1 March of year 0 and 1
  // January 1970. For 13 March 1993: 4 * 146097 + 143552 - 719468 = 8472 days.
  const int64_t days = static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

void NamesMatchWithoutRegardToCase(const Folder& folder, Fail fail) {
  folder.make("comm.drv", "abc");
  FileHandle handle = 0;
  EXPECT_CODE(platform::OpenExistingFile("COMM.DRV", &handle), 0);
  uint8_t buffer[8];
  uint16_t moved = 0;
  // Asks for 8 bytes of a 3-byte file: a short count at the end of the file is no error.
  EXPECT_CODE(platform::ReadFile(handle, buffer, 8, &moved), 0);
  EXPECT_CODE(moved, 3);
  uint64_t length = 0;
  EXPECT_CODE(platform::GetFileLength(handle, &length), 0);
  EXPECT_CODE(length, 3u);
  EXPECT_CODE(platform::CloseFile(handle), 0);
  EXPECT_CODE(platform::OpenExistingFile("COMM_ORG.DRV", &handle), kErrorFileNotFound);
  EXPECT(platform::FileExists("Comm.Drv"));
  EXPECT(!platform::FileExists("COMM_ORG.DRV"));
}

// Creating over an existing file empties it but keeps the spelling the folder holds; a new file's
// name is stored in upper case, whatever case was asked for.
void CreateKeepsAnExistingCaseVariantAndNamesNewFilesInUpperCase(const Folder& folder, Fail fail) {
  folder.make("Baudlift.Drv", "old content");
  FileHandle handle = 0;
  EXPECT_CODE(platform::CreateFile("BAUDLIFT.DRV", &handle), 0);
  uint16_t moved = 0;
  const uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_CODE(platform::WriteFile(handle, bytes, 3, &moved), 0);
  EXPECT_CODE(moved, 3);
  EXPECT_CODE(platform::CloseFile(handle), 0);
  EXPECT_CODE(platform::CreateFile("comm_org.drv", &handle), 0);
  EXPECT_CODE(platform::CloseFile(handle), 0);
  EXPECT_NAMES((Names{"Baudlift.Drv", "COMM_ORG.DRV"}));
  EXPECT(folder.content("Baudlift.Drv") == "new");
}

void RenameNeverReplacesAnExistingFile(const Folder& folder, Fail fail) {
  folder.make("comm.drv", "driver");
  folder.make("comm_org.drv", "kept");
  // Both spellings must be refused. A store that looked for the exact name COMM_ORG.DRV would find
  // none beside comm_org.drv on a file system that tells case apart.
  EXPECT_CODE(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), kErrorAccessDenied);
  EXPECT_CODE(platform::RenameFile("COMM.DRV", "Comm_Org.Drv"), kErrorAccessDenied);
  EXPECT_CODE(platform::RenameFile("MISSING.DRV", "OTHER.DRV"), kErrorFileNotFound);
  EXPECT_CODE(platform::RenameFile("COMM.DRV", "baudlift.drv"), 0);
  EXPECT_NAMES((Names{"BAUDLIFT.DRV", "comm_org.drv"}));
  EXPECT(folder.content("BAUDLIFT.DRV") == "driver");
  EXPECT(folder.content("comm_org.drv") == "kept");
  EXPECT_CODE(platform::DeleteFile("Baudlift.drv"), 0);
  EXPECT_CODE(platform::DeleteFile("Baudlift.drv"), kErrorFileNotFound);
}

void TheUndoOfARenameGoesBackToTheExactName(const Folder& folder, Fail fail) {
  folder.make("Comm.Drv", "driver");
  EXPECT_CODE(platform::UndoLastRename(), kErrorFileNotFound);
  EXPECT_CODE(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 0);
  // A rename that fails must not displace the remembered one: the undo after it still brings
  // Comm.Drv back. That undo then uses the memory up, so a second finds nothing.
  EXPECT_CODE(platform::RenameFile("BAUDLIFT.DRV", "COMM.DRV"), kErrorFileNotFound);
  EXPECT_CODE(platform::UndoLastRename(), 0);
  EXPECT_CODE(platform::UndoLastRename(), kErrorFileNotFound);
  EXPECT_NAMES((Names{"Comm.Drv"}));
  // A file that took the name in the meantime is not replaced.
  EXPECT_CODE(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 0);
  folder.make("Comm.Drv", "taken");
  EXPECT_CODE(platform::UndoLastRename(), kErrorAccessDenied);
  EXPECT(folder.content("COMM_ORG.DRV") == "driver");
  EXPECT(folder.content("Comm.Drv") == "taken");
}

void StampsAreDosPackedLocalTime(const Folder& folder, Fail fail) {
  folder.make("A.DRV", "x");
  FileHandle handle = 0;
  EXPECT_CODE(platform::OpenExistingFile("A.DRV", &handle), 0);
  const uint32_t stamps[] = {
      Stamp(1993, 3, 13, 16, 30, 0), Stamp(2001, 5, 6, 1, 11, 2),     Stamp(2020, 1, 1, 0, 0, 30),
      Stamp(1980, 1, 1, 0, 0, 0),    Stamp(2107, 12, 31, 23, 59, 58),
  };
  // All stamps go through one open handle, each replacing the one before; the 2107 stamp is last
  // and so the one the folder must show after the close.
  for (const uint32_t stamp : stamps) {
    uint32_t read = 0;
    EXPECT_CODE(platform::WriteFileStamp(handle, stamp), 0);
    EXPECT_CODE(platform::ReadFileStamp(handle, &read), 0);
    EXPECT_CODE(read, stamp);
  }
  EXPECT_CODE(platform::CloseFile(handle), 0);
  EXPECT_CODE(folder.written("A.DRV"), Seconds(2107, 12, 31, 23, 59, 58));
}

void TimesDosCannotHoldAreClampedAndOddSecondsRoundDown(const Folder& folder, Fail fail) {
  folder.make("A.DRV", "x");
  // Second 0 is 1970, before the first DOS year; 4'400'000'000 lies beyond 2107; 733'761'001 is
  // 14:30:01, whose odd second the two-second unit drops.
  const struct {
    int64_t seconds;
    uint32_t stamp;
  } cases[] = {
      {0, Stamp(1980, 1, 1, 0, 0, 0)},
      {4'400'000'000, Stamp(2107, 12, 31, 23, 59, 58)},
      {733'761'001, Stamp(1993, 4, 2, 14, 30, 0)},
  };
  for (const auto& c : cases) {
    folder.setWritten("A.DRV", c.seconds);
    FileHandle handle = 0;
    EXPECT_CODE(platform::OpenExistingFile("A.DRV", &handle), 0);
    uint32_t stamp = 0;
    EXPECT_CODE(platform::ReadFileStamp(handle, &stamp), 0);
    EXPECT_CODE(stamp, c.stamp);
    platform::CloseFile(handle);
  }
}

void StoredStampsAreClampedFieldByFieldOnTheWayOut(const Folder& folder, Fail fail) {
  folder.make("A.DRV", "x");
  FileHandle handle = 0;
  EXPECT_CODE(platform::OpenExistingFile("A.DRV", &handle), 0);
  // Takes the seconds field as stored, in units of two, so that 30 can stand for an impossible 60
  // seconds.
  const auto raw = [](int year, int month, int day, int hour, int minute, int twoSeconds) {
    return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                                 minute << 5 | twoSeconds);
  };
  // The day is held to the length of its month, leap years included: 30 February gives the 29th in
  // 2000, and 29 February the 28th in 2100. 0xFFFFFFFF holds month 15, hour 31 and minute 63 and
  // becomes the last moment DOS can tell.
  const struct {
    uint32_t stored;
    uint32_t restored;
    int64_t seconds;
  } cases[] = {
      {0x1A0083C0, Stamp(1993, 1, 1, 16, 30, 0), Seconds(1993, 1, 1, 16, 30, 0)},
      {0xFFFFFFFF, Stamp(2107, 12, 31, 23, 59, 58), Seconds(2107, 12, 31, 23, 59, 58)},
      {0x00000000, Stamp(1980, 1, 1, 0, 0, 0), Seconds(1980, 1, 1, 0, 0, 0)},
      {raw(1993, 13, 0, 24, 60, 30), Stamp(1993, 12, 1, 23, 59, 58),
       Seconds(1993, 12, 1, 23, 59, 58)},
      {raw(1993, 4, 31, 0, 0, 0), Stamp(1993, 4, 30, 0, 0, 0), Seconds(1993, 4, 30, 0, 0, 0)},
      {raw(1984, 2, 30, 0, 0, 0), Stamp(1984, 2, 29, 0, 0, 0), Seconds(1984, 2, 29, 0, 0, 0)},
      {raw(1985, 2, 29, 0, 0, 0), Stamp(1985, 2, 28, 0, 0, 0), Seconds(1985, 2, 28, 0, 0, 0)},
      {raw(2000, 2, 30, 0, 0, 0), Stamp(2000, 2, 29, 0, 0, 0), Seconds(2000, 2, 29, 0, 0, 0)},
      {raw(2100, 2, 29, 0, 0, 0), Stamp(2100, 2, 28, 0, 0, 0), Seconds(2100, 2, 28, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    uint32_t read = 0;
    EXPECT_CODE(platform::WriteFileStamp(handle, c.stored), 0);
    EXPECT_CODE(platform::ReadFileStamp(handle, &read), 0);
    EXPECT_CODE(read, c.restored);
    // Read while the handle is still open: the stamp must be on the file once WriteFileStamp
    // returns, not only after the close.
    EXPECT_CODE(folder.written("A.DRV"), c.seconds);
  }
  platform::CloseFile(handle);
}

}  // namespace

// The case's name is the function's own text, so renaming a function renames its case in the
// runner's output.
#define CASE(name) \
  { #name, name }
const std::vector<Case> kCases = {
    CASE(NamesMatchWithoutRegardToCase),
    CASE(CreateKeepsAnExistingCaseVariantAndNamesNewFilesInUpperCase),
    CASE(RenameNeverReplacesAnExistingFile),
    CASE(TheUndoOfARenameGoesBackToTheExactName),
    CASE(StampsAreDosPackedLocalTime),
    CASE(TimesDosCannotHoldAreClampedAndOddSecondsRoundDown),
    CASE(StoredStampsAreClampedFieldByFieldOnTheWayOut),
};
#undef CASE

}  // namespace folder_cases
