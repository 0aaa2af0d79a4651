// The host platform layer against a real directory, with any of its system
// calls made to fail through the layer's table of calls.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/file_store.h"
#include "platform/platform.h"
#include "platform/posix/calls.h"
#include "platform/posix/start.h"
#include "support/child_process.h"
#include "support/fixture_builder.h"
#include "support/folder_store_cases.h"
#include "support/judge.h"

namespace {

using platform::FileHandle;
using platform::PosixCalls;
using enum platform::DosError;

// The names of the table's calls, in its order, made from the one list.
const char* const kCallNames[] = {
#define CALL_NAME(name, type) #name,
    BAUDLIFT_POSIX_CALLS(CALL_NAME)
#undef CALL_NAME
};
constexpr int kCalls = sizeof(kCallNames) / sizeof(kCallNames[0]);
static_assert(sizeof(PosixCalls) == kCalls * sizeof(void*), "every member is on the list");

int CallIndex(const std::string& name) {
  for (int i = 0; i < kCalls; ++i) {
    if (name == kCallNames[i]) return i;
  }
  ADD_FAILURE() << "no call " << name;
  return -1;
}

// What a run in a child process tells its parent through shared memory: how
// often each call was made, and the order of the calls.
constexpr int kLongestSequence = 4096;
struct Shared {
  bool fired;
  int counts[kCalls];
  int length;
  int sequence[kLongestSequence];
};

// One injected fault: the `nth` call of the table's entry `call` (counted
// from 1) fails with `error`, or with `signal` that signal is raised on entry
// to it and the call then made; with `persistent`, every later call fails
// too. A second fault may follow at a later call.
struct Injection {
  int call = -1;
  int nth = 0;
  int error = 0;
  bool persistent = false;
  int signal = 0;
  int secondCall = -1;
  int secondNth = 0;
  int count = 0;
  int secondCount = 0;
  Shared* shared = nullptr;
};
Injection injection;

template <auto Member>
struct Faulty;

template <typename R, typename... A, R (*PosixCalls::*Member)(A...)>
struct Faulty<Member> {
  static inline int index = -1;
  static R Fail(int error) {
    if (injection.shared != nullptr) injection.shared->fired = true;
    errno = error;
    if constexpr (std::is_pointer_v<R>) {
      return nullptr;
    } else {
      return -1;
    }
  }
  static R Call(A... arguments) {
    if (Shared* shared = injection.shared) {
      ++shared->counts[index];
      if (shared->length < kLongestSequence) shared->sequence[shared->length++] = index;
    }
    if (index == injection.secondCall && ++injection.secondCount == injection.secondNth) {
      return Fail(injection.error);
    }
    if (index == injection.call) {
      ++injection.count;
      if (injection.signal != 0 && injection.count == injection.nth) {
        if (injection.shared != nullptr) injection.shared->fired = true;
        platform::kSystemCalls.raise(injection.signal);
      } else if (injection.signal == 0 &&
                 (injection.count == injection.nth ||
                  (injection.persistent && injection.count > injection.nth))) {
        return Fail(injection.error);
      }
    }
    return (platform::kSystemCalls.*Member)(arguments...);
  }
  static void Install(const char* name) {
    index = CallIndex(name);
    platform::posixCalls.*Member = Call;
  }
};

// Every entry of the table replaced by its form that can be made to fail.
void InstallFaultyCalls() {
#define INSTALL_FAULTY(name, type) Faulty<&PosixCalls::name>::Install(#name);
  BAUDLIFT_POSIX_CALLS(INSTALL_FAULTY)
#undef INSTALL_FAULTY
}

// Makes the `nth` call of `call` from now on fail with `error`.
void Inject(const std::string& call, int nth, int error, bool persistent = false) {
  InstallFaultyCalls();
  injection = {};
  injection.call = CallIndex(call);
  injection.nth = nth;
  injection.error = error;
  injection.persistent = persistent;
}

// The DOS numbers of the error table: on a read, on a write, elsewhere.
struct ErrorRow {
  int error;
  uint16_t onRead;
  uint16_t onWrite;
  uint16_t elsewhere;
};
constexpr ErrorRow kErrorRows[] = {
    {ENOENT, kErrorFileNotFound, kErrorFileNotFound, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound, kErrorPathNotFound, kErrorPathNotFound},
    {ENAMETOOLONG, kErrorPathNotFound, kErrorPathNotFound, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles, kErrorTooManyOpenFiles, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles, kErrorTooManyOpenFiles, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {EEXIST, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {ETXTBSY, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle, kErrorInvalidHandle, kErrorInvalidHandle},
    {ENOSPC, kErrorGeneralFailure, kErrorShortWrite, kErrorGeneralFailure},
    {EFBIG, kErrorGeneralFailure, kErrorShortWrite, kErrorGeneralFailure},
    {EDQUOT, kErrorGeneralFailure, kErrorShortWrite, kErrorGeneralFailure},
    {EROFS, kErrorWriteProtected, kErrorWriteProtected, kErrorWriteProtected},
    {ENXIO, kErrorDriveNotReady, kErrorDriveNotReady, kErrorDriveNotReady},
    {ENODEV, kErrorDriveNotReady, kErrorDriveNotReady, kErrorDriveNotReady},
    {ENOMEDIUM, kErrorDriveNotReady, kErrorDriveNotReady, kErrorDriveNotReady},
    {EIO, kErrorReadFault, kErrorWriteFault, kErrorGeneralFailure},
    {EPIPE, kErrorWriteFault, kErrorWriteFault, kErrorWriteFault},
    {ELOOP, kErrorGeneralFailure, kErrorGeneralFailure, kErrorGeneralFailure},
    {ENOMEM, kErrorGeneralFailure, kErrorGeneralFailure, kErrorGeneralFailure},
    {EOVERFLOW, kErrorGeneralFailure, kErrorGeneralFailure, kErrorGeneralFailure},
};

uint16_t ExpectedNumber(const std::string& call, int error) {
  for (const auto& row : kErrorRows) {
    if (row.error != error) continue;
    if (call == "read") return row.onRead;
    // A flush to the disk fails as a write does.
    return call == "write" || call == "fsync" ? row.onWrite : row.elsewhere;
  }
  return 0;
}

class PosixPlatform : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    char pattern[] = "/tmp/baudlift-posix-XXXXXX";
    directory_ = mkdtemp(pattern);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    char program[] = "baudlift";
    char* argv[] = {program, nullptr};
    platform::StartPosix(1, argv);
    // The image store's tests in this program leave their store in use.
    platform::UseFileStore(&platform::kHostFolderStore);
  }
  void TearDown() override {
    platform::posixCalls = platform::kSystemCalls;
    injection = {};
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

// The folder store's contract, the table the Windows runner runs too.
class FolderStoreContract : public PosixPlatform,
                            public testing::WithParamInterface<folder_cases::Case> {};

TEST_P(FolderStoreContract, Holds) {
  const folder_cases::Folder folder = {
      .make = [](const std::string& name, const std::string& content) { Make(name, content); },
      .content = [](const std::string& name) { return Content(name); },
      .names = [] { return Names(); },
      .setWritten =
          [](const std::string& name, int64_t seconds) {
            struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
            utimensat(AT_FDCWD, name.c_str(), times, 0);
          },
      .written =
          [](const std::string& name) {
            struct stat status;
            return stat(name.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_mtime) : -1;
          },
  };
  GetParam().run(folder, [](const char* file, int line, const std::string& what) {
    ADD_FAILURE_AT(file, line) << what;
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderStoreContract, testing::ValuesIn(folder_cases::kCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(PosixPlatform, OnASpringForwardDayAMissingTimeReadsAsTheSystemGivesIt) {
  setenv("TZ", "Europe/London", 1);
  tzset();
  Make("A.DRV", "x");
  FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  constexpr uint32_t kDay = 41u << 25 | 3u << 21 | 28u << 16;  // 2021-03-28
  const struct {
    uint32_t set;
    uint32_t read;
  } cases[] = {
      {kDay | 1u << 11 | 11u << 5, kDay | 2u << 11 | 11u << 5},
      {kDay | 3u << 11 | 11u << 5 | 1u, kDay | 3u << 11 | 11u << 5 | 1u},
      {kDay | 0u << 11 | 59u << 5 | 29u, kDay | 0u << 11 | 59u << 5 | 29u},
  };
  for (const auto& c : cases) {
    uint32_t stamp = 0;
    EXPECT_EQ(platform::WriteFileStamp(handle, c.set), 0);
    EXPECT_EQ(platform::ReadFileStamp(handle, &stamp), 0);
    EXPECT_EQ(stamp, c.read) << std::hex << c.set;
  }
  EXPECT_EQ(platform::CloseFile(handle), 0);
}

TEST_F(PosixPlatform, CommandTailIsSplitAgainByTheDosRule) {
  char program[] = "baudlift";
  char first[] = "/P /C";
  char second[] = "\t-f";
  char* argv[] = {program, first, second, nullptr};
  platform::StartPosix(3, argv);
  ASSERT_EQ(platform::ArgumentCount(), 3);
  const char* expected[] = {"/P", "/C", "-f"};
  for (uint8_t i = 1; i <= 3; ++i) {
    uint8_t length = 0;
    const char* text = platform::ArgumentText(i, &length);
    EXPECT_EQ(std::string(text, length), expected[i - 1]);
  }
}

TEST_F(PosixPlatform, AnOverlongCommandLineIsCutAsADosCommandTail) {
  char program[] = "baudlift";
  std::string first(300, 'x');
  char second[] = "/P";
  char* argv[] = {program, first.data(), second, nullptr};
  platform::StartPosix(3, argv);
  ASSERT_EQ(platform::ArgumentCount(), 1);
  uint8_t length = 0;
  const char* text = platform::ArgumentText(1, &length);
  EXPECT_EQ(std::string(text, length), std::string(255, 'x'));
}

TEST_F(PosixPlatform, NewNamesAreUpperCaseAndCutAtTheSystemsLimit) {
  const std::string overlong(300, 'a');
  for (const std::string& name : {std::string("comm{~}.drv"), overlong}) {
    FileHandle handle = 0;
    ASSERT_EQ(platform::CreateFile(name.c_str(), &handle), 0);
    EXPECT_EQ(platform::CloseFile(handle), 0);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{std::string(NAME_MAX, 'A'), "COMM{~}.DRV"}));
}

// The space an ordinary user may still fill in the current folder. Other
// tests write on the same disk meanwhile, so the figure must lie between a
// reading taken just before and one just after, give or take what a file
// written and removed between them could move.
TEST_F(PosixPlatform, FreeSpaceIsTheFileSystemsFigure) {
  const auto available = [] {
    struct statvfs status = {};
    EXPECT_EQ(statvfs(".", &status), 0);
    return uint64_t{status.f_bavail} * status.f_frsize;
  };
  const uint64_t before = available();
  uint64_t bytes = 0;
  ASSERT_EQ(platform::GetFreeDiskSpace(&bytes), 0);
  const uint64_t after = available();
  constexpr uint64_t kSlack = 4 << 20;
  EXPECT_GE(bytes + kSlack, std::min(before, after));
  EXPECT_LE(bytes, std::max(before, after) + kSlack);
}

TEST_F(PosixPlatform, EveryErrorNumberReadsAsDosWouldShowIt) {
  Make("A.DRV", "abc");
  FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  for (const auto& row : kErrorRows) {
    SCOPED_TRACE(strerror(row.error));
    uint8_t buffer[3] = {'x', 'y', 'z'};
    uint16_t moved = 7;
    Inject("read", 1, row.error);
    EXPECT_EQ(platform::ReadFile(handle, buffer, 3, &moved), row.onRead);
    EXPECT_EQ(moved, 0);
    Inject("write", 1, row.error);
    EXPECT_EQ(platform::WriteFile(handle, buffer, 3, &moved), row.onWrite);
    EXPECT_EQ(moved, 0);
    Inject("write", 1, row.error);
    EXPECT_EQ(platform::WriteConsole("x", 1), row.onWrite);
    Inject("lseek", 1, row.error);
    EXPECT_EQ(platform::SeekFile(handle, 0), row.elsewhere);
    uint64_t length = 0;
    uint32_t stamp = 0;
    Inject("fstat", 1, row.error);
    EXPECT_EQ(platform::GetFileLength(handle, &length), row.elsewhere);
    Inject("fstat", 1, row.error);
    EXPECT_EQ(platform::ReadFileStamp(handle, &stamp), row.elsewhere);
    Inject("futimens", 1, row.error);
    EXPECT_EQ(platform::WriteFileStamp(handle, 0x1A6D83C0), row.elsewhere);
    FileHandle other = 0;
    Inject("open", 1, row.error);
    // On a file system mounted read-only the file is opened for reading.
    if (row.error == EROFS) {
      EXPECT_EQ(platform::OpenExistingFile("A.DRV", &other), 0);
      EXPECT_EQ(platform::CloseFile(other), 0);
    } else {
      EXPECT_EQ(platform::OpenExistingFile("A.DRV", &other), row.elsewhere);
    }
    Inject("open", 1, row.error);
    EXPECT_EQ(platform::CreateFile("B.DRV", &other), row.elsewhere);
    Inject("renameat2", 1, row.error);
    EXPECT_EQ(platform::RenameFile("A.DRV", "C.DRV"), row.elsewhere);
    Inject("unlink", 1, row.error);
    EXPECT_EQ(platform::DeleteFile("A.DRV"), row.elsewhere);
    const int fd = dup(handle);
    Inject("close", 1, row.error);
    EXPECT_EQ(platform::CloseFile(static_cast<FileHandle>(fd)), row.elsewhere);
    close(fd);
    EXPECT_EQ(Names(), std::vector<std::string>{"A.DRV"});
  }
  platform::posixCalls = platform::kSystemCalls;
  EXPECT_EQ(platform::CloseFile(handle), 0);
  EXPECT_EQ(Content("A.DRV"), "abc");
}

TEST_F(PosixPlatform, ShortAndInterruptedTransfers) {
  Make("A.DRV", "abcdef");
  FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  uint8_t buffer[6];
  uint16_t moved = 0;
  Inject("read", 1, EINTR);
  EXPECT_EQ(platform::ReadFile(handle, buffer, 6, &moved), 0);
  EXPECT_EQ(moved, 6);
  EXPECT_EQ(platform::SeekFile(handle, 0), 0);
  Inject("write", 1, EINTR);
  EXPECT_EQ(platform::WriteFile(handle, buffer, 6, &moved), 0);
  EXPECT_EQ(moved, 6);
  // A disk that takes part of a write and then is full.
  platform::posixCalls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
    if (count < 6) {
      errno = ENOSPC;
      return -1;
    }
    return platform::kSystemCalls.write(fd, bytes, 2);
  };
  EXPECT_EQ(platform::WriteFile(handle, buffer, 6, &moved), kErrorShortWrite);
  EXPECT_EQ(moved, 2);
  platform::posixCalls.write = [](int, const void*, size_t) -> ssize_t { return 0; };
  EXPECT_EQ(platform::WriteFile(handle, buffer, 6, &moved), kErrorShortWrite);
  EXPECT_EQ(platform::WriteConsole("x", 1), kErrorShortWrite);
  platform::posixCalls = platform::kSystemCalls;
  EXPECT_EQ(platform::CloseFile(handle), 0);
  EXPECT_EQ(Content("A.DRV"), "abcdefab");
}

TEST_F(PosixPlatform, CreateNeverGoesThroughALinkNorOverAnythingButAPlainFile) {
  const struct {
    const char* shape;
    void (*make)();
  } cases[] = {
      {"link to a file", [] { symlink("OTHER.TXT", "BAUDLIFT.DRV"); }},
      {"link in another case", [] { symlink("OTHER.TXT", "baudlift.drv"); }},
      {"dangling link", [] { symlink("NOWHERE.TXT", "BAUDLIFT.DRV"); }},
      {"hard link", [] { link("OTHER.TXT", "BAUDLIFT.DRV"); }},
      {"named pipe", [] { mkfifo("BAUDLIFT.DRV", 0666); }},
      {"directory", [] { mkdir("BAUDLIFT.DRV", 0777); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    Make("OTHER.TXT", "precious");
    c.make();
    const std::vector<std::string> before = Names();
    FileHandle handle = 0;
    EXPECT_NE(platform::CreateFile("BAUDLIFT.DRV", &handle), 0);
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Content("OTHER.TXT"), "precious");
    for (const auto& name : Names()) {
      if (unlink(name.c_str()) != 0) rmdir(name.c_str());
    }
  }
}

TEST_F(PosixPlatform, ACreateThatFailsHalfWayLeavesNothingChanged) {
  Make("BAUDLIFT.DRV", "old");
  // The check of the file in the way, and the making of the side file.
  for (const auto& [call, nth] : {std::pair{"fstat", 1}, std::pair{"open", 2}}) {
    SCOPED_TRACE(call);
    Inject(call, nth, EIO);
    FileHandle handle = 0;
    EXPECT_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), kErrorGeneralFailure);
    EXPECT_EQ(Content("BAUDLIFT.DRV"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"BAUDLIFT.DRV"});
  }
  // A new file is a plain file of one name by its making: once it is made,
  // nothing is left that could fail and leave it behind.
  for (const char* call : {"fstat", "unlink"}) {
    SCOPED_TRACE(call);
    unlink("BAUDLIFT.DRV");
    Inject(call, 1, EIO, true);
    FileHandle handle = 0;
    EXPECT_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), 0);
    EXPECT_EQ(platform::CloseFile(handle), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"BAUDLIFT.DRV"});
  }
}

TEST_F(PosixPlatform, TheUndoOfARenameIsBarredOnlyByAFileOfItsExactName) {
  Make("COMM.DRV", "driver");
  Make("comm.drv", "variant");
  ASSERT_EQ(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 0);
  Make("BAUDLIFT.DRV", "new");
  EXPECT_EQ(platform::RenameFile("BAUDLIFT.DRV", "COMM.DRV"), kErrorAccessDenied);
  EXPECT_EQ(platform::UndoLastRename(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"BAUDLIFT.DRV", "COMM.DRV", "comm.drv"}));
  EXPECT_EQ(Content("COMM.DRV"), "driver");
}
TEST_F(PosixPlatform, WithoutTheNoReplaceRenameALinkAndAnUnlinkDoTheSame) {
  Make("COMM.DRV", "driver");
  Make("COMM_ORG.DRV", "kept");
  Inject("renameat2", 1, ENOSYS, true);
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "BAUDLIFT.DRV"), 0);
  EXPECT_EQ(platform::UndoLastRename(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"COMM.DRV", "COMM_ORG.DRV"}));
  // A name taken in the meantime is never replaced.
  ASSERT_EQ(platform::RenameFile("COMM.DRV", "BAUDLIFT.DRV"), 0);
  Make("COMM.DRV", "taken");
  EXPECT_EQ(platform::UndoLastRename(), kErrorAccessDenied);
  unlink("COMM.DRV");
  EXPECT_EQ(platform::UndoLastRename(), 0);
  // An unlink that fails takes the new link away again.
  Inject("renameat2", 1, EINVAL, true);
  platform::posixCalls.unlink = [](const char* name) {
    if (strcmp(name, "COMM.DRV") == 0) {
      errno = EBUSY;
      return -1;
    }
    return platform::kSystemCalls.unlink(name);
  };
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "BAUDLIFT.DRV"), kErrorGeneralFailure);
  Inject("renameat2", 1, EINVAL, true);
  platform::posixCalls.link = [](const char*, const char*) {
    errno = EPERM;
    return -1;
  };
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "BAUDLIFT.DRV"), kErrorAccessDenied);
  EXPECT_EQ(Names(), (std::vector<std::string>{"COMM.DRV", "COMM_ORG.DRV"}));
  EXPECT_EQ(Content("COMM.DRV"), "driver");
}

