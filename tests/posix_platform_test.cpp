// The host platform layer against a real directory.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_posix.h"

namespace {

using platform::FileHandle;

// Each test gets a fresh directory and makes it the current one, because the platform calls are
// given bare file names. The helpers work on the current directory too, so they see what the
// platform layer left there.
class PosixPlatform : public testing::Test {
 protected:
  void SetUp() override {
    // Stamps are local time, so the zone is fixed before any conversion; the expected values below
    // are UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    char pattern[] = "/tmp/baudlift-posix-XXXXXX";
    directory_ = mkdtemp(pattern);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    // rmdir needs an empty directory, so the files go first, while the relative names still
    // resolve. Leaving it before it is removed keeps the process out of a deleted directory.
    for (const auto& name : Names()) unlink(name.c_str());
    chdir("/");
    rmdir(directory_.c_str());
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Make(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string Content(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string directory_;
};

TEST_F(PosixPlatform, NamesMatchWithoutRegardToCase) {
  Make("comm.drv", "abc");
  FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("COMM.DRV", &handle), 0);
  uint8_t buffer[8];
  uint16_t moved = 0;
  // Asking for more than the file holds is no error: the result is 0 and `moved` tells the 3 bytes
  // that were there.
  EXPECT_EQ(platform::ReadFile(handle, buffer, 8, &moved), 0);
  EXPECT_EQ(moved, 3);
  uint64_t length = 0;
  EXPECT_EQ(platform::GetFileLength(handle, &length), 0);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(platform::CloseFile(handle), 0);
  // 2 is the DOS code for a file not found.
  EXPECT_EQ(platform::OpenExistingFile("COMM_ORG.DRV", &handle), 2);
}

// The three names can exist side by side only on a file system that tells case apart.
TEST_F(PosixPlatform, TheExactSpellingWinsOverOtherCaseVariants) {
  Make("comm.drv", "lower");
  Make("COMM.DRV", "upper");
  Make("Comm.Drv", "mixed");
  FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("COMM.DRV", &handle), 0);
  uint8_t buffer[8];
  uint16_t moved = 0;
  EXPECT_EQ(platform::ReadFile(handle, buffer, 8, &moved), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), moved), "upper");
  platform::CloseFile(handle);
}

TEST_F(PosixPlatform, CreateKeepsAnExistingCaseVariantAndNamesNewFilesInUpperCase) {
  Make("Baudlift.Drv", "old content");
  FileHandle handle = 0;
  // The existing file is emptied but keeps its spelling: 11 bytes of old content become just
  // "new", with no tail left over.
  ASSERT_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), 0);
  uint16_t moved = 0;
  const uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_EQ(platform::WriteFile(handle, bytes, 3, &moved), 0);
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(platform::CloseFile(handle), 0);
  ASSERT_EQ(platform::CreateFile("comm_org.drv", &handle), 0);
  EXPECT_EQ(platform::CloseFile(handle), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Baudlift.Drv", "COMM_ORG.DRV"}));
  EXPECT_EQ(Content("Baudlift.Drv"), "new");
}

TEST_F(PosixPlatform, RenameNeverReplacesAnExistingFile) {
  Make("comm.drv", "driver");
  Make("comm_org.drv", "kept");
  // 5 is the DOS code for access denied. The target counts as existing in whatever case it is
  // spelled, where a plain POSIX rename would silently replace it or make a second file.
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 5);
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "Comm_Org.Drv"), 5);
  EXPECT_EQ(platform::RenameFile("MISSING.DRV", "OTHER.DRV"), 2);
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "BAUDLIFT.DRV"), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"BAUDLIFT.DRV", "comm_org.drv"}));
  EXPECT_EQ(Content("BAUDLIFT.DRV"), "driver");
  EXPECT_EQ(Content("comm_org.drv"), "kept");
  EXPECT_EQ(platform::DeleteFile("Baudlift.drv"), 0);
  EXPECT_EQ(platform::DeleteFile("Baudlift.drv"), 2);
}