// A rename is flushed to the disk with its folder; one that cannot be is
// taken back and reported, so that the program goes on from names it knows.
// A folder this user may not read cannot be flushed, and is no failure.
TEST_F(PosixPlatform, ARenameThatCannotBeMadeDurableIsTakenBack) {
  Make("COMM.DRV", "driver");
  Inject("fsync", 1, EIO);
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), kErrorWriteFault);
  EXPECT_EQ(Names(), std::vector<std::string>{"COMM.DRV"});
  Inject("open", 1, EACCES);
  EXPECT_EQ(platform::RenameFile("COMM.DRV", "COMM_ORG.DRV"), 0);
  Inject("open", 1, ENOMEM);
  EXPECT_EQ(platform::RenameFile("COMM_ORG.DRV", "BAUDLIFT.DRV"), kErrorGeneralFailure);
  EXPECT_EQ(Names(), std::vector<std::string>{"COMM_ORG.DRV"});
  // The output is flushed before its close, its folder after.
  FileHandle handle = 0;
  for (const int nth : {1, 2}) {
    ASSERT_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), 0);
    Inject("fsync", nth, ENOSPC);
    EXPECT_EQ(platform::CloseFile(handle), kErrorShortWrite) << nth;
  }
}

// A signal the parent chose to have ignored (as nohup does for a hang-up,
// and a shell for the break of a background job) stays ignored.
TEST_F(PosixPlatform, ASignalTheParentIgnoresStaysIgnored) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    char program[] = "baudlift";
    char* argv[] = {program, nullptr};
    platform::StartPosix(1, argv);
    raise(SIGHUP);
    raise(SIGINT);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

int listedEntries = 0;

TEST_F(PosixPlatform, ADirectoryThatCannotBeListedIsSearchedByTheNamesAsWritten) {
  Make("COMM.DRV", "driver");
  Make("comm_org.drv", "hidden");
  for (const char* call : {"opendir", "readdir"}) {
    SCOPED_TRACE(call);
    Inject(call, 1, EACCES, true);
    FileHandle handle = 0;
    ASSERT_EQ(platform::OpenExistingFile("comm.drv", &handle), 0);
    EXPECT_EQ(platform::CloseFile(handle), 0);
    EXPECT_FALSE(platform::FileExists("COMM_ORG.DRV"));
    EXPECT_EQ(platform::OpenExistingFile("COMM_ORG.DRV", &handle), kErrorFileNotFound);
  }
  // A listing that fails after a variant was found keeps that variant.
  platform::posixCalls = platform::kSystemCalls;
  listedEntries = 0;
  platform::posixCalls.readdir = [](DIR*) -> struct dirent* {
    static struct dirent entry;
    if (listedEntries++ > 0) {
      errno = EIO;
      return nullptr;
    }
    strcpy(entry.d_name, "comm_org.drv");
    return &entry;
  };
  EXPECT_TRUE(platform::FileExists("COMM_ORG.DRV"));
}