TEST_F(PosixPlatform, StampsAreDosPackedLocalTime) {
  Make("A.DRV", "x");
  FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  // A stamp holds the date in its high 16 bits (years since 1980, month, day) and the time in the
  // low ones (hour, minute, seconds halved). So 2020-01-01 00:00:30 is year 40, month 1, day 1 and
  // a seconds field of 15. The constants are unsigned because year 127 reaches the top bit.
  struct {
    uint32_t set;
    uint32_t read;
  } cases[] = {
      {(13u << 25 | 3u << 21 | 13u << 16) | (16u << 11 | 30u << 5), 0},   // 1993-03-13 16:30:00
      {(21u << 25 | 5u << 21 | 6u << 16) | (1u << 11 | 11u << 5 | 1u), 0},  // 2001-05-06 01:11:02
      {(40u << 25 | 1u << 21 | 1u << 16) | 15u, 0},                         // 2020-01-01 00:00:30
      {(0u << 25 | 1u << 21 | 1u << 16), 0},                                 // 1980-01-01
      {(127u << 25 | 12u << 21 | 31u << 16) | (23u << 11 | 59u << 5 | 29u), 0},  // 2107
  };
  for (auto& c : cases) {
    EXPECT_EQ(platform::SetFileStamp(handle, c.set), 0);
    EXPECT_EQ(platform::GetFileStamp(handle, &c.read), 0);
    EXPECT_EQ(c.read, c.set);
  }
  EXPECT_EQ(platform::CloseFile(handle), 0);
  struct stat status;
  stat("A.DRV", &status);
  // This is the last case of the table, so that case must stay last. The value is beyond 32 bits,
  // and it is read after the close to show that closing leaves the stamp alone.
  EXPECT_EQ(status.st_mtime, 4354819198) << "2107-12-31 23:59:58 UTC";
}

// Time 0 lies before 1980 and gives the earliest stamp, 1980-01-01 00:00:00. 4'400'000'000 falls
// in 2109 and gives the latest, 2107-12-31 23:59:58. 14:30:01 loses its odd second, as the field
// counts in twos.
TEST_F(PosixPlatform, TimesDosCannotHoldAreClampedAndOddSecondsRoundDown) {
  Make("A.DRV", "x");
  const struct {
    time_t mtime;
    uint32_t stamp;
  } cases[] = {
      {0, (1u << 21 | 1u << 16)},                                              // 1970
      {4'400'000'000, (127u << 25 | 12u << 21 | 31u << 16) | (23u << 11 | 59u << 5 | 29u)},
      {733'761'001, (13u << 25 | 4u << 21 | 2u << 16) | (14u << 11 | 30u << 5)},  // :01
  };
  for (const auto& c : cases) {
    // Only the modification time is set; the access time is left as it is.
    struct timespec times[2] = {{0, UTIME_OMIT}, {c.mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "A.DRV", times, 0), 0);
    FileHandle handle = 0;
    ASSERT_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
    uint32_t stamp = 0;
    EXPECT_EQ(platform::GetFileStamp(handle, &stamp), 0);
    EXPECT_EQ(stamp, c.stamp) << c.mtime;
    platform::CloseFile(handle);
  }
}

TEST_F(PosixPlatform, CommandTailIsSplitAgainByTheDosRule) {
  char program[] = "baudlift";
  char first[] = "/P /C";
  char second[] = "\t-f";
  char* argv[] = {program, first, second, nullptr};
  // The 3 counts the program name, while the 3 expected below doesn't: "/P /C" splits at its space
  // into two arguments and the tab before "-f" is dropped. Arguments are numbered from 1.
  platform::StartPosix(3, argv);
  ASSERT_EQ(platform::ArgumentCount(), 3);
  const char* expected[] = {"/P", "/C", "-f"};
  for (uint8_t i = 1; i <= 3; ++i) {
    uint8_t length = 0;
    const char* text = platform::ArgumentText(i, &length);
    // The text is taken by its length, so it need not end in a null.
    EXPECT_EQ(std::string(text, length), expected[i - 1]);
  }
}

TEST_F(PosixPlatform, FreeSpaceIsTheFileSystemsFigure) {
  uint64_t bytes = 0;
  ASSERT_EQ(platform::GetFreeDiskSpace(&bytes), 0);
  // The figure varies by machine, so only a nonzero one is asked for; a full file system would
  // fail here.
  EXPECT_GT(bytes, 0u);
}

}  // namespace