// The modification time the next fstat through the table reports.
time_t reportedTime = 0;

TEST_F(PosixPlatform, TimesBeyondTheCalendarAreClampedToo) {
  Make("A.DRV", "x");
  FileHandle handle = 0;
  ASSERT_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  platform::posixCalls.fstat = [](int fd, struct stat* status) {
    const int result = platform::kSystemCalls.fstat(fd, status);
    status->st_mtime = reportedTime;
    return result;
  };
  const struct {
    time_t mtime;
    uint32_t stamp;
  } cases[] = {
      {std::numeric_limits<time_t>::min(), 1u << 21 | 1u << 16},
      {std::numeric_limits<time_t>::max(),
       (127u << 25 | 12u << 21 | 31u << 16) | (23u << 11 | 59u << 5 | 29u)},
  };
  for (const auto& c : cases) {
    reportedTime = c.mtime;
    uint32_t stamp = 0;
    EXPECT_EQ(platform::ReadFileStamp(handle, &stamp), 0);
    EXPECT_EQ(stamp, c.stamp);
  }
  platform::posixCalls = platform::kSystemCalls;
  platform::CloseFile(handle);
}

// The free-space figure the next statvfs through the table reports.
struct statvfs reportedSpace;

TEST_F(PosixPlatform, FreeSpaceThatOverflowsIsTheLargestFigure) {
  platform::posixCalls.statvfs = [](const char*, struct statvfs* status) {
    *status = reportedSpace;
    return 0;
  };
  const struct {
    uint64_t blocks;
    uint64_t blockSize;
    uint64_t bytes;
  } cases[] = {
      {UINT64_MAX / 2, 4096, UINT64_MAX},
      {1000, 4096, 4'096'000},
      {1000, 0, 0},
  };
  for (const auto& c : cases) {
    memset(&reportedSpace, 0, sizeof(reportedSpace));
    reportedSpace.f_bavail = c.blocks;
    reportedSpace.f_frsize = c.blockSize;
    uint64_t bytes = 1;
    EXPECT_EQ(platform::GetFreeDiskSpace(&bytes), 0);
    EXPECT_EQ(bytes, c.bytes);
  }
  // A failing drive is a critical error; a query that is refused is not.
  const struct {
    int error;
    uint16_t code;
  } failures[] = {{EIO, kErrorGeneralFailure},
                  {ENOMEDIUM, kErrorDriveNotReady},
                  {EACCES, kErrorInvalidDrive},
                  {ENOENT, kErrorInvalidDrive}};
  for (const auto& f : failures) {
    Inject("statvfs", 1, f.error);
    uint64_t bytes = 0;
    EXPECT_EQ(platform::GetFreeDiskSpace(&bytes), f.code);
  }
}

// Standard input replaced by a pipe holding `keys` for the time of a test.
class KeyInput {
 public:
  explicit KeyInput(const std::string& keys) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    EXPECT_EQ(write(pipeEnds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(pipeEnds[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
  }
  ~KeyInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

int terminalSettings = 0;

TEST_F(PosixPlatform, TheKeyWaitReadsOneByteAndAtATerminalTurnsTheEchoOff) {
  {
    KeyInput input("q");
    uint8_t code = 0;
    EXPECT_EQ(platform::PollKey(&code), platform::KeyEvent::kRedirectedKey);
    EXPECT_EQ(code, 'q');
    EXPECT_EQ(platform::PollKey(&code), platform::KeyEvent::kRedirectedKey);
    EXPECT_EQ(code, 0);
  }
  const auto atTerminal = [](bool settingsReadable) {
    platform::posixCalls.isatty = [](int) { return 1; };
    platform::posixCalls.tcgetattr =
        settingsReadable ? +[](int, struct termios* settings) {
          memset(settings, 0, sizeof(*settings));
          settings->c_lflag = ICANON | ECHO;
          return 0;
        } : +[](int, struct termios*) {
          errno = ENOTTY;
          return -1;
        };
    platform::posixCalls.tcsetattr = [](int, int, const struct termios* settings) {
      terminalSettings = static_cast<int>(settings->c_lflag);
      return 0;
    };
  };
  for (const bool readable : {true, false}) {
    KeyInput input("k");
    atTerminal(readable);
    terminalSettings = -1;
    uint8_t code = 0;
    EXPECT_EQ(platform::PollKey(&code), platform::KeyEvent::kConsoleKey);
    EXPECT_EQ(code, 'k');
    EXPECT_EQ(terminalSettings, readable ? static_cast<int>(ICANON | ECHO) : -1);
  }
  // A wait that cannot poll still reads, and never spins.
  KeyInput input("z");
  Inject("ppoll", 1, EBADF);
  uint8_t code = 0;
  EXPECT_EQ(platform::PollKey(&code), platform::KeyEvent::kRedirectedKey);
  EXPECT_EQ(code, 'z');
}

TEST_F(PosixPlatform, ABreakDuringTheKeyWaitIsReportedToIt) {
  char program[] = "baudlift";
  char* argv[] = {program, nullptr};
  platform::StartPosix(1, argv);
  KeyInput input("");
  platform::posixCalls.ppoll = [](struct pollfd*, nfds_t, const struct timespec*,
                                  const sigset_t* mask) {
    sigset_t before;
    sigprocmask(SIG_SETMASK, mask, &before);
    raise(SIGINT);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = EINTR;
    return -1;
  };
  uint8_t code = 7;
  EXPECT_EQ(platform::PollKey(&code), platform::KeyEvent::kBreak);
  EXPECT_EQ(code, 7);
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&blocked, SIGINT));
}

TEST_F(PosixPlatform, ABreakWhileHeldIsNotedAndTakenAway) {
  char program[] = "baudlift";
  char* argv[] = {program, nullptr};
  platform::StartPosix(1, argv);
  platform::HoldBreak();
  raise(SIGINT);
  EXPECT_TRUE(platform::ReleaseBreak());
  platform::HoldBreak();
  EXPECT_FALSE(platform::ReleaseBreak());
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGINT));
}

// Whole runs of the program in a child process on the real host layer, with
// its calls made to fail: every call of the table in turn, the Nth of its
// kind for every N the run reaches, with every error number of the table;
// the same with the failure persisting from the Nth call on; a failure
// followed by a second at every later call; and a termination signal raised
// on entry to every call. The help run takes its key from an empty
// standard input.
struct Mode {
  std::string option;
  fixture::Image driver;
  // The backup a patch leaves (COMM_ORG.DRV, the driver before its patch)
  // there before the run, for the output to be written over.
  bool backup = false;
};

constexpr char kBackup[] = "COMM_ORG.DRV";

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.option; }

struct RunResult {
  std::string output;
  int exitCode = -1;
  int signal = 0;  // the signal that ended the run, if one did
  std::map<std::string, std::string> files;
  Shared shared = {};
};

constexpr time_t kFoundTime = 731'514'600;  // 1993-03-13 16:30:00 UTC

class HostLayerUnderFaults : public testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    // Every run flushes its files to the disk: in a memory file system that
    // costs nothing, so the thousands of runs do not wait for a disk.
    struct stat memory;
    std::string pattern = stat("/dev/shm", &memory) == 0 && S_ISDIR(memory.st_mode)
                              ? "/dev/shm/baudlift-faults-XXXXXX"
                              : "/tmp/baudlift-faults-XXXXXX";
    directory_ = mkdtemp(pattern.data());
    shared_ = static_cast<Shared*>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared_, MAP_FAILED);
  }
  void TearDown() override {
    Clear();
    rmdir(directory_.c_str());
    munmap(shared_, sizeof(Shared));
  }

  void Clear() const {
    for (const auto& [name, content] : Files()) unlink((directory_ + "/" + name).c_str());
  }

  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    DIR* dir = opendir(directory_.c_str());
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::ifstream in(directory_ + "/" + name, std::ios::binary);
      files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    closedir(dir);
    return files;
  }

  // The mode as the figures name it.
  static std::string Shown() {
    return GetParam().option + (GetParam().backup ? " over the backup" : "");
  }

  static std::map<std::string, fixture::Image> Before() {
    std::map<std::string, fixture::Image> files = {{"COMM.DRV", GetParam().driver}};
    if (GetParam().backup) files[kBackup] = fixture::Unpatched(fixture::kV3);
    return files;
  }

  RunResult Run(const Injection& fault, bool noReplaceRename = false) const {
    Clear();
    for (const auto& [name, bytes] : Before()) {
      std::ofstream(directory_ + "/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      const struct timespec found[2] = {{0, UTIME_OMIT}, {kFoundTime, 0}};
      utimensat(AT_FDCWD, (directory_ + "/" + name).c_str(), found, 0);
    }
    memset(shared_, 0, sizeof(Shared));
    const childprocess::Ended ended = childprocess::RunForked([&] {
      const int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, STDIN_FILENO);
      if (chdir(directory_.c_str()) != 0) _exit(200);
      setenv("TZ", "UTC", 1);
      tzset();
      InstallFaultyCalls();
      if (noReplaceRename) {
        platform::posixCalls.renameat2 = [](int, const char*, int, const char*, unsigned int) {
          errno = ENOSYS;
          return -1;
        };
      }
      injection = fault;
      injection.count = 0;
      injection.secondCount = 0;
      injection.shared = shared_;
      std::string option = GetParam().option;
      char program[] = "baudlift";
      char* argv[] = {program, option.data(), nullptr};
      platform::StartPosix(2, argv);
      program::ProgramMain();
    });
    RunResult result;
    result.output = ended.output;
    result.exitCode = ended.exitCode;
    result.signal = ended.signal;
    // The free-space figure changes from run to run.
    result.output = judge::WithoutFreeSpace(result.output);
    result.files = Files();
    result.shared = *shared_;
    return result;
  }

  // The run as the judge takes it, against the run without faults.
  judge::Record Record(const RunResult& clean, const RunResult& run) const {
    judge::Record record;
    record.mode = static_cast<char>(std::toupper(static_cast<unsigned char>(GetParam().option[1])));
    for (const auto& [name, bytes] : Before()) record.before.push_back({name, bytes});
    record.done = judge::FromContents(clean.files);
    record.doneTranscript = clean.output;
    record.doneExit = clean.exitCode;
    record.after = judge::FromContents(run.files);
    record.transcript = run.output;
    record.exitCode = run.exitCode;
    record.signal = run.signal;
    return record;
  }

  // What went wrong after a run with each of `calls` failing with `error`.
  std::vector<std::string> Violations(const RunResult& clean, const RunResult& run,
                                      const std::vector<std::string>& calls, int error,
                                      bool persistent = false) const {
    judge::Record record = Record(clean, run);
    record.faults.failed = true;
    record.faults.removalsKnown = true;
    for (const auto& call : calls) {
      record.faults.numbers.insert(ExpectedNumber(call, error));
      // A write may be the console's: one that fails cuts its line, and one
      // that fails from then on, or after another failure, can cost the
      // error line.
      if (call == "write") {
        record.faults.consoleFailed = true;
        record.faults.consoleLost = record.faults.consoleLost || persistent || calls.size() > 1;
      }
      record.faults.stampFailed = record.faults.stampFailed || call == "futimens";
      record.faults.removalFailed = record.faults.removalFailed || call == "unlink";
    }
    return judge::Violations(record);
  }

  // After a signal: ended by it, at once or once the files are whole.
  std::vector<std::string> SignalViolations(const RunResult& clean, const RunResult& run,
                                            int signal) const {
    judge::Record record = Record(clean, run);
    record.faults.signal = signal;
    return judge::Violations(record);
  }

  struct Tally {
    int runs = 0;
    int violations = 0;
  };

  void Judge(const std::string& what, const RunResult& run,
             const std::vector<std::string>& violations, Tally* tally) const {
    ++tally->runs;
    EXPECT_TRUE(run.shared.fired) << what;
    if (violations.empty()) return;
    ++tally->violations;
    std::string text;
    for (const auto& violation : violations) text += "\n  " + violation;
    ADD_FAILURE() << what << ":" << text << "\n" << run.output;
  }

  // Without the no-replace rename only the calls that stand in for it are
  // swept again.
  void Sweep(const RunResult& clean, bool noReplaceRename, Tally* tally) const {
    for (int call = 0; call < kCalls; ++call) {
      const std::string name = kCallNames[call];
      if (noReplaceRename && name != "link" && name != "unlink") continue;
      for (int nth = 1; nth <= clean.shared.counts[call]; ++nth) {
        std::vector<std::pair<int, bool>> faults;
        for (const auto& row : kErrorRows) faults.push_back({row.error, false});
        faults.push_back({EIO, true});
        if (name == "write") faults.push_back({ENOSPC, true});
        for (const auto& [error, persistent] : faults) {
          Injection fault;
          fault.call = call;
          fault.nth = nth;
          fault.error = error;
          fault.persistent = persistent;
          const RunResult run = Run(fault, noReplaceRename);
          Judge(name + " call " + std::to_string(nth) + (persistent ? " on" : "") +
                    " failing with " + strerror(error),
                run, Violations(clean, run, {name}, error, persistent), tally);
        }
      }
    }
  }

  std::string directory_;
  Shared* shared_ = nullptr;
};

TEST_P(HostLayerUnderFaults, EveryCallFailingInTurnKeepsTheDriverAndTellsTheDosNumber) {
  Tally tally;
  for (const bool noReplaceRename : {false, true}) {
    const RunResult clean = Run({}, noReplaceRename);
    ASSERT_EQ(clean.exitCode, 0) << clean.output;
    Sweep(clean, noReplaceRename, &tally);
  }
  RecordProperty("runs", tally.runs);
  printf("%s: %d runs, %d violations\n", Shown().c_str(), tally.runs, tally.violations);
}

// A failure, then a second at every call the run makes after it (the first
// fault's run shows which those are): the case of a failure whose handling
// fails too. Both fail with EIO, which every call can give.
TEST_P(HostLayerUnderFaults, TwoFailuresInARow) {
  const RunResult clean = Run({});
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  Tally tally;
  for (int call = 0; call < kCalls; ++call) {
    for (int nth = 1; nth <= clean.shared.counts[call]; ++nth) {
      Injection first;
      first.call = call;
      first.nth = nth;
      first.error = EIO;
      const RunResult once = Run(first);
      int at = 0;
      for (int seen = 0; at < once.shared.length; ++at) {
        if (once.shared.sequence[at] == call && ++seen == nth) break;
      }
      int later[kCalls] = {};
      for (int i = 0; i < once.shared.length; ++i) {
        const int second = once.shared.sequence[i];
        const int secondNth = ++later[second];
        if (i <= at) continue;
        Injection pair = first;
        pair.secondCall = second;
        pair.secondNth = secondNth;
        const RunResult run = Run(pair);
        Judge(std::string(kCallNames[call]) + " call " + std::to_string(nth) + ", then " +
                  kCallNames[second] + " call " + std::to_string(secondNth) + " failing",
              run, Violations(clean, run, {kCallNames[call], kCallNames[second]}, EIO), &tally);
      }
    }
  }
  printf("%s, two failures: %d runs, %d violations\n", Shown().c_str(), tally.runs,
         tally.violations);
}

// A shutdown or a closed terminal at any instant: the program ends by that
// signal, at once or once the files are whole.
TEST_P(HostLayerUnderFaults, ATerminationSignalAtAnyCallEndsTheProgramByItWithTheFilesWhole) {
  const RunResult clean = Run({});
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  for (const int signal : {SIGTERM, SIGHUP}) {
    Tally tally;
    for (int call = 0; call < kCalls; ++call) {
      for (int nth = 1; nth <= clean.shared.counts[call]; ++nth) {
        Injection fault;
        fault.call = call;
        fault.nth = nth;
        fault.signal = signal;
        const RunResult run = Run(fault);
        Judge(std::string(strsignal(signal)) + " on entry to " + kCallNames[call] + " call " +
                  std::to_string(nth),
              run, SignalViolations(clean, run, signal), &tally);
      }
    }
    printf("%s, %s: %d runs, %d violations\n", Shown().c_str(), sigabbrev_np(signal), tally.runs,
           tally.violations);
  }
}

// A break or a termination held by the file sequence, then a failure at
// every later call: the failure is told exactly as without the signal, and
// the signal ends the program only when the sequence ends without one.
TEST_P(HostLayerUnderFaults, AHeldSignalThenAFailureIsToldAsWithoutTheSignal) {
  const RunResult clean = Run({});
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  const auto same = [](const RunResult& a, const RunResult& b) {
    return a.output == b.output && a.exitCode == b.exitCode && a.signal == b.signal &&
           a.files == b.files;
  };
  // Each failure's run without the signal, by call and number.
  std::map<std::pair<int, int>, RunResult> failures;
  for (const int signal : {SIGINT, SIGTERM}) {
    Tally tally;
    for (int call = 0; call < kCalls; ++call) {
      for (int nth = 1; nth <= clean.shared.counts[call]; ++nth) {
        Injection held;
        held.call = call;
        held.nth = nth;
        held.signal = signal;
        held.error = EIO;
        const RunResult alone = Run(held);
        int at = 0;
        for (int seen = 0; at < alone.shared.length; ++at) {
          if (alone.shared.sequence[at] == call && ++seen == nth) break;
        }
        // Past the hold's end the signal ends the program: no later call.
        int later[kCalls] = {};
        for (int i = 0; i < alone.shared.length; ++i) {
          const int second = alone.shared.sequence[i];
          const int secondNth = ++later[second];
          if (i <= at) continue;
          auto known = failures.find({second, secondNth});
          if (known == failures.end()) {
            Injection failure;
            failure.call = second;
            failure.nth = secondNth;
            failure.error = EIO;
            known = failures.emplace(std::make_pair(second, secondNth), Run(failure)).first;
          }
          const RunResult& without = known->second;
          Injection pair = held;
          pair.secondCall = second;
          pair.secondNth = secondNth;
          const RunResult run = Run(pair);
          // Where the signal's own end cannot be had (its default action
          // not set, not let through), the end is a break's.
          const std::string secondName = kCallNames[second];
          const bool endRefused =
              signal != SIGINT && run.exitCode == 255 &&
              (secondName == "sigaction" || secondName == "sigprocmask" || secondName == "raise");
          judge::Record record = Record(clean, run);
          record.faults.failed = true;
          record.faults.numbers = {ExpectedNumber(secondName, EIO)};
          record.faults.consoleFailed = secondName == "write";
          record.faults.breakCame = signal == SIGINT;
          record.faults.signal = signal == SIGINT ? 0 : signal;
          std::vector<std::string> violations = judge::Violations(record);
          if (!same(run, alone) && !endRefused) {
            if (without.exitCode != clean.exitCode) {
              if (!same(run, without)) {
                violations.push_back("the failure told otherwise than without the signal");
              }
            } else if (signal == SIGINT ? run.exitCode != 255 : run.signal != signal) {
              violations.push_back("the signal lost");
            }
          }
          Judge(std::string(sigabbrev_np(signal)) + " on entry to " + kCallNames[call] + " call " +
                    std::to_string(nth) + ", then " + kCallNames[second] + " call " +
                    std::to_string(secondNth) + " failing",
                run, violations, &tally);
        }
      }
    }
    printf("%s, %s held, then a failure: %d runs, %d violations\n", Shown().c_str(),
           sigabbrev_np(signal), tally.runs, tally.violations);
  }
}

using fixture::kV3;

INSTANTIATE_TEST_SUITE_P(
    Options, HostLayerUnderFaults,
    testing::Values(Mode{"/P", fixture::Unpatched(kV3)}, Mode{"/N", fixture::Unpatched(kV3)},
                    Mode{"/R", fixture::Patched(kV3)}, Mode{"/B", fixture::Patched(kV3)},
                    Mode{"/O", fixture::Patched(kV3, {.oldLayout = true})},
                    Mode{"/?", fixture::Unpatched(kV3)}, Mode{"/R", fixture::Patched(kV3), true},
                    Mode{"/B", fixture::Patched(kV3), true}),
    [](const auto& info) {
      return (info.param.option == "/?" ? std::string("Help") : info.param.option.substr(1)) +
             (info.param.backup ? "OverTheBackup" : "");
    });

}  // namespace
